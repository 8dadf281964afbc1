// The browser front end's side of the core: the two ports (the window and the
// sound player) on the page, and the few calls the page's script makes. Frames
// are kept as RGBA bytes, the canvas's own order, so the script puts the changed
// rectangles straight from this memory onto the canvas.

#include "Error.h"
#include "Game.h"
#include "GameArt.h"
#include "Hud.h"
#include "SoundSet.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>

using namespace morvane;

// The page's side of the ports, in the page's script (page.js).
EM_JS(void, pagePresent, (const int32_t *rects, int count), {
    Module.onPresent(rects, count);
});
EM_JS(void, pagePlay, (int sound), { Module.onPlay(sound); });
EM_JS(void, pageEnableFire, (), { Module.onEnableFire(); });

namespace {

constexpr int kWidth = scene::kWidth, kHeight = scene::kHeight;

// The canvas's copy of the frame shown, R, G, B, A a pixel.
std::array<uint8_t, size_t(kWidth) * kHeight * 4> g_shown;
// The rectangles of the latest frame, x, y, width, height each, for the page.
std::array<int32_t, 4 * 40> g_rects;

void copyToShown(const Surface &picture, const Rect &area) {
    const Rect r = area & Rect(0, 0, kWidth, kHeight) & picture.rect();
    for (int y = r.y; y < r.y + r.h; ++y) {
        const uint32_t *from = picture.row(y) + r.x;
        uint8_t *to = g_shown.data() + (size_t(y) * kWidth + size_t(r.x)) * 4;
        for (int x = 0; x < r.w; ++x, to += 4) {
            const uint32_t argb = from[x];
            to[0] = uint8_t(argb >> 16);
            to[1] = uint8_t(argb >> 8);
            to[2] = uint8_t(argb);
            to[3] = 0xff;
        }
    }
}

class PageWindow final : public GameWindow {
public:
    int aim = 245;

    int aimPosition() const override { return aim; }
    void enableFire() override { pageEnableFire(); }
    void presentFrame(const Surface &frame, const FrameChange &change) override {
        // The scroll is done as a repaint of what it covers: the page has no
        // copy of its own to move, and the tank's band is small.
        int count = 0;
        auto add = [&](const Rect &area) {
            const Rect r = area & Rect(0, 0, kWidth, kHeight);
            if (r.isEmpty())
                return;
            if (size_t(count) * 4 == g_rects.size()) {
                // Full: the last one grows to hold this one too.
                Rect &last = *reinterpret_cast<Rect *>(&g_rects[size_t(count - 1) * 4]);
                last |= r;
                copyToShown(frame, last);
                return;
            }
            copyToShown(frame, r);
            g_rects[size_t(count) * 4 + 0] = r.x;
            g_rects[size_t(count) * 4 + 1] = r.y;
            g_rects[size_t(count) * 4 + 2] = r.w;
            g_rects[size_t(count) * 4 + 3] = r.h;
            ++count;
        };
        add(change.scrolled);
        for (const Rect &r : change.changed)
            add(r);
        pagePresent(g_rects.data(), count);
    }
};

class PageSound final : public SoundPlayer {
public:
    void play(SoundId sound) noexcept override { pagePlay(int(sound)); }
    // The page itself follows whether it is seen and focused.
    void setAudible(bool) noexcept override {}
};

struct Core {
    PageWindow window;
    PageSound sound;
    SoundSet sounds;
    std::unique_ptr<Game> game;
};

Core *g_core = nullptr;
std::string g_error;
const char *g_errorKind = "";

// Runs one of the game's handlers; false, with the message kept, when it failed.
template <typename Body> int guarded(Body body) {
    try {
        body();
        return 1;
    } catch (const std::bad_alloc &) {
        g_error = "Out of memory.";
    } catch (const std::exception &e) {
        g_error = e.what();
    } catch (...) {
        g_error = "Unexpected error.";
    }
    return 0;
}

} // namespace

extern "C" {

// Decodes the pictures and the sounds and makes the game; false on failure, with
// the cause in mvErrorKind() and the message in mvError().
EMSCRIPTEN_KEEPALIVE int mvOpen() {
    return guarded([] {
        try {
            auto core = std::make_unique<Core>();
            core->sounds = loadSoundSet();
            GameArt art = loadGameArt();
            copyToShown(art.title, Rect(0, 0, kWidth, kHeight));
            core->game = std::make_unique<Game>(core->window, core->sound, std::move(art));
            g_core = core.release();
        } catch (const Error &e) {
            g_errorKind = e.kind();
            throw;
        }
    });
}

EMSCRIPTEN_KEEPALIVE const char *mvError() {
    return g_error.c_str();
}
// What failed in mvOpen: "PictureError", "SoundError", "MemoryError", or "".
EMSCRIPTEN_KEEPALIVE const char *mvErrorKind() {
    return g_errorKind;
}

EMSCRIPTEN_KEEPALIVE const uint8_t *mvShown() {
    return g_shown.data();
}
EMSCRIPTEN_KEEPALIVE int mvWidth() {
    return kWidth;
}
EMSCRIPTEN_KEEPALIVE int mvHeight() {
    return kHeight;
}

EMSCRIPTEN_KEEPALIVE int mvSoundCount() {
    return kSoundCount;
}
EMSCRIPTEN_KEEPALIVE int mvSoundRate(int i) {
    return g_core->sounds[size_t(i)].sampleRate;
}
EMSCRIPTEN_KEEPALIVE int mvSoundLength(int i) {
    return int(g_core->sounds[size_t(i)].samples.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t *mvSoundSamples(int i) {
    return g_core->sounds[size_t(i)].samples.data();
}

EMSCRIPTEN_KEEPALIVE void mvSetAim(int position) {
    g_core->window.aim = position;
}
EMSCRIPTEN_KEEPALIVE int mvStart() {
    return guarded([] { g_core->game->start(); });
}
EMSCRIPTEN_KEEPALIVE int mvFire() {
    return guarded([] { g_core->game->fire(); });
}
EMSCRIPTEN_KEEPALIVE int mvTick() {
    return guarded([] { g_core->game->tick(); });
}

// The game's variables, in the order the replay tool prints them, into `out` (10).
EMSCRIPTEN_KEEPALIVE void mvVars(int32_t *out) {
    const GameVars &v = g_core->game->vars;
    const int32_t values[] = {int32_t(v.GameState), v.ShellX,    int32_t(v.ShellY),
                              v.ShellSpeed,         v.TankX,     v.TankY,
                              v.Ammo,               v.TankCount, v.Kills,
                              v.ExplosionFrame};
    for (int32_t value : values)
        *out++ = value;
}

// The head-up line's three texts, space-separated: what the live region says.
EMSCRIPTEN_KEEPALIVE const char *mvHudTexts() {
    static std::string joined;
    const std::array<std::string, 3> texts = hudTexts(g_core->game->vars);
    joined = texts[0] + ' ' + texts[1] + ' ' + texts[2];
    return joined.c_str();
}

} // extern "C"
