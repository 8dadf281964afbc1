// Plays the game's sounds on the system's output as ThreadedSoundPort plays them in
// the game, at the times the command line gives, then waits for them to end.
// usage: play_sounds [--openal|--stream] MS:INDEX ...   (MS after the output has opened, in order)
//   --openal: on OpenAL's own device with the game's OpenAL settings, as where no
//             sound server runs
//   --stream: on the game's own PulseAudio stream, as where no PipeWire daemon runs

#include "Error.h"
#include "SoundPortProbe.h"
#include "SoundSet.h"
#include "openal/OpenAlConfig.h"
#include "openal/OpenAlOutput.h"
#include "stream/StreamOutput.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace morvane;

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    try {
        const SoundSet set = loadSoundSet();
        Outputs outputs = systemOutputs();
        int first = 1;
        if (argc > 1 && std::strcmp(argv[1], "--openal") == 0) {
            applyOpenAlDefaults(); // before OpenAL's first call, as the game does
            outputs = {openAlOpener()};
            first = 2;
        } else if (argc > 1 && std::strcmp(argv[1], "--stream") == 0) {
            outputs = {streamOpener(), openAlOpener()};
            first = 2;
        }
        ThreadedSoundPort output(set, outputs);
        std::printf("device=%s\n", qPrintable(SoundPortProbe::status(output).deviceName));
        std::fflush(stdout);
        const auto opened = std::chrono::steady_clock::now();
        for (int i = first; i < argc; ++i) {
            int ms = 0, index = 0;
            if (std::sscanf(argv[i], "%d:%d", &ms, &index) != 2) {
                std::fprintf(stderr, "play_sounds: not MS:INDEX: %s\n", argv[i]);
                return 2;
            }
            std::this_thread::sleep_until(opened + std::chrono::milliseconds(ms));
            output.play(SoundId(index));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2500)); // Explode is 2.3 s
    } catch (const Error &error) {
        std::fprintf(stderr, "play_sounds: %s\n", error.what());
        return 1;
    }
    return 0;
}
