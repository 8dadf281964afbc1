#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QStringList>

namespace morvane {

// The game's own OpenAL Soft defaults: PulseAudio first (OpenAL Soft 1.19 would
// otherwise try JACK first), and a short buffer in small periods so a shot is
// heard promptly.
QByteArray gameOpenAlDefaults();

// The files OpenAL Soft reads its settings from, in the order it reads them
// (later ones win), for the given environment and executable folder.
QStringList openAlConfigFiles(const QProcessEnvironment &env, const QString &programDir);

// Our defaults followed by the user's own files, each in its own [general] context,
// so that whatever the user set still wins over our defaults.
QByteArray composeOpenAlConfig(const QList<QByteArray> &userFiles);

// Makes OpenAL Soft load the composed settings, from memory: ALSOFT_CONF is pointed
// at an anonymous in-memory file. Nothing is written to disk. A user who set
// ALSOFT_CONF themselves keeps it untouched. Must run before the first OpenAL call.
// Returns whether the game's defaults were applied.
bool applyOpenAlDefaults();

} // namespace morvane
