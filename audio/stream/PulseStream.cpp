/*
 * Feeds interleaved stereo floats to a PulseAudio server through libpulse's asynchronous calls, on
 * a main loop that turns when iterate() is called. Connecting takes two stages: the context
 * becoming ready makes the stream, and the stream becoming ready turns Connecting into Ready; the
 * loss of either sets Failed. Outside Ready, writing, corking, relaxing and asking the read
 * position do nothing. The server's answers are handled inside iterate(), so the members carry no
 * lock and the object belongs to one thread. Callers count in frames and libpulse in bytes, and
 * the conversion is made here.
 */
#include "PulseStream.h"

#include "Timing.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace morvane {

namespace {

// Two channels of four bytes each; every byte count exchanged with libpulse is a multiple of this
// or is divided by it.
constexpr int kFrameBytes = 8; // stereo float

pa_proplist *gameProperties() {
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Morvane");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "morvane");
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "game");
    return properties;
}

// A stream's request holds the sink at its latency even while corked: relaxed
// (corked for a while) the stream asks for timing::kIdleFrames at a time instead.
pa_buffer_attr bufferAttributes(bool playing) {
    pa_buffer_attr attributes{};
    // The all-ones value leaves the choice to the server; fragsize below matters only to recording
    // streams.
    attributes.maxlength = uint32_t(-1);
    attributes.tlength =
        uint32_t((playing ? timing::kQueuedFrames : timing::kIdleFrames) * kFrameBytes);
    attributes.prebuf = 0; // plays at once, and never stops on an empty queue
    attributes.minreq =
        uint32_t((playing ? timing::kRequestFrames : timing::kIdleFrames) * kFrameBytes);
    attributes.fragsize = uint32_t(-1);
    return attributes;
}

// Releases our reference without cancelling: the request still goes to the server, and nobody
// waits for its outcome. libpulse returns null when it could not issue the request, hence the
// check.
void drop(pa_operation *operation) {
    if (operation)
        pa_operation_unref(operation);
}

} // namespace

PulseStream::PulseStream() {
    m_loop = pa_mainloop_new();
    pa_proplist *properties = gameProperties();
    m_context = pa_context_new_with_proplist(pa_mainloop_get_api(m_loop), "Morvane", properties);
    // The context keeps its own copy of the properties, so the list can go even when the context
    // could not be made.
    pa_proplist_free(properties);
    if (!m_context) {
        m_state = State::Failed;
        return;
    }
    pa_context_set_state_callback(m_context, contextChanged, this);
    // A game never starts a sound server: without one the output falls back to
    // OpenAL's own devices.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        m_state = State::Failed;
}

PulseStream::~PulseStream() {
    if (m_stream) {
        // Callbacks are cleared first, since disconnecting changes the state and would otherwise
        // call back into an object being destroyed. The stream goes before its context, and the
        // loop last, because both work through the loop's API.
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    if (m_watch)
        pa_mainloop_get_api(m_loop)->io_free(m_watch);
    pa_mainloop_free(m_loop);
}

void PulseStream::contextChanged(pa_context *context, void *self) {
    auto *me = static_cast<PulseStream *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        // A context ready with no stream yet is only halfway: m_state stays Connecting until the
        // stream itself is ready.
        if (!me->m_stream)
            me->makeStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        me->m_state = State::Failed;
        break;
    default:
        break;
    }
}

void PulseStream::makeStream() {
    // Float, as OpenAL's own output hands PulseAudio: the server clips what the
    // mix takes past full scale, and nothing compresses the mix before.
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, timing::kStreamRate, 2};
    pa_proplist *properties = gameProperties();
    m_stream = pa_stream_new_with_proplist(m_context, "Morvane", &format, nullptr, properties);
    pa_proplist_free(properties);
    if (!m_stream) {
        m_state = State::Failed;
        return;
    }
    pa_stream_set_state_callback(m_stream, streamChanged, this);
    pa_stream_set_write_callback(m_stream, writeRequested, this);
    // The relaxed attributes and the corked start match the initial m_relaxed and m_corked, so the
    // first setCorked(false) asks for the short blocks.
    const pa_buffer_attr attributes = bufferAttributes(false);
    // Early requests: the sink takes 5 ms at a time and the rest stays queued on
    // the server, where it can still be written again.
    if (pa_stream_connect_playback(
            m_stream, nullptr, &attributes,
            pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_EARLY_REQUESTS), nullptr,
            nullptr) < 0)
        m_state = State::Failed;
}

void PulseStream::streamChanged(pa_stream *stream, void *self) {
    auto *me = static_cast<PulseStream *>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        if (const char *sink = pa_stream_get_device_name(stream))
            me->m_sinkName = sink;
        me->m_state = State::Ready;
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        me->m_state = State::Failed;
        break;
    default:
        break;
    }
}

void PulseStream::iterate(std::optional<timing::Clock::duration> timeout) {
    // No timeout becomes -1, which libpulse takes as waiting without limit. Others are cut to
    // whole microseconds and held between 0 and kLongestWait, so a negative one, or one of 500 ns,
    // polls without blocking.
    const int usec =
        timeout ? int(std::clamp<int64_t>(
                      std::chrono::duration_cast<std::chrono::microseconds>(*timeout).count(), 0,
                      std::chrono::microseconds(timing::kLongestWait).count()))
                : -1;
    if (pa_mainloop_prepare(m_loop, usec) < 0)
        return;
    if (pa_mainloop_poll(m_loop) < 0)
        return;
    pa_mainloop_dispatch(m_loop);
}

void PulseStream::watch(int fd) {
    if (m_watch)
        return;
    // Only to end the poll: the owner empties the descriptor itself.
    m_watch = pa_mainloop_get_api(m_loop)->io_new(
        pa_mainloop_get_api(m_loop), fd, PA_IO_EVENT_INPUT,
        [](pa_mainloop_api *, pa_io_event *, int, pa_io_event_flags_t, void *) {}, nullptr);
}

int64_t PulseStream::writable() const {
    if (m_state != State::Ready)
        return 0;
    const size_t bytes = pa_stream_writable_size(m_stream);
    // libpulse reports an error as size_t(-1), which must not be divided into a huge frame count.
    // A partial frame is rounded away: 20 bytes give 2 frames.
    return bytes == size_t(-1) ? 0 : int64_t(bytes / kFrameBytes);
}

void PulseStream::writeRequested(pa_stream *, size_t bytes, void *self) {
    auto *me = static_cast<PulseStream *>(self);
    if (me->m_wanted && bytes >= size_t(kFrameBytes))
        me->m_wanted(int64_t(bytes / kFrameBytes));
}

void PulseStream::write(int64_t from, const float *samples, int64_t frames) {
    if (frames <= 0 || m_state != State::Ready)
        return;
    // Starting past the write index would leave a gap in the queue, so `from` is pulled back to
    // it. With m_written at 1000, 300 frames from 800 go to byte 6400, replace the last 200 queued
    // and leave m_written at 1100.
    from = std::min(from, m_written);
    // With no free callback libpulse copies the samples, so the caller may reuse its buffer at
    // once.
    pa_stream_write(m_stream, samples, size_t(frames) * kFrameBytes, nullptr, from * kFrameBytes,
                    PA_SEEK_ABSOLUTE);
    m_written = from + frames;
}

bool PulseStream::askReadPosition(std::function<void(std::optional<int64_t>)> done) {
    if (m_asked || m_state != State::Ready)
        return false;
    pa_operation *operation = pa_stream_update_timing_info(m_stream, timingDone, this);
    if (!operation)
        return false;
    pa_operation_unref(operation);
    // A non-empty m_asked marks the question as out. Storing it after the call is soon enough, as
    // the answer is only dispatched by a later iterate().
    m_asked = std::move(done);
    return true;
}

void PulseStream::timingDone(pa_stream *stream, int success, void *self) {
    auto *me = static_cast<PulseStream *>(self);
    std::optional<int64_t> read;
    const pa_timing_info *timing = success ? pa_stream_get_timing_info(stream) : nullptr;
    if (timing && !timing->read_index_corrupt)
        read = timing->read_index / kFrameBytes;
    // m_asked is emptied before the call, so `done` may ask again from within. It is called on
    // failure too, with nothing, so that the caller is not left waiting.
    if (auto done = std::exchange(me->m_asked, nullptr))
        done(read);
}

void PulseStream::setCorked(bool corked) {
    if (m_corked == corked || m_state != State::Ready)
        return;
    // In this order on the connection: the short request is in force before the
    // stream plays.
    if (!corked && m_relaxed) {
        const pa_buffer_attr attributes = bufferAttributes(true);
        drop(pa_stream_set_buffer_attr(m_stream, &attributes, nullptr, nullptr));
        m_relaxed = false;
    }
    drop(pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr));
    // Records what was asked for, without waiting for the server to confirm it. Corking leaves the
    // short blocks in force until relax() is called.
    m_corked = corked;
}

void PulseStream::relax() {
    if (!m_corked || m_relaxed || m_state != State::Ready)
        return;
    const pa_buffer_attr attributes = bufferAttributes(false);
    drop(pa_stream_set_buffer_attr(m_stream, &attributes, nullptr, nullptr));
    m_relaxed = true;
}

} // namespace morvane
