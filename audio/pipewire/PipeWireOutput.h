#pragma once

#include "Output.h"
#include "pipewire/Graph.h"
#include "stream/Mix.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace morvane {

// The game's output on PipeWire's own graph: the mix (Mix, at the graph's rate)
// rendered a cycle at a time on the graph's real-time thread, into a stream that
// asks for timing::kGraphFrames a cycle (the daemon's own bounds win). Requests
// reach that thread through atomics, one a sound, and are placed there, each at
// the first frame of the next cycle, or as far after the last as it was asked for
// (see Timing.h). Silent, the stream goes inactive: the graph goes back to its own
// quantum, or sleeps.
class PipeWireOutput : public Output {
public:
    // Plays on `graph`, ready. `now` gives Clock's time in nanoseconds (the tests'
    // own clock in tests).
    explicit PipeWireOutput(std::unique_ptr<Graph> graph, std::function<int64_t()> now = {});
    ~PipeWireOutput() override;
    PipeWireOutput(const PipeWireOutput &) = delete;
    PipeWireOutput &operator=(const PipeWireOutput &) = delete;

    QString name() const override;
    // Makes the mix, at the graph's rate (the stream is inactive: no cycle runs).
    void load(const SoundSet &set) override;
    bool connected() const override;
    void play(const std::vector<Request> &requests) override;
    void setAudible(bool audible) override;
    void wait(int wakeFd, std::optional<Clock::duration> timeout) override;
    std::optional<Clock::duration> rest() override;
    bool resting() const override { return !m_graph->active(); }
    // Each cycle takes the port's requests from `board` as well: a sound asked for
    // while the stream is active plays without waiting for the worker.
    void readAhead(const PortRequests *board) override {
        m_board.store(board, std::memory_order_release);
    }

    // Where each voice last started, in stream frames (-1: never). Only while no
    // cycle runs (the tests).
    int64_t startOf(int index) const { return m_mix.startOf(index); }

private:
    struct Started {
        int64_t frame;
        int64_t at;
    };
    // A graph cycle, on the graph's thread: the waiting requests placed, the next
    // `frames` mixed into `out`.
    void process(float *out, int frames);

    const int m_rate;
    std::function<int64_t()> m_now;
    // From the worker to the graph's thread: the time of each sound's latest
    // request not yet placed (0: none), the audible flag, and that the stream rested.
    std::array<std::atomic<int64_t>, kSoundCount> m_asked{};
    std::atomic<bool> m_audible{true};
    std::atomic<bool> m_rested{false};
    std::atomic<const PortRequests *> m_board{nullptr};
    // From the graph's thread: frames handed to the graph, and where the mix
    // falls silent.
    std::atomic<int64_t> m_produced{0};
    std::atomic<int64_t> m_silentFrom{0};
    // The graph's thread's own.
    Mix m_mix;
    bool m_heard = true;
    // The latest request placed (or dropped) of each sound: the same request,
    // read from the board and then handed on by play(), starts its sound once.
    std::array<int64_t, kSoundCount> m_placedAt{};
    std::optional<Started> m_lastStart;
    // Last, so that it goes first: its thread stops before the mix goes.
    std::unique_ptr<Graph> m_graph;
};

// Connects a stream to the user's PipeWire daemon (`connect`: the game's own
// PipeWireGraph), never starting one, and plays on it once it is ready. Throws
// Error where no daemon with an audio sink answers (the next output is tried), or
// when the daemon keeps it waiting past Opening::giveUp.
Opener pipeWireOpener(std::function<std::unique_ptr<Graph>()> connect = {});

} // namespace morvane
