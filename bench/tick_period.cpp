// The tick period of the real window over a whole crossing: starts a game and
// times the 330 Running ticks of the first tank, on whatever display and sound
// output it is given (bench/run_desktop_benchmarks.sh runs it under Xvfb).

#include "MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace morvane;

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    MainWindow form;
    form.showAtStoredPlace();
    if (!QTest::qWaitForWindowActive(&form, 5000))
        std::fprintf(stderr, "the window was not activated\n");

    QElapsedTimer clock;
    std::vector<qint64> ticks; // nanoseconds, one per Running tick of tank 1
    QObject::connect(form.tickTimer, &QTimer::timeout, &app, [&] {
        const GameVars &v = form.game().vars;
        if (v.TankCount == 1 || (v.TankCount == 2 && ticks.size() == 330))
            ticks.push_back(clock.nsecsElapsed());
        if (v.TankCount == 2)
            app.quit();
    });
    clock.start();
    form.startButton->click();
    app.exec();

    // The first recorded tick is the set-up tick; the next 330 are the crossing.
    if (ticks.size() < 331) {
        std::fprintf(stderr, "only %zu ticks recorded\n", ticks.size());
        return 1;
    }
    const double seconds = double(ticks[330] - ticks[0]) / 1e9;
    qint64 worst = 0;
    for (size_t i = 1; i <= 330; ++i)
        worst = std::max(worst, ticks[i] - ticks[i - 1]);
    std::printf("330 ticks took %.3f s (expected 19.800 s, off by %+.2f%%); worst gap %.1f ms\n",
                seconds, (seconds / 19.8 - 1.0) * 100.0, double(worst) / 1e6);
    return 0;
}
