// Ahead: a job's result or error reaches its taker, from the job's own thread; a
// bounded take gives up in time and tells the job; cancelling ends a job that
// waits for it.

#include "Ahead.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <thread>

using namespace morvane;
using namespace std::chrono_literals;

namespace {

// Waits for `done`, at most 10 s; whether it came.
template <class Done> bool waitFor(Done done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A job that runs until told to stop, and says that it saw the stop.
struct UntilStopped {
    std::atomic<bool> *started;
    std::atomic<bool> *stopped;
    int operator()(std::stop_token stop) const {
        started->store(true);
        while (!stop.stop_requested())
            std::this_thread::sleep_for(1ms);
        stopped->store(true);
        return 0;
    }
};

} // namespace

class TestAhead : public QObject {
    Q_OBJECT

private slots:
    void resultFromItsOwnThread() {
        const auto caller = std::this_thread::get_id();
        Ahead job([] { return std::this_thread::get_id(); });
        QVERIFY(job.started());
        QVERIFY(job.take() != caller);
        QVERIFY(!job.started()); // taken
    }

    // A job that returns nothing is over once taken.
    void jobOfNothingDoneWhenTaken() {
        std::atomic<bool> done{false};
        Ahead job([&done] {
            std::this_thread::sleep_for(20ms);
            done.store(true);
        });
        job.take();
        QVERIFY(done.load());
    }

    void errorReachesTheTaker_data() {
        QTest::addColumn<bool>("bounded");
        QTest::newRow("take") << false;
        QTest::newRow("bounded take") << true;
    }
    void errorReachesTheTaker() {
        QFETCH(bool, bounded);
        Ahead job([]() -> int { throw std::runtime_error("no picture"); });
        try {
            if (bounded)
                job.take(10s);
            else
                job.take();
            QFAIL("the job's error was not thrown");
        } catch (const std::runtime_error &error) {
            QCOMPARE(QByteArray(error.what()), QByteArray("no picture"));
        }
    }

    void boundedTakeOfAReadyJob() {
        Ahead job([] { return 42; });
        const std::optional<int> result = job.take(10s);
        QVERIFY(result);
        QCOMPARE(*result, 42);
    }

    // A job that outlasts its bound is told to stop, and the take returns in time.
    void boundedTakeGivesUp() {
        std::atomic<bool> started{false}, stopped{false};
        Ahead job(UntilStopped{&started, &stopped});
        QVERIFY(waitFor([&] { return started.load(); }));
        const auto before = std::chrono::steady_clock::now();
        QVERIFY(!job.take(50ms));
        QVERIFY(std::chrono::steady_clock::now() - before < 5s);
        QVERIFY(!job.started());
        QVERIFY(waitFor([&] { return stopped.load(); }));
    }

    // A job that is never taken is told to stop and waited for, by cancel() and
    // when its Ahead goes.
    void cancelledUntaken_data() {
        QTest::addColumn<bool>("byCancel");
        QTest::newRow("cancel") << true;
        QTest::newRow("destroyed") << false;
    }
    void cancelledUntaken() {
        QFETCH(bool, byCancel);
        std::atomic<bool> started{false}, stopped{false};
        {
            Ahead job(UntilStopped{&started, &stopped});
            QVERIFY(waitFor([&] { return started.load(); }));
            if (byCancel) {
                job.cancel();
                QVERIFY(stopped.load());
                QVERIFY(!job.started());
            }
        }
        QVERIFY(stopped.load());
    }

    // Moved, as an optional holding it is swapped, it still hands over its result.
    void movedStillTakes() {
        std::optional<Ahead<int (*)()>> held;
        held.emplace([] { return 7; });
        std::optional<Ahead<int (*)()>> taken;
        taken.swap(held);
        QVERIFY(!held);
        QCOMPARE(taken->take(), 7);
    }
};

QTEST_GUILESS_MAIN(TestAhead)
#include "tst_ahead.moc"
