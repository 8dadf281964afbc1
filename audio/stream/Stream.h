#pragma once

#include "Timing.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace morvane {

// A sound server's playback stream as StreamOutput drives it (PulseStream; a fake
// in the tests): float stereo frames, written at absolute frame indexes.
class Stream {
public:
    enum class State { Connecting, Ready, Failed };

    virtual ~Stream() = default;
    virtual State state() const = 0;
    // Waits for the server, the watched descriptor or `timeout` (none: for ever),
    // then handles what came, calling back from here.
    virtual void iterate(std::optional<timing::Clock::duration> timeout) = 0;
    // Ends iterate() also when `fd` becomes readable; the first descriptor stays.
    virtual void watch(int fd) = 0;

    // Called with the number of frames the server asks for, to be written at written().
    virtual void onWanted(std::function<void(int64_t frames)> wanted) = 0;
    // How many frames the server would take now (0 before it is ready).
    virtual int64_t writable() const = 0;
    // Writes `frames` frames from frame `from` (at most written()), over what is
    // queued there; the write index is then from + frames.
    virtual void write(int64_t from, const float *samples, int64_t frames) = 0;
    virtual int64_t written() const = 0;

    // Asks where the server reads. `done` gets the read index in frames (nothing
    // when the server could not tell) from a later iterate(). False when a
    // question is out already or the stream is not ready.
    virtual bool askReadPosition(std::function<void(std::optional<int64_t>)> done) = 0;

    virtual void setCorked(bool corked) = 0;
    virtual bool corked() const = 0;
    // While corked, asks the server for long blocks, so that the sink can sleep
    // as with no stream at all; undone when the stream plays again.
    virtual void relax() = 0;
    // The server's name for the sink, once ready.
    virtual std::string sinkName() const = 0;
};

} // namespace morvane
