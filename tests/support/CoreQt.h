#pragma once

// The core's plain types as the Qt tests compare and print them.

#include "Embedded.h"
#include "Error.h"
#include "QtSurface.h"

#include <QByteArray>
#include <QString>
#include <span>
#include <vector>

namespace morvane {

inline QByteArray qBytes(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}
inline Bytes bytesOf(const QByteArray &bytes) {
    return Bytes(reinterpret_cast<const std::uint8_t *>(bytes.constData()), size_t(bytes.size()));
}
// A copy of the embedded file at `path` under assets/; empty when there is none.
inline QByteArray embeddedBytes(const char *path) {
    return qBytes(embeddedFile(path));
}
inline QString messageOf(const Error &error) {
    return QString::fromUtf8(error.what());
}
inline QString kindOf(const Error &error) {
    return QString::fromLatin1(error.kind());
}

} // namespace morvane
