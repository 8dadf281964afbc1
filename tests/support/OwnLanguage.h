#pragma once

#include <QLocale>
#include <QString>

// Which of our texts a test expects: the window's tests run as they are, in
// English, and again under LANG=pt_BR.UTF-8 and pt_PT.UTF-8. The language is the
// one the locale asks for first, as the program picks its translation: pt-BR as
// Brazilians write, any other Portuguese as the Portuguese do.
inline QString inOwnLanguage(const char *english, const char *brazil, const char *portugal) {
    const QString first = QLocale::system().uiLanguages().value(0);
    if (first == QLatin1String("pt-BR"))
        return QString::fromUtf8(brazil);
    if (first == QLatin1String("pt") || first.startsWith(QLatin1String("pt-")))
        return QString::fromUtf8(portugal);
    return QString::fromUtf8(english);
}
