#include "OpenAlConfig.h"

#include "Timing.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace morvane {

QByteArray gameOpenAlDefaults() {
    // The periods: Timing.h.
    return QByteArrayLiteral("[general]\n"
                             "drivers = pulse,alsa,\n") +
           "periods = " + QByteArray::number(timing::kOpenAlPeriods) + "\n" +
           "period_size = " + QByteArray::number(timing::kOpenAlPeriodFrames) + "\n";
}

QStringList openAlConfigFiles(const QProcessEnvironment &env, const QString &programDir) {
    QStringList files{QStringLiteral("/etc/openal/alsoft.conf")};
    QString dirs = env.value(QStringLiteral("XDG_CONFIG_DIRS"));
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    // The first folder of XDG_CONFIG_DIRS is the most important, so it is read last.
    QStringList xdg = dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (auto it = xdg.crbegin(); it != xdg.crend(); ++it)
        files << *it + QStringLiteral("/alsoft.conf");
    const QString home = env.value(QStringLiteral("HOME"));
    if (!home.isEmpty())
        files << home + QStringLiteral("/.alsoftrc");
    const QString configHome = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (!configHome.isEmpty())
        files << configHome + QStringLiteral("/alsoft.conf");
    else if (!home.isEmpty())
        files << home + QStringLiteral("/.config/alsoft.conf");
    if (!programDir.isEmpty())
        files << programDir + QStringLiteral("/alsoft.conf");
    return files;
}

QByteArray composeOpenAlConfig(const QList<QByteArray> &userFiles) {
    QByteArray config = gameOpenAlDefaults();
    for (const QByteArray &file : userFiles) {
        config += "\n[general]\n";
        config += file;
        if (!file.endsWith('\n'))
            config += '\n';
    }
    return config;
}

bool applyOpenAlDefaults() {
    if (qEnvironmentVariableIsSet("ALSOFT_CONF"))
        return false;
    // From the kernel: the game applies these before its application object
    // exists, to open its output ahead.
    const QString programDir =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
    QList<QByteArray> userFiles;
    for (const QString &path :
         openAlConfigFiles(QProcessEnvironment::systemEnvironment(), programDir)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            userFiles << file.readAll();
    }
    const QByteArray config = composeOpenAlConfig(userFiles);

    const int fd = memfd_create("morvane-openal", MFD_CLOEXEC);
    if (fd < 0)
        return false; // OpenAL's own defaults still work, only with more latency
    if (write(fd, config.constData(), size_t(config.size())) != config.size()) {
        close(fd);
        return false;
    }
    // The descriptor stays open for the life of the process: OpenAL reads it at its
    // first call, whenever that comes.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    return setenv("ALSOFT_CONF", path.constData(), 1) == 0;
}

} // namespace morvane
