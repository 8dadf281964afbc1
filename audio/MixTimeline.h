#pragma once

// Where each sound of a loopback device stands in the device's output, counted in
// output frames. The output keeps what it mixed queued ahead of the listener;
// when a sound is asked for, it mixes that queue again from just past what is
// being heard, with the new sound in it. For that every voice has to be put
// back where it was at an earlier frame.

#ifndef AL_ALEXT_PROTOTYPES
#define AL_ALEXT_PROTOTYPES
#endif
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdint>
#include <vector>

namespace morvane {

struct Sound;

// The sound's samples at `rate`, 16-bit, linearly interpolated between its own:
// played at that rate a voice steps one sample a frame, so it can be put back
// on any frame exactly (at its own rate it would land between two samples).
std::vector<int16_t> resampledTo(const Sound &sound, int rate);

class MixTimeline {
public:
    // A source whose buffer holds a sound at the device's rate (resampledTo), so
    // that it steps one sample a frame.
    struct Voice {
        ALuint source = 0;
        int64_t frames = 0;
    };

    // `device` is a loopback device; its context is current on the calling thread
    // whenever a member is called.
    explicit MixTimeline(ALCdevice *device) : m_device(device) {}

    // The voices in index order.
    void add(const Voice &voice);

    // Frames mixed so far.
    int64_t frame() const { return m_frame; }

    // Mixes the next `frames` frames into `out`, in the device's format.
    void render(void *out, int frames);

    // Goes back to `frame` (not past the last start nor forward): every voice is
    // put where it was then, and those that had ended by then are stopped.
    void seek(int64_t frame);

    // Stops voice `index`, rewinds it and starts it at frame(); a source that
    // refuses leaves its error in alGetError().
    void start(int index);

    // Whether voice `index` still sounds at frame().
    bool sounding(int index) const;

private:
    ALCdevice *m_device;
    int64_t m_frame = 0;
    std::vector<Voice> m_voices;
    std::vector<int64_t> m_startedAt; // the frame each voice last started, -1: never
};

} // namespace morvane
