#include "KeyControls.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QKeyEvent>
#include <QWidget>

namespace morvane {

KeyControls::KeyControls(QWidget *window, QAbstractSlider *aim, QAbstractButton *start,
                         QAbstractButton *fire)
    : QObject(window), m_aim(aim), m_start(start), m_fire(fire) {
    window->installEventFilter(this);
}

bool KeyControls::handle(const QKeyEvent &key) {
    // The keypad's arrows count as the arrows; Shift, Alt and the rest leave the
    // key to the desktop.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier && key.key() == Qt::Key_N) {
        if (!key.isAutoRepeat())
            m_start->click();
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Left:
        m_aim->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Right:
        m_aim->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_Home:
        m_aim->triggerAction(QAbstractSlider::SliderToMinimum);
        return true;
    case Qt::Key_End:
        m_aim->triggerAction(QAbstractSlider::SliderToMaximum);
        return true;
    case Qt::Key_Space:
        // A held key is one press, as a held mouse button is one click; click()
        // does nothing while the button is disabled.
        if (!key.isAutoRepeat())
            m_fire->click();
        return true;
    case Qt::Key_F2:
        if (!key.isAutoRepeat())
            m_start->click();
        return true;
    default:
        return false;
    }
}

bool KeyControls::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && handle(*static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace morvane
