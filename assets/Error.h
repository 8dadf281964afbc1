#pragma once

#include <QString>
#include <stdexcept>

namespace morvane {

// An error from the platform side of the game (pictures, sounds, sound output).
// Its kind names the component that failed; the start-up error box shows both.
class Error : public std::runtime_error {
public:
    Error(QString kind, const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(std::move(kind)) {}
    const QString &kind() const { return m_kind; }
    QString message() const { return QString::fromStdString(what()); }

private:
    QString m_kind;
};

} // namespace morvane
