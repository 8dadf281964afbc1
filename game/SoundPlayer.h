#pragma once

#include "Scene.h"

namespace morvane {

// The game's sound port. The game's own plays on the system's sound output
// (audio/); tests and the replay tool use a player that records requests.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Restarts `sound` from its beginning, once, and returns at once. Never throws:
    // a tick that asks for a sound finishes whatever the output does with it.
    virtual void play(SoundId sound) noexcept = 0;
    // Sounds are heard only while the main window is the active window.
    virtual void setAudible(bool audible) noexcept = 0;
};

} // namespace morvane
