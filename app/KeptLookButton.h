#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <vector>

namespace morvane {

// A push button that draws each of its looks once and shows it again from a
// picture of its own. The style draws a button afresh on every press and release,
// much of what a shot costs; Qt's pixmap cache, which would keep those pictures,
// is off (its ageing timer wakes an idle game). A look is kept with the background
// it lies on, so only over a plain colour at a whole device pixel ratio; elsewhere
// the style draws as usual.
class KeptLookButton : public QPushButton {
    Q_OBJECT
public:
    KeptLookButton(const QString &text, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Look {
        QStyle::State state;
        QStyleOptionButton::ButtonFeatures features; // flat, default
        QString text;
        QRgb background;
        QPixmap picture;
    };
    bool underPlainColour(QColor &colour) const;

    // A handful: enabled or not, pressed, pointed at, in the active window; all of
    // this size and device pixel ratio.
    std::vector<Look> m_looks;
    QSize m_lookSize;
    int m_lookRatio = 0;
};

} // namespace morvane
