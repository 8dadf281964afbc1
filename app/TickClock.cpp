#include "TickClock.h"

#include <utility>

namespace morvane {

TickClock::TickClock(QObject *owner, std::function<void()> tick, std::function<bool()> idle)
    : QObject(owner), m_timer(new QTimer(owner)), m_tick(std::move(tick)),
      m_idle(std::move(idle)) {
    m_timer->setObjectName(QStringLiteral("tickTimer"));
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(kTickMs);
    // Only the timer's own ticks rest it, so a timer stopped from outside stays so.
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_tick();
        if (m_idle()) {
            m_timer->stop();
            m_resting = true;
        }
    });
    m_timer->start();
    m_sinceStart.start();
    m_resumeTimer.setSingleShot(true);
    m_resumeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_resumeTimer, &QTimer::timeout, this, [this] {
        m_timer->start();
        m_tick();
    });
}

void TickClock::resume() {
    if (!m_resting || m_idle())
        return;
    // The next tick comes when it would have come had the timer never rested.
    m_resting = false;
    const qint64 tickNs = qint64(kTickMs) * 1000000;
    const qint64 untilNs = tickNs - m_sinceStart.nsecsElapsed() % tickNs;
    m_resumeTimer.start(int((untilNs + 999999) / 1000000));
}

void TickClock::stop() {
    m_timer->stop();
    m_resumeTimer.stop();
}

} // namespace morvane
