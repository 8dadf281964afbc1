#pragma once

#include <QAccessible>
#include <QWidget>

#include <array>
#include <cstdint>

struct QMetaObject;

namespace morvane {

// What assistive technology is told of the window.

// Gives every widget of class `type` the role `role`: to assistive technology a
// plain widget is a "client" area, which says nothing of what it shows. One
// factory, installed with the first role, answers for all of them.
void giveAccessibleRole(const QMetaObject &type, QAccessible::Role role);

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

struct GameVars;

// The head-up counts as a screen reader has them: in the play area's
// description, and said by the announcer as they change.
class CountsDescription {
public:
    CountsDescription(QWidget *playArea, Announcer *announcer)
        : m_playArea(playArea), m_announcer(announcer) {}

    // After each tick: describes the counts anew when a text of them changed.
    void update(const GameVars &vars);

private:
    QWidget *m_playArea;
    Announcer *m_announcer;
    std::array<QString, 3> m_texts;                 // the head-up texts last described
    std::array<int32_t, 3> m_counts{-1, -1, -1};     // and their counts
};

} // namespace morvane
