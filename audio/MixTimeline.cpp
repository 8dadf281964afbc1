#include "MixTimeline.h"

#include "SoundSet.h"

#include <algorithm>

namespace morvane {

std::vector<int16_t> resampledTo(const Sound &sound, int rate) {
    const int64_t count = sound.samples.size();
    std::vector<int16_t> out;
    if (count == 0 || sound.sampleRate <= 0)
        return out;
    const auto level = [&](int64_t i) { return (int(uint8_t(sound.samples[i])) - 128) * 256; };
    const int64_t frames = (count - 1) * rate / sound.sampleRate + 1;
    out.reserve(size_t(frames));
    for (int64_t k = 0; k < frames; ++k) {
        // Position k * sampleRate / rate, kept exact as a whole part and a remainder.
        const int64_t scaled = k * sound.sampleRate;
        const int64_t i = scaled / rate;
        const int64_t rest = scaled % rate;
        const int a = level(i), b = i + 1 < count ? level(i + 1) : a;
        out.push_back(int16_t(a + (b - a) * rest / rate));
    }
    return out;
}

void MixTimeline::add(const Voice &voice) {
    m_voices.push_back(voice);
    m_startedAt.push_back(-1);
}

void MixTimeline::render(void *out, int frames) {
    if (frames <= 0)
        return;
    alcRenderSamplesSOFT(m_device, out, frames);
    m_frame += frames;
}

void MixTimeline::seek(int64_t frame) {
    frame = std::min(frame, m_frame);
    for (size_t i = 0; i < m_voices.size(); ++i) {
        const Voice &voice = m_voices[i];
        if (m_startedAt[i] < 0)
            continue;
        m_startedAt[i] = std::min(m_startedAt[i], frame);
        const int64_t elapsed = frame - m_startedAt[i];
        // The sample the mixer was at then, as it steps through the sound.
        const int64_t at = elapsed * voice.sampleRate / m_rate;
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        if (at >= voice.sampleCount) {
            if (state == AL_PLAYING)
                alSourceStop(voice.source);
            m_startedAt[i] = -1;
            continue;
        }
        // A stopped source takes the offset when it is played again.
        alSourcei(voice.source, AL_SAMPLE_OFFSET, ALint(at));
        if (state != AL_PLAYING)
            alSourcePlay(voice.source);
    }
    m_frame = frame;
}

void MixTimeline::start(int index) {
    const ALuint source = m_voices[size_t(index)].source;
    alSourceStop(source);
    alSourceRewind(source);
    alSourcePlay(source);
    m_startedAt[size_t(index)] = m_frame;
}

bool MixTimeline::sounding(int index) const {
    const int64_t started = m_startedAt[size_t(index)];
    if (started < 0)
        return false;
    const Voice &voice = m_voices[size_t(index)];
    return (m_frame - started) * voice.sampleRate / m_rate < voice.sampleCount;
}

} // namespace morvane
