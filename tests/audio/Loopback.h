#pragma once

#include "Outputs.h"
#include "SoundPortProbe.h"
#include "openal/OpenAlOutput.h"

#include <atomic>
#include <memory>
#include <vector>

namespace morvane {

// OpenAL's loopback device as an output's device: mixes on request, sample-exact,
// with no server and no real-time clock. Float at `rate`, mono (or stereo), no
// limiter, no HRTF. The test keeps the device the worker opened last, to render it.
class Loopback {
public:
    explicit Loopback(int rate, bool stereo = false) : m_rate(rate), m_stereo(stereo) {}

    // OpenAL's output on the loopback device, for openAlOpener.
    OpenAlOutput::Options options() const {
        OpenAlOutput::Options options;
        options.openDevice = [device = m_device] {
            ALCdevice *opened = alcLoopbackOpenDeviceSOFT(nullptr);
            device->store(opened);
            return opened;
        };
        // clang-format off
        options.contextAttributes = {ALC_FORMAT_CHANNELS_SOFT, m_stereo ? ALC_STEREO_SOFT : ALC_MONO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, m_rate,
                                     ALC_HRTF_SOFT, ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE};
        // clang-format on
        options.pauseWhileSilent = false; // a loopback device cannot be paused
        return options;
    }
    // The port's list: the loopback device alone.
    Outputs outputs() const { return {openAlOpener(options())}; }
    ALCdevice *device() const { return m_device->load(); }

    // Mixes the next `frames` frames, once the port's worker has carried out
    // every request made so far.
    std::vector<float> render(const ThreadedSoundPort &port, int frames) const {
        SoundPortProbe::settle(port);
        std::vector<float> out(size_t(frames) * (m_stereo ? 2 : 1));
        alcRenderSamplesSOFT(device(), out.data(), frames);
        return out;
    }

private:
    int m_rate;
    bool m_stereo;
    std::shared_ptr<std::atomic<ALCdevice *>> m_device =
        std::make_shared<std::atomic<ALCdevice *>>(nullptr);
};

} // namespace morvane
