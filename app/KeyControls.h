#pragma once

#include <QObject>

class QAbstractButton;
class QAbstractSlider;
class QKeyEvent;
class QWidget;

namespace morvane {

// Keyboard play on a window none of whose controls takes the focus: the keys act
// on the controls as the mouse would, so nothing takes the focus and nothing
// visible changes but what the mouse would change.
//
//   Left, Right   the aim by one step of the aim bar (10), repeating while held
//   Home, End     the aim to 0 and to 500
//   Space         "DISPARAR", one shot a press, only while the button is enabled
//   F2, Ctrl+N    "Iniciar"
class KeyControls : public QObject {
    Q_OBJECT
public:
    // Watches `window`'s key presses; all four are children of the window and
    // outlive this object's use.
    KeyControls(QWidget *window, QAbstractSlider *aim, QAbstractButton *start,
                QAbstractButton *fire);

    // Acts on one key press; whether the key is one of the game's.
    bool handle(const QKeyEvent &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractSlider *m_aim;
    QAbstractButton *m_start;
    QAbstractButton *m_fire;
};

} // namespace morvane
