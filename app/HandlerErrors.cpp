#include "HandlerErrors.h"

#include <exception>

namespace morvane {

void HandlerErrors::run(const std::function<void()> &handler) {
    if (m_boxOpen)
        return;
    try {
        handler();
    } catch (const std::exception &error) {
        show(QString::fromUtf8(error.what()));
    } catch (...) {
        show(QStringLiteral("unknown error"));
    }
    if (const std::optional<Error> error = m_takeSoundError())
        show(error->message());
}

void HandlerErrors::show(const QString &message) {
    m_boxOpen = true;
    m_showBox(message);
    m_boxOpen = false;
}

} // namespace morvane
