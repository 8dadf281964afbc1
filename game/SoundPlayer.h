#pragma once

namespace morvane {

// What the window asks of its sound output. The game's output is SoundOutput;
// the replay tool and window tests use a player that records requests.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Restarts sound `index` from its beginning, once, and returns at once.
    virtual void PlaySound(int index) = 0;
    // Sounds are heard only while the main window is the active window.
    virtual void setAudible(bool audible) = 0;
};

} // namespace morvane
