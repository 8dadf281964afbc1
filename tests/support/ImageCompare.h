#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

namespace morvane {

// Describes the first pixel of `area` (in `actual`) where expected(x, y) differs,
// or returns an empty string when they all agree.
inline QString firstDifference(const QImage &actual, const QRect &area,
                               const std::function<QRgb(int x, int y)> &expected) {
    int differing = 0;
    QString first;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb want = expected(x, y) | 0xff000000u;
            const QRgb got = actual.pixel(x, y) | 0xff000000u;
            if (want != got && differing++ == 0)
                first = QStringLiteral("(%1, %2): got #%3, want #%4")
                            .arg(x)
                            .arg(y)
                            .arg(got & 0xffffff, 6, 16, QLatin1Char('0'))
                            .arg(want & 0xffffff, 6, 16, QLatin1Char('0'));
        }
    return differing ? QStringLiteral("%1 pixels differ, first at %2").arg(differing).arg(first)
                     : QString();
}

} // namespace morvane
