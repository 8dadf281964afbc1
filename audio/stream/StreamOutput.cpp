#include "StreamOutput.h"

#include "MemoryShort.h"
#include "OwnTexts.h"
#include "PulseStream.h"
#include "Timing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace morvane {

namespace {

constexpr double kFramesPerNs = timing::kStreamRate / 1e9;
constexpr int64_t kKeptNs = std::chrono::nanoseconds(timing::kAnswersKept).count();
constexpr int64_t kQuietNs = std::chrono::nanoseconds(timing::kQuietAfterPlay).count();

} // namespace

Opener streamOpener(std::function<std::unique_ptr<Stream>()> connect) {
    if (!connect)
        connect = [] { return std::make_unique<PulseStream>(); };
    return [connect](const Opening &opening) -> std::unique_ptr<Output> {
        std::unique_ptr<Stream> stream = connect();
        if (opening.wakeFd >= 0)
            stream->watch(opening.wakeFd);
        while (stream->state() == Stream::State::Connecting && !opening.giveUp())
            stream->iterate(timing::kConnectRecheck);
        if (stream->state() == Stream::State::Ready)
            return std::make_unique<StreamOutput>(std::move(stream));
        if (opening.giveUp())
            fail(ownText(QT_TRANSLATE_NOOP("Morvane", "the sound server does not answer")), ErrorCause::SoundServerSilent);
        // Refused for want of memory, the stream is not worth OpenAL's device: that
        // maps more through the same library, which ends the program from inside
        // when it is refused (libpulse writes "Not enough memory" and exits).
        if (memoryShort(kStartupPeakBytes))
            fail(ownText(QT_TRANSLATE_NOOP("Morvane", "not enough memory to open the sound output: "
                                                      "the sound server's stream could not be made")),
                 ErrorCause::OutOfMemory);
        fail(ownText(QT_TRANSLATE_NOOP("Morvane", "no sound server")), ErrorCause::NoSoundOutput);
    };
}

StreamOutput::StreamOutput(std::unique_ptr<Stream> stream, std::function<int64_t()> now)
    : m_stream(std::move(stream)), m_now(now ? std::move(now) : timing::nowNs) {
    m_stream->onWanted([this](int64_t frames) {
        if (quietLeft() > 0)
            m_wantedOwed = true; // wait() writes it
        else
            writeFrom(m_stream->written(), frames);
        // While it plays, each of the server's requests also asks where it reads:
        // answers at every point of its cycle pin down where it reads between them.
        if (!m_stream->corked())
            ask();
    });
}

QString StreamOutput::name() const {
    return QStringLiteral("PulseAudio: %1").arg(QString::fromStdString(m_stream->sinkName()));
}

bool StreamOutput::connected() const {
    return m_stream->state() == Stream::State::Ready;
}

void StreamOutput::load(const SoundSet &set) {
    m_mix = Mix(set, timing::kStreamRate);
    // The stream starts corked, asking for the 2 s of a stream at rest: the first
    // kQueuedFrames now, the rest at the worker's first wait, so that mixing that
    // much silence does not hold up the start. (The server asks for no more until
    // it has what it asked for.)
    writeFrom(m_stream->written(), std::min(m_stream->writable(), timing::kQueuedFrames));
    m_restOwed = true;
}

void StreamOutput::writeFrom(int64_t from, int64_t frames) {
    if (frames <= 0)
        return;
    m_scratch.resize(size_t(frames) * 2);
    m_mix.render(from, m_scratch.data(), int(frames));
    m_stream->write(from, m_scratch.data(), frames);
}

void StreamOutput::play(const std::vector<Request> &requests) {
    m_waiting.insert(m_waiting.end(), requests.begin(), requests.end());
    // While it plays, the answers to its write requests already say where the
    // server reads: the sound need not wait a round trip for one more. (None for a
    // while: the server may be held up, and a question tells.)
    const int64_t now = m_now();
    if (!m_stream->corked() && !m_answers.empty() && now - m_answers.back().second <= kKeptNs) {
        place(std::llround(*readAt(now)));
        return;
    }
    ask();
}

void StreamOutput::setAudible(bool audible) {
    if (audible == m_audible && !m_audibleWaiting)
        return;
    m_audibleWaiting = audible;
    ask();
}

void StreamOutput::ask() {
    // A question already out answers for these too.
    m_stream->askReadPosition([this](std::optional<int64_t> read) { answered(read); });
}

void StreamOutput::answered(std::optional<int64_t> read) {
    const int64_t now = m_now();
    if (read && !m_stream->corked()) {
        m_answers.emplace_back(*read, now);
        while (!m_answers.empty() && now - m_answers.front().second > kKeptNs)
            m_answers.pop_front();
    }
    if (!m_waiting.empty() || m_audibleWaiting)
        place(read);
}

std::optional<double> StreamOutput::readAt(int64_t at) const {
    // Each answer says the server had read at least that far when it came; the
    // latest of those bounds, carried forward at the stream's rate, is the best.
    std::optional<double> best;
    for (const auto &[frame, when] : m_answers) {
        const double bound = double(frame) + double(at - when) * kFramesPerNs;
        best = best ? std::max(*best, bound) : bound;
    }
    return best;
}

// The server read at `read` (an answer, or the kept answers' line now; nothing:
// it could not tell): the waiting requests
// start past it, each where it was asked for, and the queue is written again
// from the first of them (or from where the output went silent).
void StreamOutput::place(std::optional<int64_t> read) {
    const int64_t written = m_stream->written();
    const bool running = read && !m_stream->corked();
    // Where the server reads by the time this write reaches it: a corked stream's
    // read position stands still until it plays again, which it does after this
    // write; a running one may take its next block meanwhile, which the answers
    // carried to this moment foresee (they say where a read position that moves a
    // block at a time stands once it has moved), or else a block's margin does.
    const std::optional<double> readNow = running ? readAt(m_now()) : std::nullopt;
    int64_t earliest = written;
    if (read && !running)
        earliest = *read;
    else if (readNow)
        earliest = std::max<int64_t>(*read, std::llround(*readNow)) + timing::kRoundTripMargin;
    else if (read)
        earliest = *read + timing::kPlaceMargin;
    // Nothing written before this frame can be changed any more.
    earliest = std::min(earliest, written);
    int64_t from = written;
    const int64_t firstAt = m_waiting.empty() ? 0 : m_waiting.front().at;
    int64_t last = earliest;
    for (const Request &request : m_waiting) {
        int64_t frame = 0;
        const std::optional<double> at = running ? readAt(request.at) : std::nullopt;
        if (at) {
            frame = std::llround(*at) + timing::kPlaceDelay;
            // As far after the last sound as it was asked for after it: the one
            // that started the stream began when the server chose (its next block
            // or graph cycle), and a shot and its hit must keep their spacing. Not
            // at any lateness, and never where the server has read (below).
            if (m_lastStart && request.at - m_lastStart->at <= kKeptNs) {
                const int64_t kept =
                    m_lastStart->frame +
                    std::llround(double(request.at - m_lastStart->at) * kFramesPerNs);
                if (kept <= frame + timing::kSpacingKeptUpTo)
                    frame = kept;
            }
        } else { // no read position to go by: the first at once, the rest as far after it as asked
            frame = earliest + std::llround(double(request.at - firstAt) * kFramesPerNs);
        }
        frame = std::max({frame, earliest, last}); // never out of order
        m_mix.start(request.index, frame);
        m_lastStart = Started{frame, request.at};
        from = std::min(from, frame);
        last = frame;
    }
    if (m_audibleWaiting) {
        m_audible = *m_audibleWaiting;
        m_mix.setAudible(m_audible, earliest);
        from = std::min(from, earliest);
        m_audibleWaiting.reset();
    }
    const bool started = !m_waiting.empty();
    m_waiting.clear();
    // At least as far as was written, and kQueuedFrames past the new sound.
    writeFrom(from, std::max(written, from + timing::kQueuedFrames) - from);
    m_mix.forget(earliest);
    if (started && m_stream->corked()) {
        m_answers.clear(); // they were made before it stood still
        m_stream->setCorked(false);
        m_playedAt = m_now();
    }
}

int64_t StreamOutput::quietLeft() const {
    if (m_stream->corked() || m_playedAt == 0)
        return 0;
    return std::max<int64_t>(0, m_playedAt + kQuietNs - m_now());
}

void StreamOutput::wait(int wakeFd, std::optional<Clock::duration> timeout) {
    if (wakeFd >= 0)
        m_stream->watch(wakeFd); // once; opened ahead of the port, it watched none yet
    if (std::exchange(m_restOwed, false))
        writeFrom(m_stream->written(), m_stream->writable());
    if (m_wantedOwed) {
        if (const int64_t left = quietLeft(); left > 0) {
            const auto until = std::chrono::nanoseconds(left);
            timeout = timeout ? std::min<Clock::duration>(*timeout, until) : until;
        } else {
            m_wantedOwed = false;
            writeFrom(m_stream->written(), m_stream->writable());
        }
    }
    m_stream->iterate(timeout);
}

std::optional<Output::Clock::duration> StreamOutput::rest() {
    if (m_stream->corked()) {
        m_stream->relax();
        return std::nullopt;
    }
    // Not before the last sound's end is written and the server has it.
    if (m_mix.silentFrom() > m_stream->written() - timing::kRequestFrames)
        return timing::kRestRecheck;
    // What stays queued is silence; the next sound writes over it.
    m_stream->setCorked(true);
    m_answers.clear();
    return timing::kRelaxAfter;
}

} // namespace morvane
