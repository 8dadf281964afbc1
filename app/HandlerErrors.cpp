/*
 * Runs one handler at a time and turns what it throws into a box.
 */
#include "HandlerErrors.h"

#include "StartupError.h"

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
        show(unknownErrorText());
    }
    // Asked after a throw too, so one handler may bring two boxes, one after the other.
    if (const std::optional<Error> error = m_takeSoundError())
        show(QString::fromStdString(error->message()));
}

void HandlerErrors::show(const QString &message) {
    m_boxOpen = true;
    m_showBox(message);
    m_boxOpen = false;
}

} // namespace morvane
