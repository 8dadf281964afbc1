#pragma once

namespace morvane {

// Keeps the sound libraries from writing their own diagnostics on standard error
// while OpenAL probes for an output: ALSA's error handler is replaced, and
// OpenAL's log level is set to none unless the user chose one (ALSOFT_LOGLEVEL).
// Morvane itself reports a failure in one line that names the cause. Must run
// before the first OpenAL call.
void quietSoundLibraries();

} // namespace morvane
