// The naive program the real-loop figures measure Morvane's drawing against: a Qt
// window that fills all 524 x 254 pixels of a picture and repaints all of them on
// the same 60 ms precise timer, through Qt's default path to the screen (on X,
// shared memory when the server offers it). No sound.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class NaiveWindow : public QWidget {
public:
    NaiveWindow() : m_frame(524, 254, QImage::Format_RGB32) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_frame.fill(Qt::black);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(60);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // A different picture every tick, so no layer can skip the work.
            m_frame.fill(qRgb(m_step & 0xff, (m_step * 7) & 0xff, 40));
            ++m_step;
            repaint();
        });
        m_timer.start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.drawImage(0, 0, m_frame);
    }

private:
    QImage m_frame;
    QTimer m_timer;
    int m_step = 0;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    NaiveWindow window;
    window.setWindowTitle(QStringLiteral("naive"));
    window.resize(524, 254);
    window.show();
    return app.exec();
}
