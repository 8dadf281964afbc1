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
    void displayLine_data();
    void displayLine();
    void inPortuguese();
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

void TestStartupError::displayLine_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("advice"); // what the line must tell the player to do
    QTest::newRow("no Wayland plugin")
        << R"(Could not find the Qt platform plugin "wayland" in "")"
        << "install the qt6-wayland package";
    QTest::newRow("Wayland plugin that does not load")
        << R"(Could not load the Qt platform plugin "wayland" in "" even though it was found.)"
        << "install the qt6-wayland package";
    QTest::newRow("no X11 plugin")
        << R"(Could not find the Qt platform plugin "xcb" in "")" << "reinstall the libqt6gui6 package";
    QTest::newRow("a platform that does not exist")
        << R"(Could not find the Qt platform plugin "wayand" in "")"
        << "set QT_QPA_PLATFORM to wayland or xcb, or unset it";
    QTest::newRow("no compositor") << "Failed to create wl_display (No such file or directory)"
                                   << "cannot open the display: Failed to create wl_display";
}

// One line, which keeps Qt's own reason and says what to do about it.
void TestStartupError::displayLine() {
    QFETCH(QString, reason);
    QFETCH(QString, advice);
    const QString line = displayErrorLine(reason);
    QVERIFY2(line.startsWith(QLatin1String("morvane: ")), qPrintable(line));
    QVERIFY2(line.contains(advice), qPrintable(line));
    QVERIFY2(line.contains(reason), qPrintable(line));
    QVERIFY(!line.contains(QLatin1Char('\n')));
}

// Run again with LANG=pt_PT.UTF-8 (tst_startuperror_pt): the sentences come in
// Portuguese, the technical detail as it is.
void TestStartupError::inPortuguese() {
    if (!qEnvironmentVariable("LANG").startsWith(QLatin1String("pt")))
        QSKIP("run with LANG=pt_PT.UTF-8");
    const StartupProblem problem = describeStartupError(
        Error(ErrorCause::NoSoundOutput, "no usable sound device"));
    QVERIFY2(problem.summary.startsWith(QStringLiteral("Não foi possível abrir nenhuma saída de som.")),
             qPrintable(problem.summary));
    QCOMPARE(problem.detail, QStringLiteral("SoundError: no usable sound device"));
    const QString line = displayErrorLine(R"(Could not find the Qt platform plugin "wayland" in "")");
    QVERIFY2(line.contains(QStringLiteral("instale o pacote qt6-wayland")), qPrintable(line));
}

QTEST_APPLESS_MAIN(TestStartupError)
#include "tst_startuperror.moc"
