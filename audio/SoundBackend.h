#pragma once

// How SoundOutput opens its output: the system's, or the tests' own (a loopback
// device, a fake stream). Only the sound output, its tests and the benchmarks
// include this header (and with it OpenAL's).

#include "Graph.h"
#include "OpenAlOutput.h"
#include "SoundOutput.h"
#include "Stream.h"

#include <chrono>
#include <functional>
#include <memory>

namespace morvane {

struct SoundOutput::Backend {
    // Connects a stream to PipeWire's graph; empty, or where no PipeWire daemon
    // with an audio sink answers: the stream below. Tried first.
    std::function<std::unique_ptr<Graph>()> openGraph;
    // Connects a stream to the sound server; empty: play on OpenAL's device only.
    // The stream path is taken when the stream becomes ready.
    std::function<std::unique_ptr<Stream>()> openStream;
    // Opens OpenAL's device, where no stream is ready; called on the worker, and
    // may block for as long as the sound server makes it.
    std::function<ALCdevice *()> openDevice;
    OpenAlOutput::Options openAl;
    // Whether the first open takes the output SoundOutput::openDefaultAhead began,
    // when there is one.
    bool takesOpenedAhead = false;
    // How long the constructor waits for the first open. A healthy server opens in
    // well under 100 ms; a hung one keeps OpenAL waiting 30 to 60 s.
    std::chrono::milliseconds startupWait{5000};
    // How long the destructor waits for the worker to close the output. Closing
    // takes milliseconds, unless the server hangs (30 s).
    std::chrono::milliseconds shutdownWait{1000};

    // The system's default output: the game's own stream on PipeWire's graph, or
    // else its own PulseAudio stream, or else OpenAL's default device.
    static Backend system();
};

} // namespace morvane
