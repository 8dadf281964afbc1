#include "SoundSet.h"

#include "Error.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace morvane {

namespace {

[[noreturn]] void fail(const SoundEntry &entry, const std::string &what) {
    throw Error(ErrorCause::DamagedSound,
                ownTextOf(QT_TRANSLATE_NOOP("Morvane", "Sound \"%1\" (%2): %3"),
                          {entry.name, entry.fileName, what}));
}

// Why, in the file's own terms (its chunks, its format tag), stays as it is.
[[noreturn]] void unreadable(const SoundEntry &entry, const std::string &why) {
    fail(entry, ownTextOf(QT_TRANSLATE_NOOP("Morvane", "not a readable sound file (%1)"), {why}));
}

// Little-endian fields at any offset; the caller has checked that they are there.
std::uint32_t u16(Bytes b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}
std::uint32_t u32(Bytes b, std::size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}
bool idIs(Bytes b, std::size_t at, const char *id) {
    return std::memcmp(b.data() + at, id, 4) == 0;
}

constexpr std::uint32_t kPcm = 1, kFloat = 3, kALaw = 6, kMuLaw = 7, kExtensible = 0xfffe;
// The GUID of a WAVE_FORMAT_EXTENSIBLE sub-format after its first four bytes,
// which hold the plain format tag.
constexpr std::uint8_t kSubFormatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                             0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
// The rates a sound file may state: above this no output plays it.
constexpr std::uint32_t kHighestRate = 655350;

// What the format chunk holds, or why it cannot be read.
std::string encodingName(std::uint32_t tag, std::uint32_t bits) {
    if (tag == kPcm && bits == 8)
        return "Unsigned 8 bit PCM";
    if (tag == kPcm && (bits == 16 || bits == 24 || bits == 32))
        return "Signed " + std::to_string(bits) + " bit PCM";
    if (tag == kFloat && (bits == 32 || bits == 64))
        return std::to_string(bits) + " bit float";
    if ((tag == kALaw || tag == kMuLaw) && bits == 8)
        return tag == kALaw ? "A-Law" : "U-Law";
    return {};
}

} // namespace

// A RIFF WAVE file is a list of chunks, each an id, a 32-bit size and that many
// bytes (padded to an even count). Only "fmt " and "data" matter here. Every
// size is checked against what the file holds before it is used; a data chunk
// that claims more than the file holds gives the samples that are there.
Sound decodeSound(Bytes wav, const SoundEntry &entry) {
    const std::size_t size = wav.size();
    const bool riff = size >= 12 && (idIs(wav, 0, "RIFF") || idIs(wav, 0, "RF64"));
    if (!riff || !idIs(wav, 8, "WAVE"))
        fail(entry, ownTextOf(QT_TRANSLATE_NOOP("Morvane", "not a readable sound file (it does "
                                                           "not start as a RIFF WAVE file does)")));
    if (idIs(wav, 0, "RF64"))
        unreadable(entry, "RF64, " + ownTextOf(QT_TRANSLATE_NOOP("Morvane", "not a WAV file")));

    std::size_t fmtAt = 0, fmtSize = 0, dataAt = 0, dataSize = 0;
    bool haveFmt = false, haveData = false;
    for (std::size_t at = 12; !haveData && size - at >= 8;) {
        const std::size_t length = u32(wav, at + 4);
        const std::size_t body = at + 8, left = size - body;
        if (idIs(wav, at, "data")) {
            haveData = true;
            dataAt = body;
            dataSize = std::min(length, left);
        } else {
            if (length > left)
                break; // a chunk past the end: nothing after it is there
            if (idIs(wav, at, "fmt ") && !haveFmt) {
                haveFmt = true;
                fmtAt = body;
                fmtSize = length;
            }
            at = body + length + (length % 2);
            if (at > size)
                break;
        }
    }
    if (!haveFmt)
        unreadable(entry, "no format chunk");
    if (!haveData)
        unreadable(entry, "no data chunk");
    if (fmtSize < 16)
        unreadable(entry, "its format chunk is too short");

    std::uint32_t tag = u16(wav, fmtAt);
    const std::uint32_t channels = u16(wav, fmtAt + 2);
    const std::uint32_t rate = u32(wav, fmtAt + 4);
    const std::uint32_t bits = u16(wav, fmtAt + 14);
    if (tag == kExtensible) {
        if (fmtSize < 40 || u16(wav, fmtAt + 16) < 22)
            unreadable(entry, "its extensible format chunk is too short");
        if (std::memcmp(wav.data() + fmtAt + 28, kSubFormatTail, sizeof kSubFormatTail) != 0)
            unreadable(entry, "an unknown sub-format");
        tag = u32(wav, fmtAt + 24);
    }
    const std::string encoding = encodingName(tag, bits);
    if (encoding.empty())
        unreadable(entry, "format " + std::to_string(tag) + " at " + std::to_string(bits) +
                              " bits a sample");
    if (channels == 0 || channels > 1024)
        unreadable(entry, std::to_string(channels) + " channels");
    if (rate == 0 || rate > kHighestRate)
        unreadable(entry, std::to_string(rate) + " Hz");
    if (tag != kPcm || bits != 8)
        fail(entry,
             ownTextOf(QT_TRANSLATE_NOOP("Morvane", "holds %1, not unsigned 8-bit PCM"), {encoding}));
    if (channels != 1)
        fail(entry, ownTextOf(QT_TRANSLATE_NOOP("Morvane", "has %1 channels, not 1"),
                              {std::to_string(channels)}));
    if (int64_t(rate) != entry.sampleRate)
        fail(entry, ownTextOf(QT_TRANSLATE_NOOP("Morvane", "plays at %1 Hz, not %2 Hz"),
                              {std::to_string(rate), std::to_string(entry.sampleRate)}));
    // One byte a sample: the data is already the unsigned form the output wants.
    if (int64_t(dataSize) != entry.sampleCount)
        fail(entry, ownTextOf(QT_TRANSLATE_NOOP("Morvane", "has %1 samples, not %2"),
                              {std::to_string(dataSize), std::to_string(entry.sampleCount)}));

    Sound sound;
    sound.name = entry.name;
    sound.sampleRate = entry.sampleRate;
    sound.samples.assign(wav.begin() + std::ptrdiff_t(dataAt),
                         wav.begin() + std::ptrdiff_t(dataAt + dataSize));
    return sound;
}

SoundSet loadSoundSet(SoundFiles files) {
    SoundSet set;
    for (size_t i = 0; i < kSoundTable.size(); ++i) {
        const SoundEntry &entry = kSoundTable[i];
        const Bytes bytes = files(entry);
        if (bytes.data() == nullptr)
            fail(entry, ownTextOf(QT_TRANSLATE_NOOP("Morvane", "the embedded resource %1 is missing"),
                                  {entry.path}));
        set[i] = decodeSound(bytes, entry);
    }
    return set;
}

} // namespace morvane
