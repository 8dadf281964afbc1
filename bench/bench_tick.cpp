// One Running tick (compose the frame and present it into the play area's
// picture) against the memory floor for the same frame: writing the bytes the
// tick must write. Prints the ratio at the end.

#include "FakeWorld.h"
#include "Game.h"
#include "GameArt.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <map>

using namespace morvane;

namespace {

GameArt &art() {
    static GameArt loaded = loadGameArt();
    return loaded;
}

void RunningTick(benchmark::State &state) {
    FakeWorld world;
    Game game(world, world, art());
    game.activate();
    game.start();
    game.tick();
    game.vars.TankX = 200; // the whole tank on screen
    for (auto _ : state) {
        game.vars.TankX = 200;
        game.vars.GameState = GamePhase::Running;
        game.tick();
        benchmark::DoNotOptimize(world.area.constBits());
    }
}
BENCHMARK(RunningTick);

// The floor: the back buffer written whole (sky filled, ground copied), then
// copied whole into the play area, as plain memset and memcpy.
void MemoryFloor(benchmark::State &state) {
    QImage back(scene::kWidth, scene::kHeight, QImage::Format_RGB32);
    QImage area(scene::kWidth, scene::kHeight, QImage::Format_RGB32);
    QImage ground(scene::kWidth, scene::kGroundTileHeight, QImage::Format_RGB32);
    ground.fill(0xff806040);
    const size_t row = size_t(back.bytesPerLine());
    const size_t sky = row * scene::kSkyRows;
    for (auto _ : state) {
        std::memset(back.bits(), 0, sky);
        std::memcpy(back.bits() + sky, ground.constBits(), row * scene::kGroundTileHeight);
        std::memcpy(area.bits(), back.constBits(), row * scene::kHeight);
        benchmark::DoNotOptimize(area.constBits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemoryFloor);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (m_times.count("RunningTick") && m_times.count("MemoryFloor"))
            std::cout << "ratio RunningTick / MemoryFloor = "
                      << m_times["RunningTick"] / m_times["MemoryFloor"] << "\n";
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts need a GUI application
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
