#include "Mix.h"

#include <algorithm>

namespace morvane {

std::vector<float> resampledTo(const Sound &sound, int rate) {
    const int64_t count = sound.samples.size();
    std::vector<float> out;
    if (count == 0 || sound.sampleRate <= 0)
        return out;
    const auto *in = sound.samples.data();
    const int64_t frames = (count - 1) * rate / sound.sampleRate + 1;
    out.resize(size_t(frames));
    // Frame k lies at sample k * sampleRate / rate: `i` whole samples and `rest`
    // / rate of the next, stepped along without dividing.
    int64_t i = 0, rest = 0;
    for (int64_t k = 0; k < frames; ++k) {
        const float a = float(in[i] - 128) / 128.0f;
        const float b = i + 1 < count ? float(in[i + 1] - 128) / 128.0f : a;
        out[size_t(k)] = a + (b - a) * float(rest) / float(rate);
        rest += sound.sampleRate;
        while (rest >= rate) {
            rest -= rate;
            ++i;
        }
    }
    return out;
}

Mix::Mix(const SoundSet &set, int rate) {
    for (size_t i = 0; i < set.size(); ++i)
        m_samples[i] = resampledTo(set[i], rate);
}

void Mix::start(int voice, int64_t frame) {
    auto &starts = m_starts[size_t(voice)];
    starts.insert(std::upper_bound(starts.begin(), starts.end(), frame), frame);
}

void Mix::setAudible(bool audible, int64_t frame) {
    // A later change from before `frame` is overruled from `frame` on.
    while (!m_gains.empty() && m_gains.back().first >= frame)
        m_gains.pop_back();
    m_gains.emplace_back(frame, audible ? 1.0f : 0.0f);
}

void Mix::render(int64_t from, float *out, int frames) const {
    const int64_t to = from + frames;
    std::fill(out, out + 2 * size_t(frames), 0.0f);
    for (size_t v = 0; v < m_starts.size(); ++v) {
        const auto &starts = m_starts[v];
        const auto &samples = m_samples[v];
        const int64_t length = int64_t(samples.size());
        for (size_t s = 0; s < starts.size(); ++s) {
            // Each start plays until its end, or until the next start cuts it off.
            const int64_t begin = std::max(starts[s], from);
            int64_t end = std::min(starts[s] + length, to);
            if (s + 1 < starts.size())
                end = std::min(end, starts[s + 1]);
            for (int64_t k = begin; k < end; ++k) {
                const float level = samples[size_t(k - starts[s])] * kCentreGain;
                out[2 * (k - from)] += level;
                out[2 * (k - from) + 1] += level;
            }
        }
    }
    // The gain in force at each frame: the last change at or before it.
    for (size_t g = 0; g < m_gains.size(); ++g) {
        if (m_gains[g].second == 1.0f)
            continue;
        const int64_t begin = std::max(m_gains[g].first, from);
        const int64_t end = g + 1 < m_gains.size() ? std::min(m_gains[g + 1].first, to) : to;
        for (int64_t k = begin; k < end; ++k) {
            out[2 * (k - from)] *= m_gains[g].second;
            out[2 * (k - from) + 1] *= m_gains[g].second;
        }
    }
}

int64_t Mix::startOf(int voice) const {
    const auto &starts = m_starts[size_t(voice)];
    return starts.empty() ? -1 : starts.back();
}

int64_t Mix::endOf(int voice) const {
    const auto &starts = m_starts[size_t(voice)];
    return starts.empty() ? -1 : starts.back() + frames(voice);
}

int64_t Mix::silentFrom() const {
    int64_t silent = 0;
    for (int v = 0; v < kSoundCount; ++v)
        silent = std::max(silent, endOf(v));
    return silent;
}

void Mix::forget(int64_t frame) {
    for (size_t v = 0; v < m_starts.size(); ++v) {
        auto &starts = m_starts[v];
        // Keep the last start at or before `frame`: it may still sound there.
        auto keep = std::upper_bound(starts.begin(), starts.end(), frame);
        if (keep != starts.begin())
            --keep;
        starts.erase(starts.begin(), keep);
    }
    auto keep = std::upper_bound(m_gains.begin(), m_gains.end(), frame,
                                 [](int64_t f, const auto &g) { return f < g.first; });
    if (keep != m_gains.begin())
        --keep;
    m_gains.erase(m_gains.begin(), keep);
}

} // namespace morvane
