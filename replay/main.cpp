// morvane-replay: drives the real window headless from a script on standard input,
// one command a line, and prints what the game does. See docs/architecture.md.

#include "MainWindow.h"
#include "RecordingPlayer.h"
#include "WindowControls.h"

#include <QApplication>
#include <QTest>
#include <QTextStream>

#include <cstdio>
#include <optional>

using namespace morvane;

namespace {

[[noreturn]] void usageError(int lineNo, const QString &line, const char *why) {
    // Status 2 marks a bad script line or a frame that could not be written; 1 is kept for a
    // window that never became active.
    std::fprintf(stderr, "morvane-replay: line %d: %s: \"%s\"\n", lineNo, why, qPrintable(line));
    std::exit(2);
}

std::optional<int> number(const QString &text) {
    // toInt also returns 0 on failure, so ok is what separates "0" from text that is no number.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString stateLine(const GameVars &v, const QString &sounds) {
    // Each arg call fills the lowest marker left, so the calls must keep the order of the fields
    // in the text.
    return QStringLiteral("tick GameState=%1 ShellX=%2 ShellY=%3 ShellSpeed=%4 TankX=%5 "
                          "TankY=%6 Ammo=%7 TankCount=%8 Kills=%9 ExplosionFrame=%10 sounds=%11")
        .arg(int(v.GameState))
        .arg(v.ShellX)
        .arg(v.ShellY)
        .arg(v.ShellSpeed)
        .arg(v.TankX)
        .arg(v.TankY)
        .arg(v.Ammo)
        .arg(v.TankCount)
        .arg(v.Kills)
        .arg(v.ExplosionFrame)
        .arg(sounds);
}

} // namespace

// Standard error carries only the tool's own complaint about a script line.
void quietQt(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "morvane-replay: %s\n", qPrintable(message));
        std::abort();
    }
}

int main(int argc, char *argv[]) {
    // Both this and the message handler must be set before QApplication, which picks its platform
    // plugin and may already log while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietQt);
    QApplication app(argc, argv);

    // Only observes the recorder: the factory below gives ownership away and leaves the raw
    // pointer here, so it must have run before the first take.
    RecordingPlayer *player = nullptr;
    MainWindow window([&player](const SoundSet &) {
        auto recorder = std::make_unique<RecordingPlayer>();
        player = recorder.get();
        return recorder;
    });
    const WindowControls controls(window);
    // The script decides when the timer handler runs.
    controls.tickTimer->stop();
    window.showAtHomePlace();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "morvane-replay: the window was never activated\n");
        return 1;
    }
    // Drops sounds requested while the window opened, so they don't show up in the first printed
    // line.
    player->take();

    QTextStream in(stdin);
    QTextStream out(stdout);
    int lineNo = 0;
    QString line;
    while (in.readLineInto(&line)) {
        // Blank and comment lines count too, so an error names the line as numbered in the script.
        ++lineNo;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Runs of spaces count as one separator, and the trimmed line is not empty, so there is a
        // first word.
        const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString &command = words.front();
        if (command == QLatin1String("start") && words.size() == 1) {
            QTest::mouseClick(controls.startButton, Qt::LeftButton);
            // The sounds of a start are discarded; left in the recorder, they would be printed
            // with the next fire or tick.
            player->take();
        } else if (command == QLatin1String("fire") && words.size() == 1) {
            QTest::mouseClick(controls.fireButton, Qt::LeftButton);
            out << "fire sounds=" << player->take() << Qt::endl;
        } else if (command == QLatin1String("aim") && words.size() == 2) {
            const auto position = number(words[1]);
            if (!position || *position < 0 || *position > 500)
                usageError(lineNo, line, "aim takes a position from 0 to 500");
            controls.aimBar->setValue(*position);
        } else if (command == QLatin1String("tick") && words.size() <= 2) {
            // A bare "tick" means one; "tick 0" and "tick x" are both refused below.
            const auto count = words.size() == 2 ? number(words[1]) : std::optional<int>(1);
            if (!count || *count < 1)
                usageError(lineNo, line, "tick takes a positive count");
            for (int i = 0; i < *count; ++i) {
                window.tick();
                // Taking the sounds inside the loop ties them to their own tick: "tick 3" prints
                // three lines, each with just its own requests.
                out << stateLine(window.game().vars, player->take()) << '\n';
            }
            // usageError leaves through std::exit, which does not destroy the local stream, so
            // lines still buffered here would be lost if a later command failed.
            out.flush();
        } else if (command == QLatin1String("frame") && words.size() == 2) {
            // The path is a single word, so one with spaces in it ends up as a malformed command.
            if (!controls.playArea->grab().toImage().save(words[1], "PNG"))
                usageError(lineNo, line, "cannot write the frame");
        } else {
            usageError(lineNo, line, "unknown or malformed command");
        }
    }
    return 0;
}
