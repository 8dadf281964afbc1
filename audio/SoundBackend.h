#pragma once

// The OpenAL side of SoundOutput: how its device is opened, and access to the
// OpenAL objects it owns. Only the sound output and its own tests include this
// header (and with it OpenAL's).

#include "SoundOutput.h"

#ifndef AL_ALEXT_PROTOTYPES
#define AL_ALEXT_PROTOTYPES
#endif
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <functional>
#include <vector>

namespace morvane {

struct SoundOutput::Backend {
    // Opens the device; called on the worker, and may block for as long as
    // the sound server makes it.
    std::function<ALCdevice *()> openDevice;
    std::vector<ALCint> contextAttributes; // zero-terminated by SoundOutput
    // Whether the first open takes the output SoundOutput::openDefaultAhead
    // began, when there is one, instead of calling openDevice.
    bool takesOpenedAhead = false;
    // Whether to play through a PulseAudio stream of the output's own, mixed by
    // OpenAL on a loopback device, when a server runs; openDevice is then the
    // fallback.
    bool triesPulse = false;
    // Whether the device still plays; empty: ALC_CONNECTED (ALC_EXT_disconnect).
    std::function<bool(ALCdevice *)> connected;
    // Pause the output while all six sounds are silent (the stream corked, or
    // ALC_SOFT_pause_device), so neither the mixer nor the sound server runs for
    // nothing. A loopback device of its own mixes only on request and cannot be
    // paused.
    bool pauseWhileSilent = true;
    // How long the constructor waits for the first open. A healthy PulseAudio
    // opens in well under 100 ms; a hung one keeps OpenAL waiting 30 to 60 s.
    std::chrono::milliseconds startupWait{5000};
    // How long the destructor waits for the worker to close the output. Closing
    // takes milliseconds, unless the server hangs (30 s).
    std::chrono::milliseconds shutdownWait{1000};

    // The system's default output.
    static Backend system();
};

// The worker's OpenAL objects, for tests that render a loopback device or ask
// a source's state. Each call first settles the output; use them only while
// no request is pending, so that OpenAL sees one thread at a time.
struct OpenAlAccess {
    static ALCdevice *device(const SoundOutput &output);
    static ALCcontext *context(const SoundOutput &output);
    static ALuint source(const SoundOutput &output, int index);
};

} // namespace morvane
