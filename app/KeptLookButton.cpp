/*
 * Paints a push button from kept pictures, one for each combination of state, features, text and
 * background met so far. Where pictures can serve, a paint first drops them if the size or pixel
 * ratio changed, then looks for a match and has the style draw a new one only when there is none.
 * Changes of style, palette, font or language empty the list too, since a look is not told apart
 * by them.
 */
#include "KeptLookButton.h"

#include <QEvent>
#include <QPainter>

namespace morvane {

KeptLookButton::KeptLookButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

// Whether what lies under the button is one colour: the nearest parent that
// paints its background fills it with a solid brush.
bool KeptLookButton::underPlainColour(QColor &colour) const {
    // A parent that neither fills its background nor is a window lets its own parent show through,
    // so the search goes on upwards.
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (!w->autoFillBackground() && !w->isWindow())
            continue;
        const QBrush &brush = w->palette().brush(w->backgroundRole());
        if (brush.style() != Qt::SolidPattern || !brush.isOpaque())
            return false;
        colour = brush.color();
        return true;
    }
    return false;
}

void KeptLookButton::paintEvent(QPaintEvent *event) {
    const qreal dpr = devicePixelRatioF();
    // A ratio of 1.5 becomes 1 here and so fails the comparison below.
    const int ratio = int(dpr);
    QColor background;
    if (ratio != dpr || !underPlainColour(background))
        return QPushButton::paintEvent(event);
    if (m_lookSize != size() || m_lookRatio != ratio) {
        m_looks.clear();
        m_lookSize = size();
        m_lookRatio = ratio;
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    auto look = m_looks.begin();
    while (look != m_looks.end() &&
           (look->state != option.state || look->features != option.features ||
            look->text != option.text || look->background != background.rgba()))
        ++look;
    if (look == m_looks.end()) {
        // At ratio 2 a button of 76 by 25 gets 152 by 50 pixels.
        QPixmap picture(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(background);
        {
            // The painter set up as a painter on the button itself is.
            QPainter painter(&picture);
            painter.setFont(font());
            painter.setPen(palette().color(foregroundRole()));
            painter.setBrush(palette().brush(backgroundRole()));
            painter.setLayoutDirection(layoutDirection());
            style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
        }
        // Inserting may move the vector's storage, so the iterator is set anew.
        look = m_looks.insert(m_looks.end(), {option.state, option.features, option.text,
                                              background.rgba(), picture});
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, look->picture);
}

void KeptLookButton::changeEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::LanguageChange:
        m_looks.clear();
        break;
    default:
        break;
    }
    QPushButton::changeEvent(event);
}

} // namespace morvane
