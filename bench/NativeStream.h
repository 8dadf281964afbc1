/*
 * Plays one sound at a time through a PipeWire stream, passing each request between threads as an
 * index in an atomic. The constructor resamples the sounds and connects the stream before its loop
 * thread starts; play() stores an index, and process() takes it on the real-time thread and copies
 * that sound's samples into the buffers. When the stream is to rest, process() hands the
 * deactivation to the loop thread through rest(), and play() undoes it. Whether the stream is
 * active is shared by those two and resting(), under the loop's lock.
 */
#pragma once

// A bare PipeWire stream that plays the game's sounds, the floor the game's output
// is measured against (bench/latency, bench/sound_load): it asks for FRAMES a cycle
// at 48 kHz and starts a sound at the first frame of the next cycle, on the graph's
// real-time thread; with `restWhenSilent` it is inactive until a sound is asked for
// and goes inactive again when it ends.

#include "stream/Mix.h"
#include "Scene.h"
#include "SoundSet.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace morvane {

class NativeStream {
public:
    static constexpr int kRate = 48000;

    NativeStream(const SoundSet &set, int frames, bool restWhenSilent)
        : m_restWhenSilent(restWhenSilent), m_active(!restWhenSilent) {
        pw_init(nullptr, nullptr);
        // Resampled here so that process() has nothing to do per frame but read and scale.
        for (int i = 0; i < kSoundCount; ++i)
            m_sounds[size_t(i)] = resampledTo(set[size_t(i)], kRate);
        m_loop = pw_thread_loop_new("native", nullptr);
        // Its cycles on a real-time thread, as the game's.
        m_context = pw_context_new(pw_thread_loop_get_loop(m_loop),
                                   pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
        m_core = pw_context_connect(m_context, nullptr, 0);
        pw_properties *props = pw_properties_new(
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_NODE_NAME,
            "morvane-bench-native", nullptr);
        // The latency is a fraction of a second: 256 frames give "256/48000", about 5.3 ms a
        // cycle.
        pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%d/%d", frames, kRate);
        // Static because the listener keeps a pointer to this table, which must outlive the
        // constructor.
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.process = process;
            return e;
        }();
        m_stream = pw_stream_new(m_core, "morvane-bench-native", props);
        pw_stream_add_listener(m_stream, &m_listener, &events, this);
        // The format is built inside this buffer and `params` points into it, so it must last
        // until the connect call.
        uint8_t buffer[512];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.rate = kRate;
        info.channels = 2;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod *params[1] = {
            spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        auto flags = PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                     PW_STREAM_FLAG_RT_PROCESS;
        // Must agree with m_active's starting value, or play() would not wake the stream.
        if (restWhenSilent)
            flags = flags | PW_STREAM_FLAG_INACTIVE;
        pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, pw_stream_flags(flags),
                          params, 1);
        pw_thread_loop_start(m_loop);
        // Waits up to 500 x 10 ms = 5 s, sleeping without the lock so that the loop's thread can
        // carry the connection forward.
        for (int k = 0; k < 500 && !ready(); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!ready())
            std::fprintf(stderr, "NativeStream: the stream did not connect\n");
    }
    // The loop stops first, so that its thread no longer runs while the objects it uses are
    // destroyed, each before the one it was made from.
    ~NativeStream() {
        pw_thread_loop_stop(m_loop);
        pw_stream_destroy(m_stream);
        pw_core_disconnect(m_core);
        pw_context_destroy(m_context);
        pw_thread_loop_destroy(m_loop);
    }
    NativeStream(const NativeStream &) = delete;
    NativeStream &operator=(const NativeStream &) = delete;

    void play(SoundId sound) {
        // Stored before m_active is looked at: the other way round, rest() could deactivate the
        // stream in between and leave the sound waiting. A second request before the next cycle
        // replaces the first.
        m_wanted.store(int(sound));
        if (m_restWhenSilent) {
            pw_thread_loop_lock(m_loop);
            if (!m_active) {
                pw_stream_set_active(m_stream, true);
                m_active = true;
            }
            pw_thread_loop_unlock(m_loop);
        }
    }
    bool resting() {
        pw_thread_loop_lock(m_loop);
        const bool resting = !m_active;
        pw_thread_loop_unlock(m_loop);
        return resting;
    }
    std::string name() const {
        return std::string("native PipeWire stream") + (m_restWhenSilent ? ", inactive while silent" : "");
    }

private:
    // Paused counts as connected, since a stream made inactive does not go on to streaming by
    // itself.
    bool ready() {
        pw_thread_loop_lock(m_loop);
        const pw_stream_state state = pw_stream_get_state(m_stream, nullptr);
        pw_thread_loop_unlock(m_loop);
        return state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING;
    }
    // Runs on the loop's thread, queued by process(). It checks again because a sound may have
    // been asked for since, and several calls may be queued before the first takes effect.
    static int rest(spa_loop *, bool, uint32_t, const void *, size_t, void *self) {
        auto *me = static_cast<NativeStream *>(self);
        if (me->m_wanted.load() < 0 && me->m_playing < 0 && me->m_active) {
            pw_stream_set_active(me->m_stream, false);
            me->m_active = false;
        }
        return 0;
    }
    static void process(void *self) {
        auto *me = static_cast<NativeStream *>(self);
        pw_buffer *b = pw_stream_dequeue_buffer(me->m_stream);
        if (!b)
            return;
        spa_data &d = b->buffer->datas[0];
        // A frame is 8 bytes, two 4-byte floats: 8192 bytes hold 1024 frames. A request of 0 fills
        // the whole buffer.
        const uint32_t room = d.maxsize / 8;
        const uint32_t frames = b->requested ? std::min<uint32_t>(uint32_t(b->requested), room) : room;
        auto *out = static_cast<float *>(d.data);
        // The exchange takes a request exactly once; a new sound cuts off the one playing and
        // starts at this buffer's first frame.
        if (const int wanted = me->m_wanted.exchange(-1); wanted >= 0) {
            me->m_playing = wanted;
            me->m_at = 0;
        }
        for (uint32_t k = 0; k < frames; ++k) {
            float v = 0;
            if (me->m_playing >= 0) {
                const auto &s = me->m_sounds[size_t(me->m_playing)];
                v = s[me->m_at++] * Mix::kCentreGain;
                // Past the last sample the rest of the buffer is filled with zeros.
                if (me->m_at >= s.size())
                    me->m_playing = -1;
            }
            out[2 * k] = out[2 * k + 1] = v;
        }
        d.chunk->offset = 0;
        d.chunk->stride = 8;
        d.chunk->size = frames * 8;
        pw_stream_queue_buffer(me->m_stream, b);
        // Queued without blocking, so the real-time thread does not wait for the loop's.
        if (me->m_restWhenSilent && me->m_playing < 0)
            pw_loop_invoke(pw_thread_loop_get_loop(me->m_loop), rest, 0, nullptr, 0, false, me);
    }

    const bool m_restWhenSilent;
    bool m_active; // the loop's thread's, or under its lock
    pw_thread_loop *m_loop = nullptr;
    pw_context *m_context = nullptr;
    pw_core *m_core = nullptr;
    pw_stream *m_stream = nullptr;
    spa_hook m_listener{};
    std::array<std::vector<float>, kSoundCount> m_sounds;
    // Index of the sound asked for and not yet taken by process(); -1 when there is none.
    std::atomic<int> m_wanted{-1};
    int m_playing = -1; // the real-time thread's
    // The next sample to read in the sound playing; it means nothing while m_playing is -1.
    size_t m_at = 0;
};

} // namespace morvane
