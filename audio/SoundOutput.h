#pragma once

#include "SoundPlayer.h"
#include "SoundSet.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace morvane {

// Plays the sound set, mixed by OpenAL Soft: one buffer and one source a sound, so
// different sounds mix while a sound restarted cuts itself off.
//
// Where a PulseAudio server runs, the mix goes to a stream of the output's own
// (PulseStream), kept about 100 ms ahead, and is made again from just past where
// the server reads whenever a sound starts (MixTimeline): a late mixer never
// empties the queue, and a new sound is still heard within a few milliseconds.
// Elsewhere it plays on OpenAL's own default output.
//
// Who owns what: every OpenAL and PulseAudio call is made on the output's own
// worker thread, which owns the device, the context, the buffers, the sources and
// the stream from opening to closing. The game's thread only leaves requests in
// atomics and wakes the worker; it never calls OpenAL or PulseAudio, takes no lock
// and never waits. That matters because a sound server can hang: OpenAL Soft waits
// for it (opening a device then takes 30 s or more), and the stream's own
// connection answers only when the server does.
//
// While all six sounds are silent the worker corks the stream (pauses OpenAL's
// device), so that nothing runs for nothing; the next sound starts it again.
class SoundOutput : public SoundPlayer {
public:
    // How the device is opened (the system's default output for the game, a
    // loopback device for tests) and the waits allowed: SoundBackend.h, the
    // header that brings OpenAL's own headers with it.
    struct Backend;

    // Starts opening the system's default output now, on a thread of its own,
    // so that the connection to the sound server (about 10 ms with PulseAudio)
    // is made while the window is being built. The first output made with
    // Backend::system() takes what it opened, or waits for it. Call it once,
    // after the OpenAL settings are in place (applyOpenAlDefaults).
    static void openDefaultAhead();

    // Opens the default output and makes the six buffers, in index order. Waits
    // for that at most 5 s. Throws Error, with its cause, when no output can
    // be opened, when the sound server does not answer in time, or when a
    // buffer is refused, having released what it made.
    explicit SoundOutput(const SoundSet &set);
    SoundOutput(const SoundSet &set, const Backend &backend);
    // Stops the sounds and closes the output. Waits a bounded time for the
    // worker; a worker held up in the sound server is left to close the output
    // and end by itself.
    ~SoundOutput() override;
    SoundOutput(const SoundOutput &) = delete;
    SoundOutput &operator=(const SoundOutput &) = delete;

    // Asks for sound `index` to be stopped, rewound and started once, and
    // returns at once. An index outside the set is ignored. A lost output is
    // made anew on the worker (this request then plays nothing); requests made
    // while that goes on are dropped, and while it cannot be made anew the game
    // stays silent and each later request tries again. Throws Error when the
    // output refused an earlier stop, rewind or play (the worker reports it on
    // the next request).
    void PlaySound(int index) override;

    // Sounds are heard only while the main window is the active window.
    void setAudible(bool audible) override;
    bool audible() const;

    // What follows is for tests and benchmarks; the game uses none of it.

    // Waits until the worker has handled every request made so far; false
    // when it did not within `limit` (it is held up in the sound server).
    bool settle(std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
    // Whether an output is open now (false while it is made anew, and after a
    // loss it could not recover from).
    bool isOpen() const;
    // How many times the output has been made anew after a loss.
    int rebuildCount() const;
    // Whether the output is paused (the stream corked) because all six sounds
    // are silent, and how many times it was.
    bool isPaused() const;
    int pauseCount() const;
    // The output latency: on the stream, 5 ms past the read position plus the
    // sink's delay the server last told; else what OpenAL reports
    // (ALC_SOFT_device_clock), if it can tell.
    std::optional<double> latencyMs() const;
    // "PulseAudio: " and the sink's name, or the name OpenAL gives its device.
    QString deviceName() const;
    // Whether an output opened ahead still waits for its SoundOutput.
    static bool openedAheadWaiting();
    // Workers of outputs already destroyed that are still held up in the sound
    // server (they close their output and end when it answers).
    static int strandedWorkers();

private:
    struct Worker;
    std::shared_ptr<Worker> m_worker;
    std::thread m_thread;
    friend struct OpenAlAccess;
};

} // namespace morvane
