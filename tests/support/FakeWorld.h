#pragma once

#include "Game.h"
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
    static constexpr QRgb Marker = 0xff123456;

    FakeWorld() : area(scene::kWidth, scene::kHeight, QImage::Format_RGB32) { area.fill(Marker); }

    int aimPosition() const override { return aim; }
    void enableFire() override { fireEnabled = true; }
    void presentFrame(const QImage &frame, const QRegion &region) override {
        previous = std::exchange(area, frame.copy());
        given = &frame;
        changed = region;
        ++repaints;
    }
    void PlaySound(int index) override { sounds.push_back(index); }
    void setAudible(bool) override {}

    std::vector<int> takeSounds() { return std::exchange(sounds, {}); }

    int aim = 245;
    bool fireEnabled = false;
    std::vector<int> sounds;
    QImage area;
    QImage previous;               // the area before the latest frame
    QRegion changed;               // where the latest frame said it differs from the one before
    const QImage *given = nullptr; // the latest frame itself, which a window paints from
    int repaints = 0;
};

} // namespace morvane
