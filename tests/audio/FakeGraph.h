#pragma once

#include "pipewire/Graph.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace morvane {

// PipeWire's graph as the tests drive it: the test moves the clock, and while the
// stream is active the graph runs a cycle of `cycle` frames each time that many
// have gone by, at its first frame, as the daemon does. What the stream handed
// the graph is kept, frame by frame (left channel).
class FakeGraph : public Graph {
public:
    struct Daemon {
        int rate = 48000;
        int64_t cycle = 128;
        int64_t clock = 0; // frames gone by
        int64_t nowNs = 1'000'000'000;
        bool active = false;
        int activations = 0;
        State state = State::Ready;
        std::function<void(float *, int)> process;
        std::vector<float> heard;
        std::optional<std::chrono::nanoseconds> waitedFor;
    };

    explicit FakeGraph(std::shared_ptr<Daemon> daemon) : m_daemon(std::move(daemon)) {}

    State state() const override { return m_daemon->state; }
    void iterate(std::optional<std::chrono::nanoseconds> timeout) override {
        m_daemon->waitedFor = timeout;
    }
    void watch(int) override {}
    void onProcess(std::function<void(float *, int)> process) override {
        m_daemon->process = std::move(process);
    }
    void setActive(bool active) override {
        m_daemon->activations += active && !m_daemon->active;
        m_daemon->active = active;
    }
    bool active() const override { return m_daemon->active; }
    int rate() const override { return m_daemon->rate; }
    std::string sinkName() const override { return "fake"; }

private:
    std::shared_ptr<Daemon> m_daemon;
};

// The daemon's side: the clock and the cycles.
class FakeDaemon {
public:
    std::shared_ptr<FakeGraph::Daemon> d = std::make_shared<FakeGraph::Daemon>();

    std::unique_ptr<Graph> graph() { return std::make_unique<FakeGraph>(d); }
    int64_t now() const { return d->nowNs; }
    // Nanoseconds on the test's clock `frames` ago.
    int64_t ago(int64_t frames) const { return d->nowNs - frames * 1'000'000'000 / d->rate; }

    // `frames` go by; a cycle runs at each multiple of the quantum while active.
    void run(int64_t frames, bool cycling = true) {
        for (int64_t k = 0; k < frames; ++k) {
            if (cycling && d->active && d->clock % d->cycle == 0)
                cycle();
            tick();
        }
    }
    // `frames` go by while the daemon, held up, runs no cycle.
    void stall(int64_t frames) { run(frames, false); }

private:
    void tick() {
        ++d->clock;
        d->nowNs = 1'000'000'000 + d->clock * 1'000'000'000 / d->rate;
    }
    void cycle() {
        std::vector<float> out(size_t(d->cycle) * 2, 99.0f);
        d->process(out.data(), int(d->cycle));
        for (int64_t k = 0; k < d->cycle; ++k)
            d->heard.push_back(out[size_t(2 * k)]);
    }
};

} // namespace morvane
