#pragma once

#include "Error.h"

#include <QString>
#include <functional>
#include <optional>

namespace morvane {

// Runs the window's handlers and shows in an error box what went wrong in one:
// what it threw, then what the sound port met since (the port never throws into
// the game, so a refused sound costs no hit). Qt itself is built without
// exceptions, so they are caught here, at the handler, rather than let through
// Qt's event dispatch. Handlers that come while a box is open (the tick timer's)
// are held, so boxes never stack.
class HandlerErrors {
public:
    using ShowBox = std::function<void(const QString &message)>;
    using TakeSoundError = std::function<std::optional<Error>()>;

    HandlerErrors(ShowBox showBox, TakeSoundError takeSoundError)
        : m_showBox(std::move(showBox)), m_takeSoundError(std::move(takeSoundError)) {}

    void run(const std::function<void()> &handler);
    bool boxOpen() const { return m_boxOpen; }

private:
    void show(const QString &message);

    ShowBox m_showBox;
    TakeSoundError m_takeSoundError;
    bool m_boxOpen = false;
};

} // namespace morvane
