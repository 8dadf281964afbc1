#pragma once

#include <QString>

namespace morvane {

// Our own texts (the help, the start-up messages, the error box) in the language
// the locale asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG): Portuguese for pt*,
// English otherwise. The window's captions are not among them: they are the
// game's own and stay as they are. Works before the application object exists.
// `source` is the English text, marked with QT_TRANSLATE_NOOP("Morvane", ...).
QString ownText(const char *source);

} // namespace morvane
