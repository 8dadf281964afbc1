#pragma once

#include "Game.h"
#include "PictureSet.h"

#include <QImage>
#include <vector>

namespace morvane {

// The stored pictures as the window's holders keep them.
inline GameArt loadArt() {
    const PictureSet pictures = loadPictureSet();
    auto rgb = [&](PictureIndex i) { return pictures[i].convertToFormat(QImage::Format_RGB32); };
    return GameArt{rgb(Ground), rgb(Cannon), rgb(Flash), rgb(Tank), rgb(Explosion)};
}

// A world of plain surfaces: the play area starts with a marker colour so that a
// frame that was never presented shows.
class FakeWorld : public GameWorld {
public:
    static constexpr QRgb Marker = 0xff123456;

    FakeWorld() : area(scene::Width, scene::Height, QImage::Format_RGB32) { area.fill(Marker); }

    int aimPosition() const override { return aim; }
    void enableFire() override { fireEnabled = true; }
    void PlaySound(int index) override { sounds.push_back(index); }
    QImage &tankLayer() override {
        ++layerRequests;
        if (layer.isNull()) {
            layer = QImage(128, 64, QImage::Format_RGB32);
            layer.fill(Qt::white);
        }
        return layer;
    }
    QImage &playArea() override { return area; }
    void repaintPlayArea() override { ++repaints; }

    std::vector<int> takeSounds() { return std::exchange(sounds, {}); }

    int aim = 245;
    bool fireEnabled = false;
    std::vector<int> sounds;
    QImage layer;
    QImage area;
    int layerRequests = 0;
    int repaints = 0;
};

} // namespace morvane
