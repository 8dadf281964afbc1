#include "Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <stdexcept>

namespace morvane::art {

namespace {

constexpr int kWidth = 524;
constexpr int kHeight = 254;
const char *const kBoldFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// Text as outlines from the font file itself, so that neither the font
// configuration nor the platform's glyph rendering can change the picture.
QPainterPath textPath(const QString &text, const QString &fontFile, double pixelSize)
{
    QRawFont font(fontFile, pixelSize, QFont::PreferNoHinting);
    if (!font.isValid())
        throw std::runtime_error("cannot load the font " + fontFile.toStdString());
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QPainterPath path;
    QPointF pen(0, 0);
    for (int i = 0; i < glyphs.size(); ++i) {
        path.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
        pen += advances[i];
    }
    return path;
}

} // namespace

QImage makeTitle(const IndexedImage &tank)
{
    Q_UNUSED(tank);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, 150);
    sky.setColorAt(0, QColor(40, 40, 80));
    sky.setColorAt(1, QColor(220, 140, 80));
    p.fillRect(QRect(220, 0, kWidth - 220, 150), sky);
    p.fillRect(QRect(220, 150, kWidth - 220, kHeight - 150), QColor(120, 100, 50));
    QPainterPath name = textPath("Morvane", kBoldFont, 44);
    p.fillPath(name.translated(20, 80), QColor(20, 60, 80));
    return image;
}

} // namespace morvane::art
