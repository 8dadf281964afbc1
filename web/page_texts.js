// The page's own lines, in English. lupdate reads this file with the sources (its
// JavaScript parser knows no async functions, hence a file apart from page.js),
// so base/translations holds each as Brazilians and as the Portuguese write it;
// texts.js puts them and their translations before the page's script, and the
// line for a script that did not load into index.html.
var QT_TRANSLATE_NOOP = function (context, text) { return text; };
var kPageTexts = {
    noWasm: QT_TRANSLATE_NOOP('Morvane', 'Morvane cannot start: this browser has no WebAssembly, or it is turned off.'),
    noAudio: QT_TRANSLATE_NOOP('Morvane', 'Morvane cannot start: this browser has no Web Audio, or it is turned off.'),
    notLoaded: QT_TRANSLATE_NOOP('Morvane', 'Morvane cannot start: the file %1 did not load (%2). Reload the page.'),
    scriptMissing: QT_TRANSLATE_NOOP('Morvane', 'Morvane cannot start: the file %1 did not load. Reload the page.'),
    badCore: QT_TRANSLATE_NOOP('Morvane', 'Morvane cannot start: the file %1 is damaged (%2). Reload the page.'),
    PictureError: QT_TRANSLATE_NOOP('Morvane', 'A picture inside Morvane is damaged. Reload the page.'),
    SoundError: QT_TRANSLATE_NOOP('Morvane', 'A sound inside Morvane is damaged. Reload the page.'),
    MemoryError: QT_TRANSLATE_NOOP('Morvane', 'Morvane cannot start: not enough memory.'),
    other: QT_TRANSLATE_NOOP('Morvane', 'Morvane could not start because of an unexpected error (%1).'),
    soundWaits: QT_TRANSLATE_NOOP('Morvane', 'Sound starts with the first click or key.'),
};
