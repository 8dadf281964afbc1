#include "OwnTexts.h"

#include "Error.h"

#include <QLocale>
#include <QTranslator>

namespace morvane {

QString ownText(const char *source) {
    // Loaded once, from the translations built into the program (:/i18n).
    static const QTranslator *const translator = [] {
        auto *loaded = new QTranslator;
        if (!loaded->load(QLocale::system(), QStringLiteral("morvane"), QStringLiteral("_"),
                          QStringLiteral(":/i18n"))) {
            delete loaded;
            return static_cast<QTranslator *>(nullptr);
        }
        return loaded;
    }();
    const QString translated = translator ? translator->translate("Morvane", source) : QString();
    return translated.isEmpty() ? QString::fromUtf8(source) : translated;
}

namespace {
// The core's errors (the pictures' and sounds' loaders) in the same language.
const bool coreTranslated =
    (ownTextTranslator = [](const char *source) { return ownText(source).toStdString(); }, true);
} // namespace

} // namespace morvane
