#pragma once

#include "Game.h"
#include "QtSurface.h"
#include "Scene.h"

#include <QImage>
#include <QRegion>
#include <utility>
#include <vector>

namespace morvane {

// The world around the game as plain values: a window whose play area starts
// with a marker colour, so that a frame that was never presented shows, and a
// sound player that records requests.
class FakeWorld : public GameWindow, public SoundPlayer {
public:
    static constexpr QRgb kMarker = 0xff123456;

    FakeWorld() : area(scene::kWidth, scene::kHeight, QImage::Format_RGB32) { area.fill(kMarker); }

    int aimPosition() const override { return aim; }
    void enableFire() override { fireEnabled = true; }
    void presentFrame(const Surface &frame, const FrameChange &frameChange) override {
        previous = std::exchange(area, imageCopyOf(frame));
        // The scroll, as a window would do it: what leaves the rectangle is dropped.
        const QRect r = qRect(frameChange.scrolled);
        const QPoint by = qPoint(frameChange.by);
        const QImage before = previous.copy();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (r.contains(x - by.x(), y - by.y()))
                    previous.setPixel(x, y, before.pixel(x - by.x(), y - by.y()));
        given = &frame;
        change = frameChange;
        ++repaints;
    }
    void play(SoundId sound) noexcept override { sounds.push_back(int(sound)); }
    void setAudible(bool) noexcept override {}

    std::vector<int> takeSounds() { return std::exchange(sounds, {}); }

    int aim = 245;
    bool fireEnabled = false;
    std::vector<int> sounds;
    QImage area;
    QImage previous;               // the area before the latest frame, after its scroll
    FrameChange change;            // how the latest frame said it differs from the one before
    // The pixels `change` says are new.
    QRegion changedRegion() const {
        QRegion region;
        for (const Rect &r : change.changed)
            region += qRect(r);
        return region;
    }
    const Surface *given = nullptr; // the latest frame itself, which a window paints from
    int repaints = 0;
};

} // namespace morvane
