#pragma once

#include "Timing.h"
#include "stream/Stream.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace morvane {

// A sound server's stream as the tests drive it: the test moves the server's read
// position and the clock, and answers the questions for it. What the server read
// is kept, frame by frame (left channel), as a listener would have heard it:
// writes under the read position come too late and are lost, as on a server.
class FakeStream : public Stream {
public:
    struct Server {
        int64_t read = 0;
        int64_t clock = 0; // frames gone by
        int64_t nowNs = 1'000'000'000;
        std::vector<float> queue; // what is written, by frame
        std::vector<float> heard; // what the server read, by frame
        std::function<void(std::optional<int64_t>)> question;
        int questions = 0;
        bool corked = true;
        bool relaxed = false;
        State state = State::Ready;
        std::function<void(int64_t)> wanted;
        int64_t written = 0;
        // 0: the server reads as the clock goes, a block of at most kRequestFrames at
        // a time; else it reads `cycle` frames at once each time that many have gone
        // by, as a graph that runs a whole cycle at a time does (PipeWire).
        int64_t cycle = 0;
        int64_t sinceRead = 0;
        // How far the server asked to have written at connection: more than
        // kQueuedFrames for a stream that connects at rest.
        int64_t askedAtConnection = 0;
        // The timeout of the last wait.
        std::optional<timing::Clock::duration> waitedFor;
    };

    explicit FakeStream(std::shared_ptr<Server> server) : m_server(std::move(server)) {}

    State state() const override { return m_server->state; }
    void iterate(std::optional<timing::Clock::duration> timeout) override {
        m_server->waitedFor = timeout;
    }
    void watch(int) override {}
    void onWanted(std::function<void(int64_t)> wanted) override { m_server->wanted = std::move(wanted); }
    int64_t writable() const override {
        const int64_t wanted =
            std::max(m_server->read + timing::kQueuedFrames, m_server->askedAtConnection);
        return std::max<int64_t>(0, wanted - m_server->written);
    }
    void write(int64_t from, const float *samples, int64_t frames) override {
        Server &s = *m_server;
        from = std::min(from, s.written);
        if (s.queue.size() < size_t(from + frames))
            s.queue.resize(size_t(from + frames), 0.0f);
        for (int64_t k = 0; k < frames; ++k)
            if (from + k >= s.read) // what the server read already stays as it was
                s.queue[size_t(from + k)] = samples[2 * k];
        s.written = from + frames;
    }
    int64_t written() const override { return m_server->written; }
    bool askReadPosition(std::function<void(std::optional<int64_t>)> done) override {
        if (m_server->question || m_server->state != State::Ready)
            return false;
        m_server->question = std::move(done);
        ++m_server->questions;
        return true;
    }
    void setCorked(bool corked) override { m_server->corked = corked; }
    bool corked() const override { return m_server->corked; }
    void relax() override { m_server->relaxed = m_server->corked; }
    std::string sinkName() const override { return "fake"; }

private:
    std::shared_ptr<Server> m_server;
};

// The server's side: reading, the clock, answers.
class FakeStreamServer {
public:
    std::shared_ptr<FakeStream::Server> s = std::make_shared<FakeStream::Server>();

    std::unique_ptr<Stream> stream() { return std::make_unique<FakeStream>(s); }
    int64_t now() const { return s->nowNs; }

    // `frames` go by: the clock moves, and unless corked the server reads them and
    // asks for as many again, a block at a time as a sink takes them.
    void run(int64_t frames) {
        while (frames > 0) {
            const int64_t block = s->cycle > 0 ? s->cycle : timing::kRequestFrames;
            const int64_t step = std::min<int64_t>(frames, block - s->sinceRead);
            advanceClock(step);
            frames -= step;
            s->sinceRead = s->cycle > 0 ? (s->sinceRead + step) % s->cycle : 0;
            if (s->corked || s->sinceRead != 0)
                continue;
            read(s->cycle > 0 ? s->cycle : step);
        }
    }
    // `frames` go by on the clock while the server, held up, reads nothing.
    void stall(int64_t frames) { advanceClock(frames); }
    void advanceClock(int64_t frames) {
        s->clock += frames;
        s->nowNs = 1'000'000'000 + s->clock * 1'000'000'000 / timing::kStreamRate;
    }
    void read(int64_t frames) {
        for (int64_t k = 0; k < frames; ++k) {
            const size_t at = size_t(s->read + k);
            s->heard.resize(at + 1, 0.0f);
            s->heard[at] = at < s->queue.size() && int64_t(at) < s->written ? s->queue[at] : 0.0f;
        }
        s->read += frames;
        const int64_t want = s->read + timing::kQueuedFrames - s->written;
        if (want > 0 && s->wanted)
            s->wanted(want);
    }
    // Answers the question out, with the read position or with none; false if none is out.
    bool answer(bool known = true) {
        auto question = std::exchange(s->question, nullptr);
        if (!question)
            return false;
        question(known ? std::optional<int64_t>(s->read) : std::nullopt);
        return true;
    }
};

} // namespace morvane
