#include "SoundOutput.h"

#include "Error.h"

#include <AL/alext.h>

#include <cmath>

namespace morvane {

namespace {

[[noreturn]] void fail(const QString &message,
                       ErrorCause cause = ErrorCause::SoundOutputFailed) {
    throw Error(QStringLiteral("SoundError"), message, cause);
}

QString alErrorName(ALenum error) {
    switch (error) {
    case AL_INVALID_NAME:
        return QStringLiteral("invalid name");
    case AL_INVALID_ENUM:
        return QStringLiteral("invalid enum");
    case AL_INVALID_VALUE:
        return QStringLiteral("invalid value");
    case AL_INVALID_OPERATION:
        return QStringLiteral("invalid operation");
    case AL_OUT_OF_MEMORY:
        return QStringLiteral("out of memory");
    default:
        return QStringLiteral("error 0x%1").arg(error, 0, 16);
    }
}

void check(const char *what, const Sound &sound) {
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        fail(QStringLiteral("cannot %1 for sound \"%2\" (OpenAL: %3)")
                 .arg(QLatin1String(what), QLatin1String(sound.name), alErrorName(error)));
}

// Hundredths of a decibel to a linear gain.
float gainOf(int32_t centibels) {
    return float(std::pow(10.0, centibels / 2000.0));
}

} // namespace

SoundOutput::Backend SoundOutput::defaultBackend() {
    return Backend{[] { return alcOpenDevice(nullptr); }, {}};
}

SoundOutput::SoundOutput(const SoundSet &set, Backend backend)
    : m_set(set), m_backend(std::move(backend)) {
    try {
        open();
    } catch (...) {
        close();
        throw;
    }
}

SoundOutput::~SoundOutput() {
    close();
}

void SoundOutput::open() {
    m_device = m_backend.openDevice();
    if (!m_device)
        fail(QStringLiteral("no usable sound device: OpenAL could not open the default "
                            "sound output"),
             ErrorCause::NoSoundOutput);
    std::vector<ALCint> attributes = m_backend.contextAttributes;
    attributes.push_back(0);
    m_context = alcCreateContext(m_device, attributes.data());
    if (!m_context || !alcMakeContextCurrent(m_context))
        fail(QStringLiteral("cannot start the sound output on \"%1\"")
                 .arg(QString::fromUtf8(alcGetString(m_device, ALC_DEVICE_SPECIFIER))));
    alGetError();

    for (int i = 0; i < kSoundCount; ++i) {
        const Sound &sound = m_set[size_t(i)];
        alGenBuffers(1, &m_buffers[size_t(i)]);
        check("make the playback buffer", sound);
        alBufferData(m_buffers[size_t(i)], AL_FORMAT_MONO8, sound.samples.constData(),
                     ALsizei(sound.samples.size()), sound.sampleRate);
        check("fill the playback buffer", sound);
        alGenSources(1, &m_sources[size_t(i)]);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &m_buffers[size_t(i)]);
            fail(QStringLiteral("cannot make the playback voice for sound \"%1\"")
                     .arg(QLatin1String(sound.name)));
        }
        ++m_made;
        const ALuint source = m_sources[size_t(i)];
        alSourcei(source, AL_BUFFER, ALint(m_buffers[size_t(i)]));
        alSourcei(source, AL_LOOPING, AL_FALSE);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        // Pan, then volume: a pan of 0 sits in the centre; otherwise the source is
        // moved along the unit circle towards the side that stays loud.
        const float side =
            sound.pan == 0 ? 0.0f
                           : std::copysign(1.0f - gainOf(-std::abs(sound.pan)), float(sound.pan));
        alSource3f(source, AL_POSITION, side, 0.0f, -std::sqrt(1.0f - side * side));
        alSourcef(source, AL_GAIN, gainOf(sound.volume));
        check("set pan and volume", sound);
    }
    alListenerf(AL_GAIN, m_audible ? 1.0f : 0.0f);
}

void SoundOutput::close() {
    if (m_context) {
        alcMakeContextCurrent(m_context);
        for (int i = 0; i < m_made; ++i) {
            alSourceStop(m_sources[size_t(i)]);
            alDeleteSources(1, &m_sources[size_t(i)]);
            alDeleteBuffers(1, &m_buffers[size_t(i)]);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    m_made = 0;
    m_context = nullptr;
    if (m_device)
        alcCloseDevice(m_device);
    m_device = nullptr;
    m_sources = {};
    m_buffers = {};
}

bool SoundOutput::connected() const {
    if (!alcIsExtensionPresent(m_device, "ALC_EXT_disconnect"))
        return true;
    ALCint isConnected = ALC_TRUE;
    alcGetIntegerv(m_device, ALC_CONNECTED, 1, &isConnected);
    return isConnected != ALC_FALSE;
}

bool SoundOutput::reopenQuietly() {
    close();
    try {
        open();
    } catch (const Error &) {
        close();
        return false;
    }
    ++m_rebuilds;
    return true;
}

void SoundOutput::PlaySound(int index) {
    if (index < 0 || index >= kSoundCount)
        return;
    if (!m_device || !connected()) {
        // The lost output: this request plays nothing; the output and its six
        // buffers are made anew for the next one.
        reopenQuietly();
        return;
    }
    alcMakeContextCurrent(m_context);
    const ALuint source = m_sources[size_t(index)];
    const Sound &sound = m_set[size_t(index)];
    alGetError();
    alSourceStop(source);
    check("stop the sound", sound);
    alSourceRewind(source);
    check("rewind the sound", sound);
    alSourcePlay(source);
    check("start the sound", sound);
}

void SoundOutput::setAudible(bool audible) {
    m_audible = audible;
    if (m_context) {
        alcMakeContextCurrent(m_context);
        alListenerf(AL_GAIN, audible ? 1.0f : 0.0f);
    }
}

std::optional<double> SoundOutput::latencyMs() const {
    if (!m_device || !alcIsExtensionPresent(m_device, "ALC_SOFT_device_clock"))
        return std::nullopt;
    auto getInteger64 = reinterpret_cast<LPALCGETINTEGER64VSOFT>(
        alcGetProcAddress(m_device, "alcGetInteger64vSOFT"));
    if (!getInteger64)
        return std::nullopt;
    ALCint64SOFT latency = 0;
    getInteger64(m_device, ALC_DEVICE_LATENCY_SOFT, 1, &latency);
    return double(latency) / 1e6;
}

} // namespace morvane
