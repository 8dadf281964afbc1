#pragma once

#include <chrono>
#include <cstdint>

// Every time and size that decides how late a sound is heard, what keeps it from
// gaps, and how long the sound output waits for a server; why each is what it
// is: docs/sound-output.md ("The timing").
namespace morvane::timing {

using namespace std::chrono_literals;

// The one clock of the sound output; a time held as a number is its nanoseconds.
using Clock = std::chrono::steady_clock;
inline int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

constexpr int kStreamRate = 44100;                        // the stream's frames a second
constexpr int64_t kQueuedFrames = kStreamRate / 10;       // 100 ms kept queued on the server
constexpr int64_t kRequestFrames = kStreamRate / 200;     // 5 ms, the server's block
constexpr int64_t kIdleFrames = 2 * kStreamRate;          // 2 s blocks asked for while relaxed
constexpr int64_t kPlaceMargin = kRequestFrames;          // past a lone fresh answer
constexpr int64_t kRoundTripMargin = kStreamRate / 1000;  // 1 ms, the write's way to the server
constexpr int64_t kPlaceDelay = kStreamRate * 13 / 10000; // 1.3 ms past the line when asked
constexpr auto kAnswersKept = 1s;                         // read positions kept to draw the line
constexpr int64_t kSpacingKeptUpTo = kStreamRate / 20;    // 50 ms past the line, at most

constexpr int kGraphFrames = 128;            // the cycle asked of PipeWire's graph ...
constexpr int kGraphRate = 48000;            // ... at this rate: 2.7 ms
constexpr auto kGraphSpacingKeptUpTo = 50ms; // on the graph, a spacing kept at most this late
constexpr auto kGraphHold = 500ms;           // on the graph, active that long past kRestAfterSilence

constexpr auto kStaleAfter = 250ms;       // a request older than this is dropped
constexpr auto kRestAfterSilence = 100ms; // silent that long past a sound's end: rest
constexpr auto kRestRecheck = 20ms;       // a sound still plays: look again then
constexpr auto kRelaxAfter = 2s;          // corked that long: long blocks
constexpr auto kQuietAfterPlay = 20ms;    // after playing again, the server's requests wait

constexpr int kOpenAlPeriods = 7;            // OpenAL's device queue, in periods (never 2)
constexpr int kOpenAlPeriodFrames = 128;     // frames a period
constexpr auto kResumeSettleLimit = 50ms;    // the longest a resumed ALSA device is waited for
constexpr auto kResumeSettleRecheck = 500us; // how often its clock is read meanwhile

constexpr auto kStartupWait = 5s;       // the first open, at start-up
constexpr auto kShutdownWait = 1s;      // the worker's end, when the port goes
constexpr auto kConnectRecheck = 100ms; // while connecting: whether to give up
constexpr auto kLongestWait = 60s;      // one wait of the worker, at most

} // namespace morvane::timing
