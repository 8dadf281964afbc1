// A stand-in for the game in the harness check (harness_standins.py): a window
// titled "Morvane", of the main window's size, that never draws a picture and
// never changes. Every end-to-end test that starts the game must fail against it.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Morvane"));
    window.setStyleSheet(QStringLiteral("background: #808080"));
    window.resize(542, 350);
    window.show();
    return app.exec();
}
