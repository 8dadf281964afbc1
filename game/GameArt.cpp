#include "GameArt.h"

#include "PictureSet.h"

namespace morvane {

GameArt loadGameArt() {
    const PictureSet pictures = loadPictureSet();
    // The display's pixel format: block transfers then work on whole words.
    auto rgb = [&](PictureId id) {
        return pictures[size_t(id)].convertToFormat(QImage::Format_RGB32);
    };
    return GameArt{rgb(PictureId::Title), rgb(PictureId::Ground), rgb(PictureId::Cannon),
                   rgb(PictureId::Flash), rgb(PictureId::Tank),   rgb(PictureId::Explosion)};
}

} // namespace morvane
