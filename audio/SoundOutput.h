#pragma once

#include "SoundPlayer.h"
#include "SoundSet.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace morvane {

// Plays the sound set on OpenAL Soft: one buffer and one source a sound, so
// different sounds mix while a sound restarted cuts itself off.
class SoundOutput : public SoundPlayer {
public:
    // How the device is opened: the system's default output for the game, a
    // loopback device for tests.
    struct Backend {
        std::function<ALCdevice *()> openDevice;
        std::vector<ALCint> contextAttributes; // zero-terminated by SoundOutput
    };
    static Backend defaultBackend();

    // Opens the output and makes the six buffers, in index order. Throws
    // Error("SoundError", ...) on any failure, having released what it made.
    SoundOutput(const SoundSet &set, Backend backend = defaultBackend());
    ~SoundOutput() override;
    SoundOutput(const SoundOutput &) = delete;
    SoundOutput &operator=(const SoundOutput &) = delete;

    // Stops, rewinds and starts sound `index` once, and returns at once. An index
    // outside the set is ignored. A lost output is made anew (this request then
    // plays nothing); while it cannot be made anew the game stays silent and
    // tries again on later requests. Throws Error when the output refuses a
    // stop, rewind or play.
    void PlaySound(int index) override;

    // Sounds are heard only while the main window is the active window.
    void setAudible(bool audible) override;
    bool audible() const { return m_audible; }

    // Whether an output is open now (false after a loss it could not recover from).
    bool isOpen() const { return m_device != nullptr; }
    // How many times the output has been made anew after a loss.
    int rebuildCount() const { return m_rebuilds; }
    // The output latency OpenAL reports (ALC_SOFT_device_clock), if it can tell.
    std::optional<double> latencyMs() const;
    ALCdevice *device() const { return m_device; }
    ALuint source(int index) const { return m_sources[size_t(index)]; }

private:
    void open();  // throws Error
    void close(); // releases sources, buffers, context and device
    bool connected() const;
    bool reopenQuietly();

    const SoundSet &m_set;
    Backend m_backend;
    ALCdevice *m_device = nullptr;
    ALCcontext *m_context = nullptr;
    std::array<ALuint, kSoundCount> m_buffers{};
    std::array<ALuint, kSoundCount> m_sources{};
    int m_made = 0; // buffers and sources made so far
    bool m_audible = true;
    int m_rebuilds = 0;
};

} // namespace morvane
