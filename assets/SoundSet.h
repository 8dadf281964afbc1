#pragma once

#include "Embedded.h"
#include "SoundTable.h"

#include <array>
#include <cstdint>
#include <vector>

namespace morvane {

// One sound of the set: unsigned 8-bit mono PCM, silence at 128.
struct Sound {
    const char *name = "";
    int sampleRate = 0;
    std::vector<std::uint8_t> samples;
};

using SoundSet = std::array<Sound, kSoundCount>;

// Decodes one RIFF WAV file held in memory. Throws Error (a damaged sound) when
// it is not 8-bit mono PCM at the entry's rate and length, naming the entry.
Sound decodeSound(Bytes wav, const SoundEntry &entry);

// Where the sound set's files come from: the embedded copies, unless a test says.
using SoundFiles = Bytes (*)(const SoundEntry &entry);
inline Bytes embeddedSound(const SoundEntry &entry) {
    return embeddedFile(entry.path);
}

// Decodes the six sounds. Throws Error on the first one that fails.
SoundSet loadSoundSet(SoundFiles files = embeddedSound);

} // namespace morvane
