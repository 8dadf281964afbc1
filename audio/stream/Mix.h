#pragma once

#include "SoundSet.h"

#include <array>
#include <cstdint>
#include <vector>

namespace morvane {

// The mix of the stream path, as a pure function of when each sound starts and of
// when the output was made silent: render(from, ...) gives the same frames however
// often, and in whatever order, a stretch is mixed, so that writing the queue again
// from any frame gives what mixing straight through would have.
//
// A voice a sound, resampled once to the mix's rate; a voice that starts again cuts
// its earlier start off there, and different voices add (no limiter: the server
// clips what passes full scale). Centred mono, at kCentreGain on both channels.
class Mix {
public:
    // OpenAL Soft's level on each channel of a stereo output for a centred mono
    // source (1.19, measured): the stream plays as loud as OpenAL's own output.
    static constexpr float kCentreGain = 0.595662f;

    Mix() = default; // no voices: silence
    Mix(const SoundSet &set, int rate);

    // Sound `voice` starts at `frame` (a restart cuts the earlier start off there).
    void start(int voice, int64_t frame);
    // From `frame` on the mix is heard (gain 1) or silent (gain 0).
    void setAudible(bool audible, int64_t frame);

    // Frames `from` to `from + frames`, stereo interleaved, into `out`.
    void render(int64_t from, float *out, int frames) const;

    // The first frame from which nothing sounds (0: nothing ever started).
    int64_t silentFrom() const;
    // The frame of the latest start of `voice` (-1: never started).
    int64_t startOf(int voice) const;
    // The frame at which the latest start of `voice` ends (-1: never started).
    int64_t endOf(int voice) const;
    // Length of `voice` in frames.
    int64_t frames(int voice) const { return int64_t(m_samples[size_t(voice)].size()); }

    // Drops what no render from `frame` on needs any more.
    void forget(int64_t frame);

private:
    std::array<std::vector<float>, kSoundCount> m_samples;
    std::array<std::vector<int64_t>, kSoundCount> m_starts; // sorted
    std::vector<std::pair<int64_t, float>> m_gains;         // (from frame, gain), sorted
};

// The sound's samples at `rate` as levels in [-1, 1), linearly interpolated between
// its own, so that a voice steps one sample a frame and lands on any frame exactly.
std::vector<float> resampledTo(const Sound &sound, int rate);

} // namespace morvane
