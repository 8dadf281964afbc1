#include "LibraryNoise.h"

#include <QByteArray>
#include <QtGlobal>

#include <dlfcn.h>

namespace morvane {

namespace {

// ALSA's error handler type; the library calls it printf-style.
using AlsaErrorHandler = void (*)(const char *file, int line, const char *function, int err,
                                  const char *format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void dropAlsaMessage(const char *, int, const char *, int, const char *, ...) {}

} // namespace

void quietSoundLibraries() {
    if (!qEnvironmentVariableIsSet("ALSOFT_LOGLEVEL"))
        qputenv("ALSOFT_LOGLEVEL", QByteArrayLiteral("0"));
    // libpulse writes its errors (a refused mapping, say) on standard error
    // whatever its level; sent to the system log, they stay off the game's line.
    if (!qEnvironmentVariableIsSet("PULSE_LOG_SYSLOG") &&
        !qEnvironmentVariableIsSet("PULSE_LOG_JOURNAL"))
        qputenv("PULSE_LOG_SYSLOG", QByteArrayLiteral("1"));
    // OpenAL loads ALSA itself, at run time, only when it tries that backend; the
    // handler is set on the same library without making it a link dependency. The
    // handle stays open so that the handler stays in place.
    void *alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return;
    if (auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(dropAlsaMessage);
}

} // namespace morvane
