#pragma once

#include "Game.h"
#include "Scene.h"

#include <QImage>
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
    void presentFrame(const QImage &frame) override {
        area = frame.copy();
        ++repaints;
    }
    void PlaySound(int index) override { sounds.push_back(index); }
    void setAudible(bool) override {}

    std::vector<int> takeSounds() { return std::exchange(sounds, {}); }

    int aim = 245;
    bool fireEnabled = false;
    std::vector<int> sounds;
    QImage area;
    int repaints = 0;
};

} // namespace morvane
