/*
 * Mixes a loopback device on demand and keeps, beside each source, the output frame at which it
 * started. start() and render() move this record forward; seek() uses it to put the sources back,
 * so that the next render() mixes the same stretch again. A voice's sample offset is the current
 * frame less its start, which holds only while its buffer has one sample per output frame.
 */
#include "MixTimeline.h"

#include "SoundSet.h"

#include <algorithm>

namespace morvane {

std::vector<int16_t> resampledTo(const Sound &sound, int rate) {
    const int64_t count = sound.samples.size();
    std::vector<int16_t> out;
    if (count == 0 || sound.sampleRate <= 0)
        return out;
    const auto *in = reinterpret_cast<const uint8_t *>(sound.samples.constData());
    // The last frame falls on or just before the last sample: 3 samples at 11025 give 2 * 44100 /
    // 11025 + 1 = 9 frames at 44100.
    const int64_t frames = (count - 1) * rate / sound.sampleRate + 1;
    out.resize(size_t(frames));
    // Frame k lies at sample k * sampleRate / rate: `i` whole samples and `rest`
    // / rate of the next, stepped along without dividing.
    int64_t i = 0, rest = 0;
    const double perRest = 256.0 / rate;
    for (int64_t k = 0; k < frames; ++k) {
        const int a = in[i] - 128;
        const int b = i + 1 < count ? in[i + 1] - 128 : a;
        // Levels run from -128 * 256 = -32768 to 127 * 256 = 32512, so they fit 16 bits.
        out[size_t(k)] = int16_t(a * 256 + int(double(b - a) * double(rest) * perRest));
        rest += sound.sampleRate;
        while (rest >= rate) {
            rest -= rate;
            ++i;
        }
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
        // A voice of 500 frames started at 1000 has ended by 1600, yet going back to 1300 resumes
        // it at sample 300.
        const int64_t at = frame - m_startedAt[i]; // the sample the voice was at then
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        if (at >= voice.frames) {
            if (state == AL_PLAYING)
                alSourceStop(voice.source);
            m_startedAt[i] = -1;
            continue;
        }
        // A stopped source takes the offset when it is played again.
        alSourcei(voice.source, AL_SAMPLE_OFFSET, ALint(at));
        // Playing a source that already plays would restart it from its beginning.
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
    return m_frame - started < m_voices[size_t(index)].frames;
}

} // namespace morvane
