#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace morvane {

// A playback stream in PipeWire's graph as PipeWireOutput drives it (PipeWireGraph;
// a fake in the tests): float stereo frames handed over a graph cycle at a time.
class Graph {
public:
    enum class State { Connecting, Ready, Failed };

    virtual ~Graph() = default;
    virtual State state() const = 0;
    // Waits for the daemon, the watched descriptor or `timeout` (none: for ever),
    // then handles what came (on the calling thread: never the cycles).
    virtual void iterate(std::optional<std::chrono::nanoseconds> timeout) = 0;
    // Ends iterate() also when `fd` becomes readable.
    virtual void watch(int fd) = 0;

    // Called once a graph cycle while active, on the graph's own real-time thread:
    // fills `out` with `frames` stereo frames, the next of the stream. Set before
    // the stream is first made active.
    virtual void onProcess(std::function<void(float *out, int frames)> process) = 0;
    // An inactive stream takes no part in the graph: it holds no quantum and the
    // graph does not wake for it.
    virtual void setActive(bool active) = 0;
    virtual bool active() const = 0;
    // The graph's rate, frames a second (known once ready).
    virtual int rate() const = 0;
    // The name of the sink the stream plays to, where known.
    virtual std::string sinkName() const = 0;
};

} // namespace morvane
