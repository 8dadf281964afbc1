#pragma once

#include "Output.h"
#include "SoundSet.h"

#ifndef AL_ALEXT_PROTOTYPES
#define AL_ALEXT_PROTOTYPES
#endif
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <array>
#include <functional>

namespace morvane {

// The game's output on OpenAL Soft's own device, where no sound server runs: one
// buffer and one source a sound, so different sounds mix while a sound restarted
// cuts itself off. OpenAL mixes on its own thread.
class OpenAlOutput : public Output {
public:
    struct Options {
        // Opens the device; empty: OpenAL's default (alcOpenDevice), which may block
        // for as long as the sound server makes it.
        std::function<ALCdevice *()> openDevice;
        std::vector<ALCint> contextAttributes; // zero-terminated here
        // Whether the device still plays; empty: ALC_CONNECTED (ALC_EXT_disconnect).
        std::function<bool(ALCdevice *)> connected;
        // Pause the device while all six sounds are silent (ALC_SOFT_pause_device).
        bool pauseWhileSilent = true;
    };

    // Takes `device` and makes its context. Throws Error, with its cause, when the
    // device is null or refuses a context, having closed it.
    OpenAlOutput(ALCdevice *device, const Options &options);
    ~OpenAlOutput() override;
    OpenAlOutput(const OpenAlOutput &) = delete;
    OpenAlOutput &operator=(const OpenAlOutput &) = delete;

    QString name() const override;
    // Makes the context current on this thread (only: outputs on other threads,
    // as tests run two, never see it) and a buffer and a source a sound.
    void load(const SoundSet &set) override;
    bool connected() const override;
    void play(const std::vector<Request> &requests) override;
    void setAudible(bool audible) override;
    std::optional<Clock::duration> rest() override;
    bool resting() const override { return m_paused; }

private:
    void release();
    void settleAfterResume();

    const SoundSet *m_set = nullptr;
    const Options m_options;
    ALCdevice *m_device = nullptr;
    ALCcontext *m_context = nullptr;
    std::array<ALuint, kSoundCount> m_buffers{};
    std::array<ALuint, kSoundCount> m_sources{};
    int m_bufferCount = 0; // made so far
    int m_sourceCount = 0;
    bool m_canPause = false;
    bool m_settleOnResume = false;
    bool m_paused = false;
};

// Throws an Error naming OpenAL's error for `what` (a text of ours, marked for
// translation) on `sound`, when there is one.
void checkAl(const char *what, const Sound &sound);

// Opens OpenAL's device (Options::openDevice) and plays on it.
Opener openAlOpener(OpenAlOutput::Options options = {});

} // namespace morvane
