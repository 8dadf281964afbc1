// Applies the game's OpenAL defaults as the game does, opens the default device
// and prints what OpenAL made of it: "applied=0|1 device=<name> refresh=<Hz>".

#include "openal/OpenAlConfig.h"

#include <AL/alc.h>
#include <cstdio>

int main() {
    const bool applied = morvane::applyOpenAlDefaults();
    ALCdevice *device = alcOpenDevice(nullptr);
    if (!device) {
        std::printf("applied=%d device=none\n", applied);
        return 0;
    }
    ALCint refresh = 0, frequency = 0;
    alcGetIntegerv(device, ALC_REFRESH, 1, &refresh);
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    std::printf("applied=%d device=%s refresh=%d frequency=%d\n", applied,
                alcGetString(device, ALC_DEVICE_SPECIFIER), refresh, frequency);
    alcCloseDevice(device);
    return 0;
}
