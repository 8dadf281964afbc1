#pragma once

#include <QWidget>

namespace morvane {

// What a screen reader should say of its own accord while the game runs (the
// counts as they change, the aim as the keys move it). Qt 6.4's accessibility
// bridge sends the object instead of the new text with a name or description
// change, which Orca cannot speak; a notification that shows is spoken from its
// name. So the announcer is a notification of no size that the screen reader is
// told shows anew with each text: nothing on the screen changes.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget *parent);

    void say(const QString &text);
};

} // namespace morvane
