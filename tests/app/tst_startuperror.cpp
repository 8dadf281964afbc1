// What the start-up error box and line say for each kind of failure: a plain first
// sentence a player can act on, the technical detail after it.

#include "Error.h"
#include "StartupError.h"

#include <QTest>

#include <functional>
#include <new>

using namespace morvane;

Q_DECLARE_METATYPE(std::function<void()>)

class TestStartupError : public QObject {
    Q_OBJECT

private slots:
    void wording_data();
    void wording();
};

void TestStartupError::wording_data() {
    QTest::addColumn<std::function<void()>>("failure");
    QTest::addColumn<QString>("firstSentence");
    QTest::addColumn<QString>("detail");

    QTest::newRow("no sound output") << std::function<void()>([] {
        throw Error(ErrorCause::NoSoundOutput, "no usable sound device");
    }) << "No sound output could be opened."
                                     << "SoundError: no usable sound device";
    QTest::newRow("sound server hung") << std::function<void()>([] {
        throw Error(ErrorCause::SoundServerSilent, "no answer in 5 s");
    }) << "The sound server does not answer."
                                       << "SoundError: no answer in 5 s";
    QTest::newRow("sound output refuses to start")
        << std::function<void()>([] { throw Error(ErrorCause::SoundOutputFailed, "cannot start"); })
        << "The sound output opened but would not start."
        << "SoundError: cannot start";
    QTest::newRow("damaged picture") << std::function<void()>([] {
        throw Error(ErrorCause::DamagedPicture, "tank.bmp is cut off");
    }) << "A picture inside Morvane is damaged."
                                     << "PictureError: tank.bmp is cut off";
    QTest::newRow("damaged sound") << std::function<void()>([] {
        throw Error(ErrorCause::DamagedSound, "grito.wav has 2 channels");
    }) << "A sound inside Morvane is damaged."
                                   << "SoundError: grito.wav has 2 channels";
    QTest::newRow("out of memory") << std::function<void()>([] { throw std::bad_alloc(); })
                                   << "There is not enough memory to start Morvane."
                                   << "out of memory (std::bad_alloc)";
    QTest::newRow("anything else")
        << std::function<void()>([] { throw std::logic_error("surprise"); })
        << "Morvane could not start because of an unexpected error."
        << "surprise";
}

void TestStartupError::wording() {
    QFETCH(std::function<void()>, failure);
    QFETCH(QString, firstSentence);
    QFETCH(QString, detail);
    try {
        failure();
        QFAIL("the failure did not throw");
    } catch (const std::exception &error) {
        const StartupProblem problem = describeStartupError(error);
        QVERIFY2(problem.summary.startsWith(firstSentence + QLatin1Char(' ')) ||
                     problem.summary == firstSentence,
                 qPrintable(problem.summary));
        // Every summary says what to do as well as what failed, except the unexpected.
        if (!firstSentence.contains(QLatin1String("unexpected")))
            QVERIFY2(problem.summary.size() > firstSentence.size(), qPrintable(problem.summary));
        // The technical detail comes separately; the error's kind stays in it.
        QCOMPARE(problem.detail, detail);
        QVERIFY(!problem.summary.contains(QLatin1String("Error:")));
        const QString line = startupErrorLine(problem);
        QVERIFY(line.startsWith(QLatin1String("morvane: ") + firstSentence));
        QVERIFY(line.contains(detail));
        QVERIFY(!line.contains(QLatin1Char('\n')));
    }
}

QTEST_APPLESS_MAIN(TestStartupError)
#include "tst_startuperror.moc"
