#pragma once

#include <QByteArray>
#include <QImage>

namespace morvane::art {

// A PNG file of 8-bit RGBA pixels, not premultiplied, with no ancillary chunks,
// so that the same picture always gives the same bytes. Each row gets the
// filter that makes its bytes smallest in sum, as most encoders choose.
QByteArray writePng(const QImage &image);

} // namespace morvane::art
