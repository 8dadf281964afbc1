#pragma once

#include "SoundBackend.h"

#include <vector>

namespace morvane {

// OpenAL's loopback device: mixes on request, sample-exact, with no server and
// no real-time clock. Mono float output at `rate`, no limiter, no HRTF.
inline SoundOutput::Backend loopbackBackend(int rate) {
    SoundOutput::Backend backend;
    backend.openDevice = [] { return alcLoopbackOpenDeviceSOFT(nullptr); };
    // clang-format off
    backend.contextAttributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, rate,
                                 ALC_HRTF_SOFT, ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE};
    // clang-format on
    backend.pauseWhileSilent = false; // a loopback device cannot be paused
    return backend;
}

// Mixes the next `samples` frames of the output's loopback device, once its
// worker has carried out every request made so far.
inline std::vector<float> render(const SoundOutput &output, int samples) {
    std::vector<float> out(static_cast<size_t>(samples));
    alcRenderSamplesSOFT(OpenAlAccess::device(output), out.data(), samples);
    return out;
}

// AL_SOURCE_STATE of sound `index`, asked on this thread while the worker is idle.
inline ALint sourceState(const SoundOutput &output, int index) {
    const ALuint source = OpenAlAccess::source(output, index);
    alcSetThreadContext(OpenAlAccess::context(output));
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alcSetThreadContext(nullptr);
    return state;
}

} // namespace morvane
