/*
 * Makes the window's fonts and does their slow first lookups early.
 */
#include "Fonts.h"

#include <QFontMetrics>

#include <dlfcn.h>

namespace morvane {

QFont windowFont(const QString &face, bool bold) {
    QFont font(face);
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

void lookUpFonts() {
    // These pairs of face and weight match what the window's widgets ask for; measuring a height
    // makes Qt resolve the font.
    for (const QFont &font : {windowFont(QStringLiteral("DejaVu Sans"), false),
                              windowFont(QStringLiteral("DejaVu Sans"), true),
                              windowFont(QStringLiteral("Liberation Sans"), true)})
        QFontMetrics(font).height();
}

void initFontconfig() {
    void *fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
    using Init = int (*)();
    // Stays null, and nothing is done, when fontconfig is not loaded.
    if (auto init = fontconfig ? reinterpret_cast<Init>(dlsym(fontconfig, "FcInit")) : nullptr)
        init();
}

} // namespace morvane
