#pragma once

#include "Stream.h"

#include <memory>
#include <vector>

struct pa_mainloop;
struct pa_context;
struct pa_stream;
struct pa_io_event;

namespace morvane {

// A PulseAudio playback stream of the game's own (timing::kStreamRate, float
// stereo), on a main loop its owner runs: it starts no thread and never waits for
// the server, so a hung server holds nobody up. It keeps timing::kQueuedFrames
// queued on the server, which takes timing::kRequestFrames at a time.
class PulseStream : public Stream {
public:
    // Begins connecting to the default server (never starting one). The stream
    // starts corked.
    PulseStream();
    // Disconnects; never waits for the server.
    ~PulseStream() override;
    PulseStream(const PulseStream &) = delete;
    PulseStream &operator=(const PulseStream &) = delete;

    State state() const override { return m_state; }
    void iterate(std::optional<timing::Clock::duration> timeout) override;
    void watch(int fd) override;
    void onWanted(std::function<void(int64_t)> wanted) override { m_wanted = std::move(wanted); }
    int64_t writable() const override;
    void write(int64_t from, const float *samples, int64_t frames) override;
    int64_t written() const override { return m_written; }
    bool askReadPosition(std::function<void(std::optional<int64_t>)> done) override;
    void setCorked(bool corked) override;
    bool corked() const override { return m_corked; }
    void relax() override;
    std::string sinkName() const override { return m_sinkName; }

private:
    static void contextChanged(pa_context *context, void *self);
    static void streamChanged(pa_stream *stream, void *self);
    static void writeRequested(pa_stream *stream, size_t bytes, void *self);
    static void timingDone(pa_stream *stream, int success, void *self);
    void makeStream();

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    pa_io_event *m_watch = nullptr;
    State m_state = State::Connecting;
    std::function<void(int64_t)> m_wanted;
    std::function<void(std::optional<int64_t>)> m_asked;
    int64_t m_written = 0;
    bool m_corked = true;
    bool m_relaxed = true; // it connects asking for long blocks
    std::string m_sinkName;
};

} // namespace morvane
