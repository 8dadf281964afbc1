// The idle baseline: a bare Qt window with no sound, the play area's size, doing
// nothing until it is closed. With --picture FILE it shows that picture (the
// start-up baseline: a window showing a 524 x 254 picture, painted once).

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

class PictureWindow : public QWidget {
public:
    explicit PictureWindow(QImage picture) : m_picture(std::move(picture)) {
        setAttribute(Qt::WA_OpaquePaintEvent, !m_picture.isNull());
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        if (m_picture.isNull())
            return QWidget::paintEvent(event);
        QPainter painter(this);
        painter.drawImage(0, 0, m_picture);
    }

private:
    QImage m_picture;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QImage picture;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--picture") == 0) {
            picture = QImage(QString::fromLocal8Bit(argv[i + 1]));
            if (picture.isNull()) {
                std::fprintf(stderr, "bare_window: cannot read %s\n", argv[i + 1]);
                return 1;
            }
            picture = picture.convertToFormat(QImage::Format_RGB32);
        }
    PictureWindow window(picture);
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(524, 254);
    window.show();
    return app.exec();
}
