#pragma once

#include <array>

namespace morvane {

constexpr int kSoundCount = 6;

// The stored sounds, in the order the game plays them by (SoundId): what the
// generator writes, the loaders read and the tests check.
struct SoundEntry {
    const char *name;     // the set's own label
    const char *path;     // under assets/, and the name it is embedded by
    const char *fileName; // the file's own name, as messages give it
    int sampleRate;
    int sampleCount;
};

inline constexpr std::array<SoundEntry, kSoundCount> kSoundTable{{
    {"Tiro1", "sounds/tiro1.wav", "tiro1.wav", 11025, 8083},
    {"Acerta", "sounds/acerta.wav", "acerta.wav", 10000, 3862},
    {"Grito", "sounds/grito.wav", "grito.wav", 11025, 10641},
    {"Wookie", "sounds/wookie.wav", "wookie.wav", 11025, 11904},
    {"Vazio", "sounds/vazio.wav", "vazio.wav", 11025, 3450},
    {"Explode", "sounds/explode.wav", "explode.wav", 11025, 25338},
}};

} // namespace morvane
