/*
 * Gives the announcer widget the Notification role through an accessibility factory, and speaks
 * each text by naming the widget and then showing it afresh.
 */
#include "Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace morvane {

namespace {

QAccessibleInterface *notificationRole(const QString &className, QObject *object) {
    if (className == QLatin1String(Announcer::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    // Null leaves the object to the other installed factories.
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent) : QWidget(parent) {
    // The static's initialiser runs once, so further announcers do not install the factory again.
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
    // Showing it is what is announced; hidden again at once, ready for the next.
    hide();
    // On a widget still visible this would do nothing, hence the hide() before it.
    show();
}

} // namespace morvane
