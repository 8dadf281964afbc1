#pragma once

#include "Mix.h"
#include "Output.h"
#include "Stream.h"

#include <deque>
#include <functional>
#include <memory>

namespace morvane {

// The game's output on a sound server: the mix (Mix) kept timing::kQueuedFrames
// ahead on a stream of its own, written again from just past where the server
// reads whenever a sound starts or the output goes silent (see Timing.h).
class StreamOutput : public Output {
public:
    // Plays on `stream`, ready. `now` gives Clock's time in nanoseconds (the tests'
    // own clock in tests).
    explicit StreamOutput(std::unique_ptr<Stream> stream, std::function<int64_t()> now = {});

    QString name() const override;
    // Makes the mix, then writes what the server asked for before: up to
    // timing::kQueuedFrames now (the stream is corked: it holds up nothing), the
    // rest at the first wait.
    void load(const SoundSet &set) override;
    bool connected() const override;
    void play(const std::vector<Request> &requests) override;
    void setAudible(bool audible) override;
    void wait(int wakeFd, std::optional<Clock::duration> timeout) override;
    std::optional<Clock::duration> rest() override;
    bool resting() const override { return m_stream->corked(); }

    // Where each voice last started, in stream frames (-1: never).
    int64_t startOf(int index) const { return m_mix.startOf(index); }

private:
    void ask();
    void answered(std::optional<int64_t> read);
    void place(std::optional<int64_t> read);
    // Where the server reads at `at` (ns), from the answers kept; none without one.
    std::optional<double> readAt(int64_t at) const;
    void writeFrom(int64_t from, int64_t atLeast);
    // Nanoseconds until a request of the server's may be answered (0: now).
    int64_t quietLeft() const;

    Mix m_mix;
    std::unique_ptr<Stream> m_stream;
    std::function<int64_t()> m_now;
    std::vector<Request> m_waiting;       // requests waiting for the read position
    std::optional<bool> m_audibleWaiting; // an audible change waiting for it
    bool m_audible = true;
    // Read positions the server gave while playing: (frame, ns when answered).
    std::deque<std::pair<int64_t, int64_t>> m_answers;
    // The last sound placed (on a corked stream, the one that starts it): its
    // frame, and when it was asked for (ns).
    struct Started {
        int64_t frame;
        int64_t at;
    };
    std::optional<Started> m_lastStart;
    std::vector<float> m_scratch;
    bool m_restOwed = false; // load() left part of the server's request for later
    // When the stream last played again (ns), and whether a request of the server's
    // waits for timing::kQuietAfterPlay to pass.
    int64_t m_playedAt = 0;
    bool m_wantedOwed = false;
};

// Connects a stream to the sound server (`connect`: the game's own PulseStream),
// never starting one, and plays on it once it is ready. Throws Error when there is
// no server, when it keeps the stream waiting past Opening::giveUp, or, of
// memory, when the stream was refused for want of it.
Opener streamOpener(std::function<std::unique_ptr<Stream>()> connect = {});

} // namespace morvane
