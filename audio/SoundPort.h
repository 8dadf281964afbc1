#pragma once

#include "Error.h"
#include "SoundPlayer.h"

#include <optional>

namespace morvane {

// The game's sound player as a front end holds it. It never throws into the game
// (a tick that asked for a sound finishes whatever the output does); what went
// wrong is kept for the front end, which shows it after the handler that ran.
class SoundPort : public SoundPlayer {
public:
    // What the output met since the last call (a refused sound), once; none when
    // all went well.
    virtual std::optional<Error> takeError() noexcept = 0;
};

} // namespace morvane
