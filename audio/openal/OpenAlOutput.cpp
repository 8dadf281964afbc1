#include "OpenAlOutput.h"

#include "Error.h"
#include "OwnTexts.h"
#include "Timing.h"

#include <cstring>
#include <thread>

namespace morvane {

namespace {

QString alErrorName(ALenum error) {
    switch (error) {
    case AL_INVALID_NAME:
        return ownText(QT_TRANSLATE_NOOP("Morvane", "invalid name"));
    case AL_INVALID_ENUM:
        return ownText(QT_TRANSLATE_NOOP("Morvane", "invalid enum"));
    case AL_INVALID_VALUE:
        return ownText(QT_TRANSLATE_NOOP("Morvane", "invalid value"));
    case AL_INVALID_OPERATION:
        return ownText(QT_TRANSLATE_NOOP("Morvane", "invalid operation"));
    case AL_OUT_OF_MEMORY:
        return ownText(QT_TRANSLATE_NOOP("Morvane", "out of memory"));
    default:
        return ownText(QT_TRANSLATE_NOOP("Morvane", "error 0x%1")).arg(error, 0, 16);
    }
}

} // namespace

void checkAl(const char *what, const Sound &sound) {
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR)
        fail(ownText(QT_TRANSLATE_NOOP("Morvane", "cannot %1 for sound \"%2\" (OpenAL: %3)"))
                 .arg(ownText(what), QLatin1String(sound.name), alErrorName(error)));
}

Opener openAlOpener(OpenAlOutput::Options options) {
    return [options](const Opening &) -> std::unique_ptr<Output> {
        ALCdevice *device = options.openDevice ? options.openDevice() : alcOpenDevice(nullptr);
        return std::make_unique<OpenAlOutput>(device, options);
    };
}

OpenAlOutput::OpenAlOutput(ALCdevice *device, const Options &options)
    : m_options(options), m_device(device) {
    if (!m_device)
        fail(ownText(QT_TRANSLATE_NOOP("Morvane", "no usable sound device: OpenAL could not "
                                                  "open the default sound output")),
             ErrorCause::NoSoundOutput);
    // Opening the device connects to the server; making the context creates its
    // stream. Each takes about half of the time, and both may be done ahead.
    std::vector<ALCint> attributes = options.contextAttributes;
    attributes.push_back(0);
    m_context = alcCreateContext(m_device, attributes.size() > 1 ? attributes.data() : nullptr);
    if (!m_context) {
        const QString name = QString::fromUtf8(alcGetString(m_device, ALC_DEVICE_SPECIFIER));
        release();
        fail(ownText(QT_TRANSLATE_NOOP("Morvane", "cannot start the sound output on \"%1\"")).arg(name));
    }
    m_canPause =
        options.pauseWhileSilent && alcIsExtensionPresent(m_device, "ALC_SOFT_pause_device");
    // OpenAL Soft 1.19's ALSA output leaves its device running while paused, so it
    // runs dry; on resume the mixer writes a period or two before it is told, and
    // the recovery then drops them: the start of the sound that woke it, wherever
    // ALSA reports the underrun late (its PulseAudio plugin does).
    const char *name = alcGetString(m_device, ALC_ALL_DEVICES_SPECIFIER);
    m_settleOnResume = m_canPause && name && std::strncmp(name, "ALSA", 4) == 0 &&
                       alcIsExtensionPresent(m_device, "ALC_SOFT_device_clock");
}

void OpenAlOutput::load(const SoundSet &set) {
    m_set = &set;
    try {
        if (!alcSetThreadContext(m_context))
            fail(ownText(QT_TRANSLATE_NOOP("Morvane", "cannot start the sound output on \"%1\""))
                     .arg(QString::fromUtf8(alcGetString(m_device, ALC_DEVICE_SPECIFIER))));
        alGetError();
        for (int i = 0; i < kSoundCount; ++i) {
            const Sound &sound = set[size_t(i)];
            alGenBuffers(1, &m_buffers[size_t(i)]);
            checkAl(QT_TRANSLATE_NOOP("Morvane", "make the playback buffer"), sound);
            ++m_bufferCount; // from here on release() deletes it, also when filling fails
            alBufferData(m_buffers[size_t(i)], AL_FORMAT_MONO8, sound.samples.data(),
                         ALsizei(sound.samples.size()), sound.sampleRate);
            checkAl(QT_TRANSLATE_NOOP("Morvane", "fill the playback buffer"), sound);
            alGenSources(1, &m_sources[size_t(i)]);
            if (alGetError() != AL_NO_ERROR)
                fail(ownText(QT_TRANSLATE_NOOP("Morvane",
                                               "cannot make the playback voice for sound \"%1\""))
                         .arg(QLatin1String(sound.name)));
            ++m_sourceCount;
            // Centred, at the sound's own level: the listener's position and the
            // distance play no part.
            const ALuint source = m_sources[size_t(i)];
            alSourcei(source, AL_BUFFER, ALint(m_buffers[size_t(i)]));
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, -1.0f);
            checkAl(QT_TRANSLATE_NOOP("Morvane", "set up the playback voice"), sound);
        }
    } catch (const Error &) {
        release();
        throw;
    }
}

OpenAlOutput::~OpenAlOutput() {
    release();
}

void OpenAlOutput::release() {
    if (m_context) {
        alcSetThreadContext(m_context);
        for (int i = 0; i < m_sourceCount; ++i) {
            alSourceStop(m_sources[size_t(i)]);
            alDeleteSources(1, &m_sources[size_t(i)]);
        }
        for (int i = 0; i < m_bufferCount; ++i)
            alDeleteBuffers(1, &m_buffers[size_t(i)]);
        alcSetThreadContext(nullptr);
        alcDestroyContext(m_context); // stops a running device: 30 s on a hung server
    }
    if (m_device)
        alcCloseDevice(m_device);
    m_context = nullptr;
    m_device = nullptr;
    m_sourceCount = m_bufferCount = 0;
}

QString OpenAlOutput::name() const {
    return QString::fromUtf8(alcGetString(m_device, ALC_ALL_DEVICES_SPECIFIER));
}

bool OpenAlOutput::connected() const {
    if (m_options.connected)
        return m_options.connected(m_device);
    if (!alcIsExtensionPresent(m_device, "ALC_EXT_disconnect"))
        return true;
    ALCint isConnected = ALC_TRUE;
    alcGetIntegerv(m_device, ALC_CONNECTED, 1, &isConnected);
    return isConnected != ALC_FALSE;
}

void OpenAlOutput::play(const std::vector<Request> &requests) {
    if (m_paused) {
        alcDeviceResumeSOFT(m_device);
        m_paused = false;
        if (m_settleOnResume)
            settleAfterResume();
    }
    alGetError();
    std::optional<Error> refused;
    for (const Request &request : requests) {
        const ALuint source = m_sources[size_t(request.index)];
        const Sound &sound = (*m_set)[size_t(request.index)];
        try {
            // A source played again restarts: the earlier start is cut off.
            alSourceStop(source);
            checkAl(QT_TRANSLATE_NOOP("Morvane", "stop the sound"), sound);
            alSourceRewind(source);
            checkAl(QT_TRANSLATE_NOOP("Morvane", "rewind the sound"), sound);
            alSourcePlay(source);
            checkAl(QT_TRANSLATE_NOOP("Morvane", "start the sound"), sound);
        } catch (const Error &error) {
            if (!refused)
                refused = error;
        }
    }
    if (refused)
        throw *refused;
}

// Resumed, the mixer first refills the device's queue at once, after the recovery
// if the device ran dry, which drops at most the period or two written before it.
// Half a queue mixed since the resume is past that: the sounds start after it.
void OpenAlOutput::settleAfterResume() {
    ALCint refresh = 0; // periods a second
    alcGetIntegerv(m_device, ALC_REFRESH, 1, &refresh);
    if (refresh <= 0)
        return;
    const auto period = std::chrono::nanoseconds(std::chrono::seconds(1)) / refresh;
    const auto mixed = [this] {
        ALCint64SOFT clock = 0;
        alcGetInteger64vSOFT(m_device, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
        return std::chrono::nanoseconds(clock);
    };
    const auto until = mixed() + period * (timing::kOpenAlPeriods / 2 + 1);
    const auto giveUp = Clock::now() + timing::kResumeSettleLimit;
    while (mixed() < until && Clock::now() < giveUp)
        std::this_thread::sleep_for(timing::kResumeSettleRecheck);
}

void OpenAlOutput::setAudible(bool audible) {
    alListenerf(AL_GAIN, audible ? 1.0f : 0.0f);
}

std::optional<Output::Clock::duration> OpenAlOutput::rest() {
    if (!m_canPause || m_paused)
        return std::nullopt;
    for (int i = 0; i < m_sourceCount; ++i) {
        ALint state = AL_STOPPED;
        alGetSourcei(m_sources[size_t(i)], AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING)
            return timing::kRestRecheck;
    }
    // Blocks while the server hangs (30 s); requests meanwhile go stale.
    alcDevicePauseSOFT(m_device);
    m_paused = true;
    return std::nullopt;
}

} // namespace morvane
