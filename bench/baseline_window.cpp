// The idle baseline the desktop benchmarks measure Morvane against: a bare Qt
// window the size of the play area and an OpenAL device opened with OpenAL's own
// defaults, doing nothing until it is closed.

#include <AL/al.h>
#include <AL/alc.h>
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[]) {
    // No settings of ours: OpenAL's defaults, as any program gets them.
    setenv("ALSOFT_CONF", "/dev/null", 1);
    QApplication app(argc, argv);
    ALCdevice *device = alcOpenDevice(nullptr);
    if (!device) {
        std::fprintf(stderr, "baseline_window: no OpenAL device\n");
        return 1;
    }
    ALCcontext *context = alcCreateContext(device, nullptr);
    alcMakeContextCurrent(context);

    QWidget window;
    window.setWindowTitle(QStringLiteral("baseline"));
    window.resize(524, 254);
    window.show();
    const int code = app.exec();

    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    return code;
}
