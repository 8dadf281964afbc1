#pragma once

#ifndef AL_ALEXT_PROTOTYPES
#define AL_ALEXT_PROTOTYPES
#endif
#include <AL/alext.h>

#include "SoundOutput.h"
#include <vector>

namespace morvane {

// OpenAL's loopback device: mixes on request, sample-exact, with no server and
// no real-time clock. Mono float output at `rate`, no limiter, no HRTF.
inline SoundOutput::Backend loopbackBackend(int rate) {
    return SoundOutput::Backend{[] { return alcLoopbackOpenDeviceSOFT(nullptr); },
                                {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT, ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE}};
}

inline std::vector<float> render(ALCdevice *device, int samples) {
    std::vector<float> out(static_cast<size_t>(samples));
    alcRenderSamplesSOFT(device, out.data(), samples);
    return out;
}

} // namespace morvane
