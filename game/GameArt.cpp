#include "GameArt.h"

#include "Ahead.h"
#include "PictureSet.h"

#include <mutex>
#include <optional>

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

namespace {

using ArtAhead = Ahead<GameArt (*)()>;
std::mutex aheadMutex;
std::optional<ArtAhead> ahead;

} // namespace

bool loadGameArtAhead() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    if (!ahead || !ahead->started())
        ahead.emplace(loadGameArt);
    return ahead->started();
}

GameArt takeGameArt() {
    std::optional<ArtAhead> decoding;
    {
        std::lock_guard<std::mutex> lock(aheadMutex);
        decoding.swap(ahead);
    }
    return decoding ? decoding->take() : loadGameArt();
}

} // namespace morvane
