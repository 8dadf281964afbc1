#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

namespace morvane {

// One sound of the set: unsigned 8-bit mono PCM, silence at 128.
struct Sound {
    const char *name = "";
    int sampleRate = 0;
    QByteArray samples;
};

constexpr int kSoundCount = 6;
using SoundSet = std::array<Sound, kSoundCount>;

struct SoundEntry {
    const char *name;
    const char *resource; // path inside the embedded resources
    const char *fileName; // file under assets/sounds/
    int sampleRate;
    int sampleCount;
};

// The game plays by index only; the names are the set's own labels.
inline constexpr std::array<SoundEntry, kSoundCount> kSoundTable{{
    {"Tiro1", ":/sounds/tiro1.wav", "tiro1.wav", 11025, 8083},
    {"Acerta", ":/sounds/acerta.wav", "acerta.wav", 10000, 3862},
    {"Grito", ":/sounds/grito.wav", "grito.wav", 11025, 10641},
    {"Wookie", ":/sounds/wookie.wav", "wookie.wav", 11025, 11904},
    {"Vazio", ":/sounds/vazio.wav", "vazio.wav", 11025, 3450},
    {"Explode", ":/sounds/explode.wav", "explode.wav", 11025, 25338},
}};

// Decodes one WAV held in memory with libsndfile. Throws Error (a damaged sound)
// when it is not 8-bit mono PCM at the expected rate and length.
Sound decodeSound(const QByteArray &wav, const SoundEntry &entry);

// Decodes the six embedded sounds. Throws Error on the first one that fails.
SoundSet loadSoundSet();

} // namespace morvane
