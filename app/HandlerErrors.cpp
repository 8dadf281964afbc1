#include "HandlerErrors.h"

#include "StartupError.h"

#include <exception>

namespace morvane {

void HandlerErrors::run(Handler handler, const std::function<void()> &body) {
    if (handler == Handler::Tick && m_boxOpen)
        return;
    try {
        body();
        if (handler == Handler::Tick)
            m_lastTickError.clear();
    } catch (const std::exception &error) {
        report(handler, QString::fromUtf8(error.what()));
    } catch (...) {
        report(handler, unknownErrorText());
    }
}

void HandlerErrors::report(Handler handler, const QString &message) {
    if (handler == Handler::Tick) {
        if (message == m_lastTickError)
            return;
        m_lastTickError = message;
    }
    m_boxOpen = true;
    m_showBox(message);
    m_boxOpen = false;
}

} // namespace morvane
