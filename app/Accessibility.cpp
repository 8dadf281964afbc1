#include "Accessibility.h"

#include "GameVars.h"
#include "Hud.h"
#include "OwnTexts.h"

#include <QAccessibleWidget>

#include <utility>
#include <vector>

namespace morvane {

namespace {

// Class names and their roles, on the GUI thread only.
std::vector<std::pair<const char *, QAccessible::Role>> &roles() {
    static std::vector<std::pair<const char *, QAccessible::Role>> table;
    return table;
}

QAccessibleInterface *byRole(const QString &className, QObject *object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    for (const auto &[name, role] : roles())
        if (className == QLatin1String(name))
            return new QAccessibleWidget(static_cast<QWidget *>(object), role);
    return nullptr;
}

} // namespace

void giveAccessibleRole(const QMetaObject &type, QAccessible::Role role) {
    auto &table = roles();
    if (table.empty())
        QAccessible::installFactory(byRole);
    for (auto &[name, given] : table)
        if (qstrcmp(name, type.className()) == 0) {
            given = role;
            return;
        }
    table.emplace_back(type.className(), role);
}

Announcer::Announcer(QWidget *parent) : QWidget(parent) {
    giveAccessibleRole(staticMetaObject, QAccessible::Notification);
    setObjectName(QStringLiteral("announcer"));
    setGeometry(0, 0, 0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void Announcer::say(const QString &text) {
    setAccessibleName(text);
    if (isHidden()) {
        show();
        return;
    }
    // What hiding and showing it again would tell the screen reader, without doing
    // it: a child shown in a window the mouse has been in makes Qt ask the X server
    // where the pointer is, a round trip for every count that changes.
    QAccessibleEvent hidden(this, QAccessible::ObjectHide);
    QAccessible::updateAccessibility(&hidden);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void CountsDescription::update(const GameVars &vars) {
    if (vars.GameState == GamePhase::Idle)
        return; // the title picture shows no counts
    // Most ticks change no count: that is known without making the texts.
    const std::array<int32_t, 3> counts = hudCounts(vars);
    if (counts == m_counts)
        return;
    m_counts = counts;
    // The same digits as the head-up line shows; a count may change and its text not.
    const std::array<std::string, 3> made = hudTexts(vars);
    const std::array<QString, 3> texts = {QString::fromStdString(made[0]),
                                          QString::fromStdString(made[1]),
                                          QString::fromStdString(made[2])};
    if (texts == m_texts)
        return;
    m_texts = texts;
    // Made once: a text to translate is looked up by its whole wording.
    static const QString said =
        ownText(QT_TRANSLATE_NOOP("Morvane", "Shells %1, tanks %2, destroyed %3"));
    const QString described = said.arg(texts[0], texts[1], texts[2]);
    m_playArea->setAccessibleDescription(described);
    m_announcer->say(described);
}

} // namespace morvane
