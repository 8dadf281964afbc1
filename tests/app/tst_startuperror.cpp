// What the start-up error box and line say for each kind of failure: a plain first
// sentence a player can act on, the technical detail after it. And the last resorts
// where the box cannot come: an exception on a thread not ours, a thread of Qt's
// that cannot start.

#include "CoreQt.h"
#include "Ending.h"
#include "Error.h"
#include "ForkedChild.h"
#include "SoundSet.h"
#include "StartupError.h"

#include <QDBusConnection>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <functional>
#include <latch>
#include <new>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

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
    void lastResortsInPortuguese_data();
    void lastResortsInPortuguese();
    void uncaughtOnAnotherThread_data();
    void uncaughtOnAnotherThread();
    void crashWhileMemoryShort_data();
    void crashWhileMemoryShort();
    void ownLineStartsALine_data();
    void ownLineStartsALine();
    void qtThreadThatCannotStart_data();
    void qtThreadThatCannotStart();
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
    QTest::newRow("the sound output short of memory") << std::function<void()>([] {
        throw Error(ErrorCause::OutOfMemory, "not enough memory to open the sound output");
    }) << "There is not enough memory to start Morvane."
                                                      << "MemoryError: not enough memory to "
                                                         "open the sound output";
    QTest::newRow("no thread to be had") << std::function<void()>([] {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }) << "There is not enough memory to start Morvane."
                                         << "out of memory (Resource temporarily unavailable)";
    QTest::newRow("another system error") << std::function<void()>([] {
        throw std::system_error(std::make_error_code(std::errc::permission_denied));
    }) << "Morvane could not start because of an unexpected error."
                                          << "Permission denied";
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

// The language the locale asks for, as tst_startuperror_pt_BR and _pt_PT run it:
// "pt_BR", "pt_PT", or empty (English).
QString portuguese() {
    const QString lang = qEnvironmentVariable("LANG");
    for (const char *language : {"pt_BR", "pt_PT"})
        if (lang.startsWith(QLatin1String(language)))
            return QLatin1String(language);
    return {};
}

// Every line in the language of the locale, the technical one too; where the two
// write differently (the display, a sound server that runs), each as it writes.
void TestStartupError::inPortuguese() {
    const QString language = portuguese();
    if (language.isEmpty())
        QSKIP("run with LANG=pt_BR.UTF-8 or pt_PT.UTF-8");
    const bool brazil = language == QLatin1String("pt_BR");
    const StartupProblem noOutput =
        describeStartupError(Error(ErrorCause::NoSoundOutput, "no usable sound device"));
    QCOMPARE(noOutput.summary,
             brazil ? QStringLiteral("Não foi possível abrir nenhuma saída de som. Verifique se há "
                                     "um dispositivo de som conectado e se o servidor de som está "
                                     "em execução, e depois inicie o Morvane novamente.")
                    : QStringLiteral("Não foi possível abrir nenhuma saída de som. Verifique se há "
                                     "um dispositivo de som ligado e se o servidor de som está a "
                                     "correr, e depois inicie o Morvane de novo."));
    QCOMPARE(noOutput.detail, QStringLiteral("Erro de som: no usable sound device"));
    // The technical line as the loaders write it.
    try {
        decodeSound(bytesOf(QByteArray("nonsense")), kSoundTable[0]);
        QFAIL("nonsense decoded as a sound");
    } catch (const Error &error) {
        QCOMPARE(describeStartupError(error).detail,
                 brazil ? QStringLiteral("Erro de som: Som \"Tiro1\" (tiro1.wav): não é um arquivo "
                                         "de som legível (não começa como um arquivo RIFF WAVE)")
                        : QStringLiteral("Erro de som: Som \"Tiro1\" (tiro1.wav): não é um "
                                         "ficheiro de som legível (não começa como um ficheiro "
                                         "RIFF WAVE)"));
    }
    const StartupProblem memory = describeStartupError(std::bad_alloc());
    QVERIFY2(memory.summary.startsWith(QStringLiteral("Não há memória suficiente para iniciar o "
                                                      "Morvane.")),
             qPrintable(memory.summary));
    QCOMPARE(memory.detail, QStringLiteral("memória esgotada (std::bad_alloc)"));
    QCOMPARE(describeStartupError(Error(ErrorCause::DamagedPicture, "cut off")).detail,
             QStringLiteral("Erro de imagem: cut off"));
    QCOMPARE(unknownErrorText(), QStringLiteral("erro desconhecido"));
    QCOMPARE(lostDisplayLine(), brazil ? QStringLiteral("morvane: a conexão com a tela foi perdida")
                                       : QStringLiteral("morvane: perdeu-se a ligação ao ecrã"));
    const QString line = displayErrorLine(R"(Could not find the Qt platform plugin "wayland" in "")");
    QVERIFY2(line.contains(QStringLiteral("instale o pacote qt6-wayland")), qPrintable(line));
    QVERIFY2(displayErrorLine(QStringLiteral("Failed"))
                 .startsWith(brazil ? QStringLiteral("morvane: não é possível abrir a tela: ")
                                    : QStringLiteral("morvane: não é possível abrir o ecrã: ")),
             qPrintable(displayErrorLine(QStringLiteral("Failed"))));
}

// The lines written where nothing can be allocated, translated ahead.
void TestStartupError::lastResortsInPortuguese_data() {
    QTest::addColumn<bool>("memory"); // endShortOfMemory, else an uncaught exception
    QTest::addColumn<QByteArray>("pt_BR");
    QTest::addColumn<QByteArray>("pt_PT");
    QTest::newRow("memory short")
        << true
        << QByteArray("morvane: Não há memória suficiente para iniciar o Morvane. Feche outros "
                      "programas e depois inicie o Morvane novamente. (std::bad_alloc)\n")
        << QByteArray("morvane: Não há memória suficiente para iniciar o Morvane. Feche outros "
                      "programas e depois inicie o Morvane de novo. (std::bad_alloc)\n");
    const QByteArray stopped("morvane: O Morvane parou por causa de um erro inesperado. (erro "
                             "desconhecido)\n");
    QTest::newRow("not an exception") << false << stopped << stopped;
}

void TestStartupError::lastResortsInPortuguese() {
    const QString language = portuguese();
    if (language.isEmpty())
        QSKIP("run with LANG=pt_BR.UTF-8 or pt_PT.UTF-8");
    QFETCH(bool, memory);
    QFETCH(QByteArray, pt_BR);
    QFETCH(QByteArray, pt_PT);
    std::string written;
    const int code = inChildKeepingStderr(written, [&] {
        translateLastResorts();
        endUncaughtExceptionsCleanly();
        if (memory)
            endShortOfMemory("std::bad_alloc");
        std::thread([] { throw 1; }).join();
        return 0;
    });
    QCOMPARE(code, 1);
    QCOMPARE(QByteArray::fromStdString(written),
             language == QLatin1String("pt_BR") ? pt_BR : pt_PT);
}

// An exception that escapes a thread that is not ours (as std::bad_alloc escaped
// Qt's D-Bus thread) ends the program with exit code 1 and one line, not an abort.
void TestStartupError::uncaughtOnAnotherThread_data() {
    QTest::addColumn<std::function<void()>>("failure");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("bad_alloc") << std::function<void()>([] { throw std::bad_alloc(); })
                               << QByteArray("morvane: There is not enough memory to start "
                                             "Morvane. Close other programs, then start Morvane "
                                             "again. (std::bad_alloc)\n");
    QTest::newRow("something else")
        << std::function<void()>([] { throw std::logic_error("surprise"); })
        << QByteArray("morvane: Morvane stopped because of an unexpected error. (surprise)\n");
    // A long message is cut, and its line still ends.
    QTest::newRow("a long message")
        << std::function<void()>([] { throw std::logic_error(std::string(600, 'x')); })
        << QByteArray("morvane: Morvane stopped because of an unexpected error. (" +
                      QByteArray(600, 'x'))
                   .left(510) +
               '\n';
}

void TestStartupError::uncaughtOnAnotherThread() {
    QFETCH(std::function<void()>, failure);
    QFETCH(QByteArray, line);
    std::string written;
    const int code = inChildKeepingStderr(written, [&] {
        endUncaughtExceptionsCleanly();
        std::thread(failure).join();
        return 0;
    });
    QCOMPARE(code, 1); // -1: the child ended by a signal
    QCOMPARE(QByteArray::fromStdString(written), line);
}

// A library that crashes at start-up because memory ran short (OpenAL Soft did,
// under a few hundred MB of address space) or ends itself so (glib aborts,
// libpulse raises SIGQUIT) ends the program with the memory line and exit code 1,
// also when it fails on several threads at once (fontconfig did); with memory to
// spare a crash stays a crash.
void TestStartupError::crashWhileMemoryShort_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("threads"); // raising it at once; 0: the main thread alone
    QTest::addColumn<bool>("memoryShortNow");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("line");
    const QByteArray memory("morvane: There is not enough memory to start Morvane. Close other "
                            "programs, then start Morvane again. (a library failed while memory "
                            "was short)\n");
    QTest::newRow("memory short") << SIGSEGV << 0 << true << false << 1 << memory;
    QTest::newRow("memory to spare") << SIGSEGV << 0 << false << false << -1 << QByteArray();
    QTest::newRow("after start-up") << SIGSEGV << 0 << true << true << -1 << QByteArray();
    QTest::newRow("glib's abort") << SIGABRT << 0 << true << false << 1 << memory;
    QTest::newRow("libpulse's SIGQUIT") << SIGQUIT << 0 << true << false << 1 << memory;
    QTest::newRow("on eight threads at once") << SIGSEGV << 8 << true << false << 1 << memory;
    QTest::newRow("on eight threads, memory to spare")
        << SIGSEGV << 8 << false << false << -1 << QByteArray();
}

void TestStartupError::crashWhileMemoryShort() {
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer keeps the crash signals for its own reports");
#endif
    QFETCH(int, signal);
    QFETCH(int, threads);
    QFETCH(bool, memoryShortNow);
    QFETCH(bool, stopped);
    QFETCH(int, code);
    QFETCH(QByteArray, line);
    std::string written;
    const int outcome = inChildKeepingStderr(written, [&] {
        std::signal(SIGQUIT, SIG_DFL);
        endCrashesShortOfMemoryCleanly();
        if (stopped)
            stopEndingCrashesCleanly();
        // The threads are made first, while they can be, and crash together.
        std::latch go(threads + 1);
        std::vector<std::thread> crashing;
        for (int i = 0; i < threads; ++i)
            crashing.emplace_back([&] {
                go.arrive_and_wait();
                raise(signal);
            });
        if (memoryShortNow)
            limitAddressSpace(1 << 20);
        if (threads == 0)
            raise(signal);
        go.arrive_and_wait();
        for (std::thread &thread : crashing)
            thread.join();
        return 0;
    });
    QCOMPARE(outcome, code); // -1: the child ended by its signal
    QCOMPARE(QByteArray::fromStdString(written), line);
}

// Fontconfig writes a line of standard error in pieces. A line of ours written
// while another thread is part way through one starts a line of its own, and the
// other's line comes out whole.
void TestStartupError::ownLineStartsALine_data() {
    QTest::addColumn<bool>("lastResort"); // endShortOfMemory, else the start-up line
    QTest::addColumn<QByteArray>("written");
    const QByteArray memory("morvane: There is not enough memory to start Morvane. Close other "
                            "programs, then start Morvane again. ");
    const QByteArray theirs("Fontconfig error: \"/etc/fonts/conf.d/10-scale.conf\", line 2: out "
                            "of memory\n");
    QTest::newRow("the start-up line")
        << false << memory + "(out of memory (std::bad_alloc))\n" + theirs;
    // The program ends at once, before the other line has ended.
    QTest::newRow("the last resort") << true << memory + "(std::bad_alloc)\n";
}

void TestStartupError::ownLineStartsALine() {
    QFETCH(bool, lastResort);
    QFETCH(QByteArray, written);
    std::string out;
    const int code = inChildKeepingStderr(out, [&] {
        keepStderrLinesWhole();
        std::fputs("Fontconfig error: \"/etc/fonts/conf.d/10-scale.conf\", line 2: ", stderr);
        if (lastResort)
            endShortOfMemory("std::bad_alloc");
        writeStartupErrorLine(describeStartupError(std::bad_alloc()));
        std::fputs("out of memory\n", stderr);
        return 0;
    });
    QCOMPARE(code, lastResort ? 1 : 0);
    QCOMPARE(QByteArray::fromStdString(out), written);
}

// Qt only warns when a thread of its own cannot start, then waits for it for ever
// if it is its D-Bus connection's (or its display reader's), and loses the work
// given to one of its thread pool's (which its painting then waits for); a thread
// of its own that someone else started, that one can tell. The game knows the
// warning by its wording and the thread by who asked for it, so both are checked
// on Qt as installed: in a child that can map no stack for a thread.
void TestStartupError::qtThreadThatCannotStart_data() {
    QTest::addColumn<QString>("starter");
    QTest::addColumn<bool>("fatal");
    QTest::newRow("Qt's D-Bus connection") << "dbus" << true;
    QTest::newRow("Qt's thread pool") << "pool" << true;
    QTest::newRow("a thread started by its owner") << "thread" << false;
}

void TestStartupError::qtThreadThatCannotStart() {
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer's allocator ends the program when an address-space limit refuses it");
#endif
    QFETCH(QString, starter);
    QFETCH(bool, fatal);
    enum Outcome { Fatal = 10, NotFatal, Started };
    const int outcome = inChild([starter] {
        // Right from the warning: Qt would wait for the D-Bus thread after it.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            if (message.startsWith(QLatin1String("QThread::start")))
                _exit(isFatalThreadFailure(message) ? Fatal : NotFatal);
        });
        // Stacks larger than any the C library keeps for reuse.
        pthread_attr_t larger;
        pthread_attr_init(&larger);
        pthread_attr_setstacksize(&larger, 16 << 20);
        pthread_setattr_default_np(&larger);
        QThread thread;
        QThreadPool pool;
        limitAddressSpace(1 << 20);
        if (starter == QLatin1String("dbus"))
            QDBusConnection::sessionBus();
        else if (starter == QLatin1String("pool"))
            pool.start([] {});
        else
            thread.start();
        _exit(Started); // before the thread's object would complain of running
        return 0;
    });
    QCOMPARE(outcome, fatal ? int(Fatal) : int(NotFatal)); // -1: the child ended by a signal
    QVERIFY(!isFatalThreadFailure(QStringLiteral("QThread::start: Thread termination error")));
}

QTEST_APPLESS_MAIN(TestStartupError)
#include "tst_startuperror.moc"
