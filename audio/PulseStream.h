#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pa_mainloop;
struct pa_context;
struct pa_stream;
struct pa_io_event;

namespace morvane {

// A PulseAudio playback stream of the output's own, on a main loop that its owner
// runs: it starts no thread and never waits for the server, so a hung server
// holds nobody up.
//
// The stream keeps about 100 ms queued on the server, so that a mixer that runs
// late (on a loaded machine the host can stop us for 20 ms) still leaves sound
// to play, while the server takes only 5 ms at a time. When a sound starts, its
// owner asks where the server reads and writes the queue again from just past
// that point, so that the sound is not heard 100 ms late.
class PulseStream {
public:
    static constexpr int Rate = 44100; // stereo, 32-bit float, interleaved
    static constexpr int FrameBytes = 8;
    static constexpr int QueuedFrames = Rate / 10;
    enum class State { Connecting, Ready, Failed };

    // Mixes the next `frames` frames into `out`.
    using Render = std::function<void(float *out, int frames)>;

    // Begins connecting to the default server (never starting one). The stream
    // starts corked.
    PulseStream();
    // Disconnects; never waits for the server.
    ~PulseStream();
    PulseStream(const PulseStream &) = delete;
    PulseStream &operator=(const PulseStream &) = delete;

    State state() const { return m_state; }
    // Waits for the server, a watched descriptor or `timeout` (none: for ever),
    // then handles what came, calling back from here.
    void iterate(std::optional<std::chrono::nanoseconds> timeout);
    // Ends iterate() also when `fd` becomes readable.
    void watch(int fd);

    // From now on each request of the server for more sound is mixed by `render`.
    void setRender(Render render);
    // Mixes and writes what the server asked for before there was a renderer.
    void fill();
    // Frames written so far: the stream's write index.
    int64_t written() const { return m_written; }

    // Asks where the server reads. `done` gets the read index in frames (nothing
    // when the server could not tell) from a later iterate(). False when a
    // question is still out or the stream is not ready.
    bool askReadPosition(std::function<void(std::optional<int64_t>)> done);

    // Writes the queue again from frame `from` (at most written()): mixes from
    // there, with the renderer already put back to `from`, until `atLeast` frames
    // past `from` are queued, and at least as far as was written before.
    void rewrite(int64_t from, int64_t atLeast);

    void setCorked(bool corked);
    bool corked() const { return m_corked; }

    // What the server said with the last read position: the sink's own delay.
    double sinkLatencyMs() const { return m_sinkLatencyMs; }
    // The server's name for the sink the stream plays on, once ready.
    const std::string &sinkName() const { return m_sinkName; }

private:
    static void contextChanged(pa_context *context, void *self);
    static void streamChanged(pa_stream *stream, void *self);
    static void writeRequested(pa_stream *stream, size_t bytes, void *self);
    static void timingDone(pa_stream *stream, int success, void *self);

    void makeStream();
    void write(int64_t frames);
    // Mixes `frames` frames and writes them from frame `from`: over what is
    // queued there, or else at the write index, which `from` then is.
    void send(int64_t from, int64_t frames, bool absolute);

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    pa_io_event *m_watch = nullptr;
    State m_state = State::Connecting;
    Render m_render;
    std::function<void(std::optional<int64_t>)> m_asked;
    std::vector<float> m_scratch;
    int64_t m_written = 0;
    bool m_corked = true;
    double m_sinkLatencyMs = 0;
    std::string m_sinkName;
};

} // namespace morvane
