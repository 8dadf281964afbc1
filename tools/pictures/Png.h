#pragma once

#include <QByteArray>
#include <QImage>

namespace morvane::art {

enum class PngChannels { Rgba, Rgb };

// A PNG file of 8-bit RGBA pixels, not premultiplied (or RGB ones, for an opaque
// picture), one IDAT chunk and no ancillary chunks, so that the same picture
// always gives the same bytes. Each row gets the filter that makes its bytes
// smallest in sum, as most encoders choose.
QByteArray writePng(const QImage &image, PngChannels channels = PngChannels::Rgba);

} // namespace morvane::art
