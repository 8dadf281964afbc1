#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace morvane {

// The game's 60 ms clock. On the title screen, where a tick changes nothing and
// only "Iniciar" leaves it, it rests after its first tick rather than wake the
// program 16 times a second for nothing; it resumes on the beat it has kept since
// it started, so the first tick after the click comes when it would have come.
class TickClock : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 60;

    // Calls `tick` every kTickMs from now on (once the event loop runs) while
    // `idle` says false; its timer, a child of `owner`, is named "tickTimer".
    TickClock(QObject *owner, std::function<void()> tick, std::function<bool()> idle);

    // After "Iniciar": a resting clock that is no longer idle ticks again, on its beat.
    void resume();
    // For good: the clock ticks no more.
    void stop();

private:
    QTimer *m_timer;
    QTimer m_resumeTimer;
    QElapsedTimer m_sinceStart;
    std::function<void()> m_tick;
    std::function<bool()> m_idle;
    bool m_resting = false;
};

} // namespace morvane
