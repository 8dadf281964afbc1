#pragma once

#include <chrono>
#include <cstdint>

// Everything that decides how late a sound is heard, and what keeps it from gaps.
//
// On a sound server (PulseAudio, or PipeWire's PulseAudio service) the game plays
// on a stream of its own, float stereo at StreamRate:
//
//   request ─► where the server reads: while the stream plays, the answers kept
//   from its write requests say it; else the worker asks (one round trip) ─► the
//   sound starts just past where the server will read, and the queue is written again from
//   there ─► the sink takes it in blocks of RequestFrames.
//
// - QueuedFrames stay written ahead of the server's read position: a mixer the
//   host holds up for tens of milliseconds never empties the queue, yet a new
//   sound does not wait behind it, since the queue is written again.
// - RequestFrames is the server's request size, and with early requests the sink's
//   own latency: the sink takes our stream that far ahead of what is heard, a block
//   at a time, so that the read position jumps a block at once. A new sound goes
//   past where it will have jumped by the time the write arrives: on a running
//   stream, the answers carried forward at the stream's rate say where that is
//   (RoundTripMargin covers the write's way to the server); with only one fresh
//   answer, PlaceMargin (a block) past it. A corked stream's read position stands
//   still until it plays again, after the write: the sound goes right at it.
// - On a playing stream a request's frame is the read position carried to the
//   moment it was made plus PlaceDelay (RoundTripMargin and the time the worker
//   takes to come to the request), so that two requests keep their spacing (a read
//   position that moves a whole graph cycle at a time, as PipeWire's does, is
//   pinned down by the answers collected while a sound plays, each within
//   AnswersKept).
// - A corked stream starts when the server next takes a block (or the graph its
//   next cycle): the first sound's lateness is the server's choice. A sound asked
//   for within AnswersKept of the last one goes as far after it as it was asked,
//   if that is no more than SpacingKeptUpTo later than PlaceDelay would put it,
//   and not where the server has read.
//
// Without a server OpenAL Soft plays on its own device: OpenAlPeriods periods of
// OpenAlPeriodFrames frames, about 20 ms, half of that in hand against a late
// mixer. Never 2 periods: PulseAudio then gives the sink no latency of its own
// and wakes 2,000 times a second.
namespace morvane::timing {

constexpr int StreamRate = 44100;
constexpr int64_t QueuedFrames = StreamRate / 10;      // 100 ms
constexpr int64_t RequestFrames = StreamRate / 200;    // 5 ms
constexpr int64_t PlaceMargin = RequestFrames;            // 5 ms
constexpr int64_t RoundTripMargin = StreamRate / 1000;     // 1 ms
constexpr int64_t PlaceDelay = StreamRate * 13 / 10000;    // 1.3 ms
constexpr auto AnswersKept = std::chrono::seconds(1);
constexpr int SpacingKeptUpToMs = 50;
constexpr int64_t SpacingKeptUpTo = StreamRate * SpacingKeptUpToMs / 1000;

// On PipeWire's own graph the game's stream asks for GraphFrames a cycle at
// GraphRate (2.7 ms; the daemon's clock.min-quantum and a forced quantum win) and
// fills each cycle as the graph runs it: a sound starts at the first frame of the
// next cycle, or, asked for within AnswersKept of the last one, as far after it as
// it was asked for, where that frame is still to come and at most
// SpacingKeptUpToMs later.
constexpr int GraphFrames = 128;
constexpr int GraphRate = 48000;
// Silent that much longer past RestAfterSilence, the stream goes inactive.
constexpr int GraphHoldMs = 0;

constexpr int OpenAlPeriods = 7;
constexpr int OpenAlPeriodFrames = 128;
// On ALSA, the first sound after a resume waits for the mixer to be past the
// device's recovery (OpenAlOutput::settleAfterResume), at most this long.
constexpr auto ResumeSettleLimit = std::chrono::milliseconds(50);

// A request older than this when the worker comes to it is dropped: it waited
// behind a call into a hung sound server, and a shot heard that late belongs to
// nothing on the screen any more (a shell flies 420 ms).
constexpr auto StaleAfter = std::chrono::milliseconds(250);
// How long all six sounds stay silent before the output rests (the stream corked,
// OpenAL's device paused): longer than the stream holds past a sound's end.
constexpr auto RestAfterSilence = std::chrono::milliseconds(100);
// Corked that long, the stream asks the server for long blocks: the sink sleeps
// (on the title screen the server then wakes as seldom as with no stream), and
// the next sound waits a little longer for it to take short blocks again.
constexpr auto RelaxAfter = std::chrono::seconds(2);
// For this long after the stream plays again, the server's requests for more are
// answered later. On PulseAudio a write that reaches the server before the sink has
// taken the stream's first block ends the stream's "underrun" there, and the sink
// rewinds once more: what it plays is whole, but a recording of its monitor
// (parecord, a desktop recorder) loses the sound's first milliseconds. The queue
// then holds 100 ms or more, so the wait costs nothing (bench/sound_after_silence.sh).
constexpr auto QuietAfterPlay = std::chrono::milliseconds(20);
// While a sound still plays past its computed end, look again this much later.
constexpr auto RestRecheck = std::chrono::milliseconds(20);

} // namespace morvane::timing
