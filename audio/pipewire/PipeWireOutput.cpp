#include "pipewire/PipeWireOutput.h"

#include "OwnTexts.h"
#include "pipewire/PipeWireGraph.h"
#include "Timing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace morvane {

namespace {

constexpr int64_t kKeptNs = std::chrono::nanoseconds(timing::kAnswersKept).count();
constexpr int64_t kStaleNs = std::chrono::nanoseconds(timing::kStaleAfter).count();

} // namespace

Opener pipeWireOpener(std::function<std::unique_ptr<Graph>()> connect) {
    if (!connect)
        connect = [] { return std::make_unique<PipeWireGraph>(); };
    return [connect](const Opening &opening) -> std::unique_ptr<Output> {
        std::unique_ptr<Graph> graph = connect();
        if (opening.wakeFd >= 0)
            graph->watch(opening.wakeFd);
        while (graph->state() == Graph::State::Connecting && !opening.giveUp())
            graph->iterate(timing::kConnectRecheck);
        if (graph->state() == Graph::State::Ready)
            return std::make_unique<PipeWireOutput>(std::move(graph));
        if (opening.giveUp())
            fail(ownText(QT_TRANSLATE_NOOP("Morvane", "the sound server does not answer")), ErrorCause::SoundServerSilent);
        fail(ownText(QT_TRANSLATE_NOOP("Morvane", "no PipeWire daemon with an audio sink")), ErrorCause::NoSoundOutput);
    };
}

PipeWireOutput::PipeWireOutput(std::unique_ptr<Graph> graph, std::function<int64_t()> now)
    : m_rate(graph->rate()), m_now(now ? std::move(now) : timing::nowNs),
      m_graph(std::move(graph)) {
    // The stream is inactive until the first sound: no cycle comes meanwhile.
    m_graph->onProcess([this](float *out, int frames) { process(out, frames); });
}

void PipeWireOutput::load(const SoundSet &set) {
    m_mix = Mix(set, m_rate);
}

PipeWireOutput::~PipeWireOutput() {
    m_graph.reset(); // its thread first
}

QString PipeWireOutput::name() const {
    // The sink is known once the session manager has linked the stream.
    const std::string sink = m_graph->sinkName();
    return sink.empty() ? QStringLiteral("PipeWire")
                        : QStringLiteral("PipeWire: %1").arg(QString::fromStdString(sink));
}

bool PipeWireOutput::connected() const {
    return m_graph->state() == Graph::State::Ready;
}

void PipeWireOutput::play(const std::vector<Request> &requests) {
    for (const Request &request : requests)
        m_asked[size_t(request.index)].store(request.at, std::memory_order_release);
    if (!m_graph->active())
        m_graph->setActive(true);
}

void PipeWireOutput::setAudible(bool audible) {
    m_audible.store(audible, std::memory_order_release);
}

void PipeWireOutput::wait(int wakeFd, std::optional<Clock::duration> timeout) {
    if (wakeFd >= 0)
        m_graph->watch(wakeFd); // opened ahead of the port, it had none
    m_graph->iterate(
        std::min<Clock::duration>(timeout.value_or(timing::kLongestWait), timing::kLongestWait));
}

std::optional<Output::Clock::duration> PipeWireOutput::rest() {
    if (!m_graph->active())
        return std::nullopt;
    const bool waiting = std::any_of(m_asked.begin(), m_asked.end(), [](const auto &asked) {
        return asked.load(std::memory_order_acquire) != 0;
    });
    if (waiting)
        return timing::kRestRecheck;
    // Not before the graph has taken the last sound's end, and held its quantum
    // that much longer: a sound soon after (a player firing again) then finds the
    // graph at the short cycle, as a stream that never rests does.
    const int64_t holdUntil =
        m_silentFrom.load(std::memory_order_acquire) +
        int64_t(m_rate) *
            std::chrono::duration_cast<std::chrono::milliseconds>(timing::kGraphHold).count() /
            1000;
    if (const int64_t left = holdUntil - m_produced.load(std::memory_order_acquire); left > 0)
        return std::max<Clock::duration>(timing::kRestRecheck,
                                         std::chrono::nanoseconds(left * 1'000'000'000 / m_rate));
    m_graph->setActive(false);
    m_rested.store(true, std::memory_order_release);
    return std::nullopt;
}

void PipeWireOutput::process(float *out, int frames) {
    const int64_t from = m_produced.load(std::memory_order_relaxed);
    const int64_t now = m_now();
    // The frames stood still while the stream rested: no spacing runs across that.
    if (m_rested.exchange(false, std::memory_order_acq_rel))
        m_lastStart.reset();
    // The requests first, then the gain: a sound asked for after the mute was
    // set (on the board, or by the worker) starts unheard.
    const PortRequests *board = m_board.load(std::memory_order_acquire);
    std::array<Request, kSoundCount> fresh{};
    size_t count = 0;
    for (int i = 0; i < kSoundCount; ++i) {
        int64_t at = m_asked[size_t(i)].exchange(0, std::memory_order_acq_rel);
        if (board)
            at = std::max(at, (*board->requested)[size_t(i)].load(std::memory_order_acquire));
        if (at <= m_placedAt[size_t(i)])
            continue; // none, or placed already
        m_placedAt[size_t(i)] = at;
        // Held up (a daemon that stopped cycling): too late to belong to anything.
        if (now - at <= kStaleNs)
            fresh[count++] = {i, at};
    }
    const bool audible = board ? board->audible->load(std::memory_order_acquire)
                               : m_audible.load(std::memory_order_acquire);
    if (audible != m_heard) {
        m_mix.setAudible(audible, from);
        m_heard = audible;
    }
    // Oldest first, as the game asked (six at most: an insertion).
    for (size_t k = 1; k < count; ++k)
        for (size_t j = k; j > 0 && fresh[j].at < fresh[j - 1].at; --j)
            std::swap(fresh[j], fresh[j - 1]);
    const int64_t keptUpTo =
        m_rate *
        std::chrono::duration_cast<std::chrono::milliseconds>(timing::kGraphSpacingKeptUpTo)
            .count() /
        1000;
    int64_t last = from;
    for (size_t k = 0; k < count; ++k) {
        const Request &request = fresh[k];
        // At once; or as far after the last sound as it was asked for after it,
        // where that is still to come and not much later.
        int64_t frame = from;
        if (m_lastStart && request.at - m_lastStart->at <= kKeptNs) {
            const int64_t kept =
                m_lastStart->frame +
                std::llround(double(request.at - m_lastStart->at) * m_rate / 1e9);
            if (kept >= from && kept <= from + keptUpTo)
                frame = kept;
        }
        frame = std::max(frame, last); // never out of order
        m_mix.start(request.index, frame);
        m_lastStart = Started{frame, request.at};
        last = frame;
    }
    m_mix.render(from, out, frames);
    m_mix.forget(from + frames);
    m_silentFrom.store(m_mix.silentFrom(), std::memory_order_release);
    m_produced.store(from + frames, std::memory_order_release);
}

} // namespace morvane
