#pragma once

#include <QString>

namespace morvane {

// Our own texts (the help, the start-up and error lines, every Error's message,
// the accessible names and the screen reader's announcements) in the language the
// locale asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), as Qt picks a translation:
// as Brazilians write it for pt_BR, as the Portuguese do for pt_PT, plain pt and
// any other Portuguese, English otherwise. The window's captions are not among
// them: they are the game's own and stay as they are. Works before the application
// object exists, and on any thread. `source` is the English text, marked with
// QT_TRANSLATE_NOOP("Morvane", ...); translations/ holds both translations.
QString ownText(const char *source);

} // namespace morvane
