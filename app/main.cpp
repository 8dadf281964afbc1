// Morvane: start-up. The program takes no command line and stores nothing.

#include "Error.h"
#include "MainWindow.h"
#include "OpenAlConfig.h"
#include "PictureSet.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Until the application object exists, Qt's own complaints about a missing display
// are collected, and a fatal one ends the program with one clear line and exit
// code 1 instead of an abort.
QString startupMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type != QtFatalMsg) {
        startupMessages += message + QLatin1Char('\n');
        return;
    }
    QString reason = startupMessages.section(QLatin1Char('\n'), 0, 0);
    if (reason.isEmpty())
        reason = message.section(QLatin1Char('\n'), 0, 0);
    std::fprintf(stderr, "morvane: cannot open the display: %s\n", qPrintable(reason));
    std::fflush(stderr);
    _exit(1);
}

bool displayNamed() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true; // the user chose a platform; let Qt judge it
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[]) {
    if (!displayNamed()) {
        std::fprintf(stderr, "morvane: no display to open (neither DISPLAY nor WAYLAND_DISPLAY "
                             "is set); Morvane needs a graphical desktop\n");
        return 1;
    }

    int qtArgc = argc > 0 ? 1 : 0; // no command line: not even Qt's own options
    morvane::sendFramesOverTheSocket();
    qInstallMessageHandler(startupMessageHandler);
    QApplication app(qtArgc, argv);
    qInstallMessageHandler(nullptr);
    QApplication::setApplicationName(QStringLiteral("Morvane"));

    std::unique_ptr<morvane::MainWindow> window;
    try {
        QApplication::setWindowIcon(morvane::loadIcon());
        morvane::applyOpenAlDefaults();
        window = std::make_unique<morvane::MainWindow>();
    } catch (const morvane::Error &error) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Morvane"),
                        QStringLiteral("%1: %2").arg(error.kind(), error.message()),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }
    window->showAtStoredPlace();
    const int code = app.exec();
    window.reset();
    return code;
}
