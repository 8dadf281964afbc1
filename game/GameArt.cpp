/*
 * Moves each decoded picture out of the loaded set by its id into GameArt, so the take calls must
 * follow the order of GameArt's members.
 */
#include "GameArt.h"

#include "PictureSet.h"

#include <utility>

namespace morvane {

GameArt loadGameArt() {
    PictureSet pictures = loadPictureSet();
    auto take = [&](PictureId id) { return std::move(pictures[size_t(id)]); };
    return GameArt{take(PictureId::Title),    take(PictureId::Ground), take(PictureId::Cannon),
                   take(PictureId::Flash),    take(PictureId::Tank),   take(PictureId::Explosion),
                   take(PictureId::HudGlyphs)};
}

} // namespace morvane
