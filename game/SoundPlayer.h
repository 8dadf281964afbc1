#pragma once

#include "Scene.h"

namespace morvane {

// The game's sound port. The game's own is the OpenAL output (audio/); tests and
// the replay tool use a player that records requests.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Restarts `sound` from its beginning, once, and returns at once.
    virtual void play(SoundId sound) = 0;
    // Sounds are heard only while the main window is the active window.
    virtual void setAudible(bool audible) = 0;
};

} // namespace morvane
