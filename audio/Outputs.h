#pragma once

#include "Output.h"

#include <memory>
#include <vector>

namespace morvane {

// The outputs the port tries, in order: the first that opens plays.
using Outputs = std::vector<Opener>;

// The system's outputs: the game's own stream on PipeWire's graph, then its own
// stream on a PulseAudio server (PipeWire's PulseAudio service too), then OpenAL's
// own device (ALSA and the rest).
Outputs systemOutputs();

// Walks `outputs` and returns the first that opens. An Error of memory, or one
// thrown once `opening` says to give up, ends the walk at once (a library
// refused memory ends the program from inside); otherwise the last opener's
// Error is thrown when none opens.
std::unique_ptr<Output> openFirst(const Outputs &outputs, const Opening &opening);

} // namespace morvane
