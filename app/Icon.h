#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

namespace morvane {

// The program's icon (the embedded icon.ico), one picture a size; throws Error (a damaged
// picture) when it holds none. On any thread.
QList<QImage> decodeIcon();
// The icon made of those pictures; on the GUI thread only (it holds pixmaps).
QIcon iconOf(const QList<QImage> &pictures);

} // namespace morvane
