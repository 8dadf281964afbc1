// The sound output's latency on the running sound server: what OpenAL reports, and
// the time from PlaySound to the shot in the server's captured output (read with
// parec from SOURCE, a monitor, given as the only argument).

#include "OpenAlConfig.h"
#include "SoundOutput.h"
#include "SoundSet.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace morvane;
using Clock = std::chrono::steady_clock;

int main(int argc, char *argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: latency MONITOR_SOURCE\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    applyOpenAlDefaults();
    const SoundSet set = loadSoundSet();
    SoundOutput output(set);
    if (auto opened = output.latencyMs())
        std::printf("OpenAL reports, just opened: %.1f ms\n", *opened);
    std::printf("device: %s\n", qPrintable(output.deviceName()));

    const std::string command = std::string("timeout 14 parec --raw --format=s16le --rate=44100 "
                                            "--channels=1 --latency-msec=2 -d ") +
                                argv[1];
    FILE *capture = popen(command.c_str(), "r");
    if (!capture)
        return 1;
    std::mutex lock;
    std::vector<std::pair<Clock::time_point, size_t>> arrivals; // time, samples so far
    std::vector<short> samples;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        short chunk[64];
        while (!done) {
            const size_t n = fread(chunk, sizeof(short), 64, capture);
            if (n == 0)
                break;
            std::lock_guard<std::mutex> guard(lock);
            if (done)
                continue;
            samples.insert(samples.end(), chunk, chunk + n);
            arrivals.emplace_back(Clock::now(), samples.size());
        }
    });

    std::vector<double> measured, reported;
    // The capture stream takes a while to start; the first round only warms it up.
    for (int round = 0; round < 6; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        size_t before;
        {
            std::lock_guard<std::mutex> guard(lock);
            before = samples.size();
        }
        const Clock::time_point played = Clock::now();
        output.PlaySound(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (auto ms = output.latencyMs(); ms && round > 0)
            reported.push_back(*ms); // while the shot plays
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        std::lock_guard<std::mutex> guard(lock);
        size_t onset = before;
        while (onset < samples.size() && std::abs(samples[onset]) < 400)
            ++onset;
        for (const auto &[when, count] : arrivals)
            if (count > onset) {
                // The chunk that carried the onset arrived at `when`; the onset sample
                // itself was rendered (count - onset) samples earlier.
                const double ms = std::chrono::duration<double, std::milli>(when - played).count() -
                                  double(count - onset) * 1000.0 / 44100.0;
                if (round > 0)
                    measured.push_back(ms);
                break;
            }
    }
    done = true;
    reader.join(); // parec ends by itself (timeout)
    pclose(capture);
    for (double ms : reported)
        std::printf("OpenAL reports, while a sound plays: %.1f ms\n", ms);
    for (double ms : measured)
        std::printf("PlaySound to captured sound: %.1f ms\n", ms);
    return measured.empty() ? 1 : 0;
}
