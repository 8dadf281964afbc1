#include "SoundSet.h"

#include "Error.h"
#include "OwnTexts.h"

#include <QFile>
#include <QString>

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace morvane {

namespace {

// libsndfile reads the embedded bytes in place through its virtual I/O; nothing touches disk.
struct MemoryFile {
    const QByteArray *bytes;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void *user) {
    return static_cast<MemoryFile *>(user)->bytes->size();
}

sf_count_t memorySeek(sf_count_t offset, int whence, void *user) {
    auto *file = static_cast<MemoryFile *>(user);
    sf_count_t base = 0;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = file->position;
        break;
    case SEEK_END:
        base = file->bytes->size();
        break;
    default:
        return -1;
    }
    // The offsets come from the file's chunk sizes, 64-bit ones in some containers:
    // refuse any target outside 0 .. INT64_MAX rather than let the sum wrap.
    if (offset > std::numeric_limits<sf_count_t>::max() - base || base + offset < 0)
        return -1;
    const sf_count_t target = base + offset;
    file->position = target;
    return target;
}

sf_count_t memoryRead(void *out, sf_count_t count, void *user) {
    auto *file = static_cast<MemoryFile *>(user);
    const sf_count_t available = std::max<sf_count_t>(0, file->bytes->size() - file->position);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, available);
    if (n > 0)
        std::memcpy(out, file->bytes->constData() + file->position, size_t(n));
    file->position += n;
    return n;
}

sf_count_t memoryWrite(const void *, sf_count_t, void *) {
    return 0;
}

sf_count_t memoryTell(void *user) {
    return static_cast<MemoryFile *>(user)->position;
}

struct SndfileCloser {
    void operator()(SNDFILE *file) const { sf_close(file); }
};

QString subtypeName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_SUBMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name)
        return QString::fromUtf8(info.name);
    return ownText(QT_TRANSLATE_NOOP("Morvane", "encoding 0x%1")).arg(info.format, 0, 16);
}

[[noreturn]] void fail(const SoundEntry &entry, const QString &what) {
    throw Error(ErrorCause::DamagedSound,
                ownText(QT_TRANSLATE_NOOP("Morvane", "Sound \"%1\" (%2): %3"))
                    .arg(QString::fromUtf8(entry.name), QString::fromUtf8(entry.fileName), what));
}

// libsndfile picks a reader by the file's first bytes, out of the dozens of formats
// it knows, and some of those readers misbehave on crafted input (a signed
// overflow in one, a misaligned store in another). So only the WAVE family goes
// in: a RIFF file of form type WAVE, or RF64, its form with 64-bit sizes.
bool startsAsWave(const QByteArray &bytes) {
    return bytes.size() >= 12 && (bytes.startsWith("RIFF") || bytes.startsWith("RF64")) &&
           bytes.mid(8, 4) == "WAVE";
}

} // namespace

Sound decodeSound(const QByteArray &wav, const SoundEntry &entry) {
    if (!startsAsWave(wav))
        fail(entry, ownText(QT_TRANSLATE_NOOP("Morvane", "not a readable sound file (it does "
                                                         "not start as a RIFF WAVE file does)")));
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    MemoryFile memory{&wav};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!file)
        fail(entry, ownText(QT_TRANSLATE_NOOP("Morvane", "not a readable sound file (%1)"))
                        .arg(QString::fromUtf8(sf_strerror(nullptr))));
    const int container = info.format & SF_FORMAT_TYPEMASK;
    // WAVE_FORMAT_EXTENSIBLE is the same RIFF WAVE file with a longer format chunk.
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
        fail(entry, ownText(QT_TRANSLATE_NOOP("Morvane", "not a WAV file")));
    if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_U8)
        fail(entry, ownText(QT_TRANSLATE_NOOP("Morvane", "holds %1, not unsigned 8-bit PCM"))
                        .arg(subtypeName(info.format)));
    if (info.channels != 1)
        fail(entry,
             ownText(QT_TRANSLATE_NOOP("Morvane", "has %1 channels, not 1")).arg(info.channels));
    if (info.samplerate != entry.sampleRate)
        fail(entry, ownText(QT_TRANSLATE_NOOP("Morvane", "plays at %1 Hz, not %2 Hz"))
                        .arg(info.samplerate)
                        .arg(entry.sampleRate));
    if (info.frames != entry.sampleCount)
        fail(entry, ownText(QT_TRANSLATE_NOOP("Morvane", "has %1 samples, not %2"))
                        .arg(info.frames)
                        .arg(entry.sampleCount));

    Sound sound;
    sound.name = entry.name;
    sound.sampleRate = entry.sampleRate;
    sound.samples = QByteArray(entry.sampleCount, Qt::Uninitialized);
    // One byte a sample: the raw data is already the unsigned form the output wants.
    const sf_count_t read = sf_read_raw(file.get(), sound.samples.data(), entry.sampleCount);
    if (read != entry.sampleCount)
        fail(entry, ownText(QT_TRANSLATE_NOOP("Morvane", "its data ends after %1 of %2 samples"))
                        .arg(read)
                        .arg(entry.sampleCount));
    return sound;
}

SoundSet loadSoundSet() {
    SoundSet set;
    for (size_t i = 0; i < kSoundTable.size(); ++i) {
        const SoundEntry &entry = kSoundTable[i];
        QFile resource(QString::fromUtf8(entry.resource));
        if (!resource.open(QIODevice::ReadOnly))
            fail(entry, ownText(QT_TRANSLATE_NOOP("Morvane", "the embedded resource %1 is missing"))
                            .arg(QString::fromUtf8(entry.resource)));
        set[i] = decodeSound(resource.readAll(), entry);
    }
    return set;
}

} // namespace morvane
