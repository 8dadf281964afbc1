#include "GameArt.h"

#include "MemoryShort.h"
#include "PictureSet.h"

#include <future>
#include <mutex>
#include <system_error>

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

std::mutex aheadMutex;
std::future<GameArt> ahead;

} // namespace

bool loadGameArtAhead() {
    std::lock_guard<std::mutex> lock(aheadMutex);
    if (ahead.valid())
        return true;
    // As for every thread started ahead (Ahead.h): not while memory is short.
    if (memoryShort(kStartupPeakBytes))
        return false;
    try {
        ahead = std::async(std::launch::async, loadGameArt);
    } catch (const std::system_error &) {
        // Decoded when taken.
    }
    return ahead.valid();
}

GameArt takeGameArt() {
    std::future<GameArt> decoding;
    {
        std::lock_guard<std::mutex> lock(aheadMutex);
        decoding = std::move(ahead);
    }
    return decoding.valid() ? decoding.get() : loadGameArt();
}

} // namespace morvane
