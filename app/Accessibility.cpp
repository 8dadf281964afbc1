#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace morvane {

namespace {

QAccessibleInterface *notificationRole(const QString &className, QObject *object) {
    if (className == QLatin1String(Announcer::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent) : QWidget(parent) {
    static const bool roleInstalled = (QAccessible::installFactory(notificationRole), true);
    Q_UNUSED(roleInstalled);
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

} // namespace morvane
