#include "SoundSet.h"

#include "Error.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace morvane {

namespace {

// `source` names the sound as %1 and its file as %2; `more` fills %3 on.
[[noreturn]] void fail(const SoundEntry &entry, const char *source,
                       std::vector<std::string> more = {}) {
    more.insert(more.begin(), {entry.name, entry.fileName});
    throw Error(ErrorCause::DamagedSound, source, std::move(more));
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
        fail(entry, MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): not a readable sound file (it "
                                            "does not start as a RIFF WAVE file does)"));
    if (idIs(wav, 0, "RF64"))
        fail(entry, MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): not a readable sound file (RF64, "
                                            "not a WAV file)"));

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
        fail(entry, MORVANE_TEXT("Morvane",
                                 "Sound \"%1\" (%2): not a readable sound file (no format chunk)"));
    if (!haveData)
        fail(entry, MORVANE_TEXT("Morvane",
                                 "Sound \"%1\" (%2): not a readable sound file (no data chunk)"));
    if (fmtSize < 16)
        fail(entry, MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): not a readable sound file (its "
                                            "format chunk is too short)"));

    std::uint32_t tag = u16(wav, fmtAt);
    const std::uint32_t channels = u16(wav, fmtAt + 2);
    const std::uint32_t rate = u32(wav, fmtAt + 4);
    const std::uint32_t bits = u16(wav, fmtAt + 14);
    if (tag == kExtensible) {
        if (fmtSize < 40 || u16(wav, fmtAt + 16) < 22)
            fail(entry, MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): not a readable sound file "
                                                "(its extensible format chunk is too short)"));
        if (std::memcmp(wav.data() + fmtAt + 28, kSubFormatTail, sizeof kSubFormatTail) != 0)
            fail(entry, MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): not a readable sound file (an "
                                                "unknown sub-format)"));
        tag = u32(wav, fmtAt + 24);
    }
    const std::string encoding = encodingName(tag, bits);
    if (encoding.empty())
        fail(entry,
             MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): not a readable sound file "
                                     "(format %3 at %4 bits a sample)"),
             {std::to_string(tag), std::to_string(bits)});
    if (channels == 0 || channels > 1024)
        fail(entry,
             MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): not a readable sound file "
                                     "(%3 channels)"),
             {std::to_string(channels)});
    if (rate == 0 || rate > kHighestRate)
        fail(entry, MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): not a readable sound file (%3 Hz)"),
             {std::to_string(rate)});
    if (tag != kPcm || bits != 8)
        fail(entry, MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): holds %3, not unsigned 8-bit PCM"),
             {encoding});
    if (channels != 1)
        fail(entry, MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): has %3 channels, not 1"),
             {std::to_string(channels)});
    if (int64_t(rate) != entry.sampleRate)
        fail(entry, MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): plays at %3 Hz, not %4 Hz"),
             {std::to_string(rate), std::to_string(entry.sampleRate)});
    // One byte a sample: the data is already the unsigned form the output wants.
    if (int64_t(dataSize) != entry.sampleCount)
        fail(entry, MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): has %3 samples, not %4"),
             {std::to_string(dataSize), std::to_string(entry.sampleCount)});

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
            fail(entry,
                 MORVANE_TEXT("Morvane", "Sound \"%1\" (%2): the embedded file %3 is missing"),
                 {entry.path});
        set[i] = decodeSound(bytes, entry);
    }
    return set;
}

} // namespace morvane
