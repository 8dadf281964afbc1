/*
 * Holds at most one decoding behind a mutex: one function starts it, the other takes it out.
 */
#include "ArtAhead.h"

#include "Ahead.h"

#include <mutex>
#include <optional>

namespace morvane {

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
        // Only the swap needs the lock; the wait below happens without it.
        decoding.swap(ahead);
    }
    return decoding ? decoding->take() : loadGameArt();
}

} // namespace morvane
