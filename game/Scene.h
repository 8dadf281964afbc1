#pragma once

#include "Surface.h"

namespace morvane {

// Fixed places and figures of the scene, in play-area pixels and game units.
namespace scene {
constexpr int kWidth = 524, kHeight = 254;
constexpr int kSkyRows = 154;
constexpr int kGroundTileWidth = 131, kGroundTileHeight = 100;
constexpr int kCannonRow = 222, kCannonRecoilRow = 230;
constexpr int kShotRow = 220, kShotSpeed = 32, kMuzzleOffset = 11;
constexpr int kFlashRow = 216, kFlashOffset = 4;
constexpr int kSpentBelow = 140;
constexpr int kTallShellFrom = 155;
constexpr int kHoleRow = 51;
constexpr int kTankLayerWidth = 128, kTankLayerHeight = 64;
constexpr int kTankStartX = -128, kTankRow = 90, kTankStep = 2, kTankGoneAfter = 530;
constexpr int kStartAmmo = 15, kKillAward = 5;
constexpr int kHudCellHeight = 32;
constexpr int kHudAmmoX = 5, kHudTanksX = 430, kHudKillsX = 480;
constexpr Rgb kLime = 0xff00ff00, kRed = 0xffff0000, kBlack = 0xff000000, kWhite = 0xffffffff;
} // namespace scene

// The sounds of the set, by their index in it.
enum class SoundId : int { Shot = 0, Hit = 1, Scream = 2, Growl = 3, Empty = 4, Explode = 5 };

} // namespace morvane
