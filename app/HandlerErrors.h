#pragma once

#include <QString>
#include <functional>

namespace morvane {

// Runs the window's handlers and reports what they throw in an error box, the
// game going on afterwards. Qt itself is built without exceptions, so they are
// caught here, at the handler, rather than let through Qt's event dispatch.
//
// Ticks are held while a box is open, so a fault can never open a stack of
// boxes. A tick that fails again with the very error the player just dismissed
// opens no new box until a tick has run cleanly: a fault that repeats every tick
// is shown once, not every 60 ms.
class HandlerErrors {
public:
    enum class Handler { Start, Fire, Tick };
    using ShowBox = std::function<void(const QString &message)>;

    explicit HandlerErrors(ShowBox showBox) : m_showBox(std::move(showBox)) {}

    void run(Handler handler, const std::function<void()> &body);
    bool boxOpen() const { return m_boxOpen; }

private:
    void report(Handler handler, const QString &message);

    ShowBox m_showBox;
    bool m_boxOpen = false;
    QString m_lastTickError;
};

} // namespace morvane
