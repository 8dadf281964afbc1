// A front end of nothing: the core loads its pictures and sounds and plays a
// game for a few hundred ticks through plain ports, with nothing else linked.
// It prints what it saw, and fails when a frame or a sound is not what a game
// makes.
#include "Game.h"
#include "GameArt.h"
#include "Scene.h"
#include "SoundSet.h"

#include <cstdio>
#include <exception>

using namespace morvane;

namespace {

struct Ports : GameWindow, SoundPlayer {
    int aimPosition() const override { return 245; }
    void enableFire() override { fireEnabled = true; }
    void presentFrame(const Surface &frame, const FrameChange &change) override {
        ++frames;
        lastFrame = &frame;
        changedRects += int(change.changed.size());
    }
    void play(SoundId sound) noexcept override { ++sounds[int(sound)]; }
    void setAudible(bool) noexcept override {}

    bool fireEnabled = false;
    int frames = 0, changedRects = 0;
    int sounds[kSoundCount] = {};
    const Surface *lastFrame = nullptr;
};

int check(bool ok, const char *what) {
    if (!ok)
        std::fprintf(stderr, "core_smoke: %s\n", what);
    return ok ? 0 : 1;
}

} // namespace

int main() {
    try {
        const SoundSet sounds = loadSoundSet();
        Ports ports;
        Game game(ports, ports, loadGameArt());
        game.start();
        for (int t = 0; t < 400; ++t) {
            if (t % 40 == 1)
                game.fire();
            game.tick();
        }
        int failed = 0;
        failed += check(sounds[0].samples.size() == size_t(kSoundTable[0].sampleCount),
                        "the shot's sound has not its length");
        failed += check(ports.fireEnabled, "\"Iniciar\" did not enable firing");
        failed += check(ports.frames == 399, "not one frame a running tick");
        failed += check(ports.sounds[int(SoundId::Shot)] == 10, "not ten shots heard");
        failed +=
            check(game.vars.Ammo == 5 + scene::kKillAward * game.vars.Kills, "ammunition off");
        const Surface &frame = *ports.lastFrame;
        failed += check(frame.size() == Size{scene::kWidth, scene::kHeight}, "frame size");
        // The ground's corner pixel, below the sky, and the sky's.
        failed += check(frame.pixel(0, scene::kSkyRows) == game.art().ground.pixel(0, 0),
                        "no ground under the sky");
        failed += check(frame.pixel(200, 60) == scene::kBlack, "the sky is not black");
        // The head-up count of shells, in lime at the top left.
        int lime = 0;
        for (int y = 0; y < scene::kHudCellHeight; ++y)
            for (int x = 0; x < 60; ++x)
                lime += frame.pixel(x, y) == scene::kLime;
        failed += check(lime > 50, "no head-up count drawn");
        std::printf("frames %d, rectangles %d, shots %d, hits %d, kills %d, lime pixels %d\n",
                    ports.frames, ports.changedRects, ports.sounds[0], ports.sounds[1],
                    game.vars.Kills, lime);
        return failed ? 1 : 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "core_smoke: %s\n", e.what());
        return 1;
    }
}
