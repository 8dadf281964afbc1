#include "Startup.h"

#include "Fonts.h"
#include "Icon.h"
#include "ThreadedSoundPort.h"

#include <QApplication>
#include <QDBusConnection>

#include <mutex>
#include <optional>
#include <utility>

namespace morvane {

namespace {

using ArtAhead = Ahead<GameArt (*)()>;
std::mutex artMutex;
std::optional<ArtAhead> artAhead;

} // namespace

bool loadGameArtAhead() {
    std::lock_guard<std::mutex> lock(artMutex);
    if (!artAhead || !artAhead->started())
        artAhead.emplace(loadGameArt);
    return artAhead->started();
}

GameArt takeGameArt() {
    std::optional<ArtAhead> decoding;
    {
        std::lock_guard<std::mutex> lock(artMutex);
        decoding.swap(artAhead);
    }
    return decoding ? decoding->take() : loadGameArt();
}

StartedAhead::SoundFactory StartedAhead::defaultSound() {
    return [](const SoundSet &set) { return std::make_unique<ThreadedSoundPort>(set); };
}

StartedAhead::StartedAhead(const std::function<void()> &makeApplication, SoundFactory makeSound) {
    // The slowest step of start-up; the system's outputs are walked on a thread
    // of their own, which a hung sound server may hold past start-up.
    ThreadedSoundPort::openDefaultAhead();
    m_fontconfig.emplace(initFontconfig);
    makeApplication();
    m_icon.emplace(decodeIcon);
    m_bus.emplace([] { return QDBusConnection::sessionBus().isConnected(); });
    startWithTheApplication(std::move(makeSound));
}

StartedAhead::StartedAhead(SoundFactory makeSound) {
    startWithTheApplication(std::move(makeSound));
}

void StartedAhead::startWithTheApplication(SoundFactory makeSound) {
    // The first picture a process decodes also sets up Qt's image plugins, most of
    // a millisecond.
    loadGameArtAhead();
    // Making the output waits on its own thread's start, about a millisecond.
    m_sounds.emplace([makeSound = std::move(makeSound)] {
        Sounds sounds{std::make_unique<SoundSet>(loadSoundSet()), nullptr};
        sounds.output = makeSound(*sounds.set);
        return sounds;
    });
    // They take longer to find than the window takes to build.
    m_fonts.emplace(lookUpFonts);
}

StartedAhead::Sounds StartedAhead::takeSounds() {
    return m_sounds->take();
}

void StartedAhead::setIcon() {
    if (!m_icon)
        return;
    std::optional<Ahead<std::function<QList<QImage>()>>> icon;
    icon.swap(m_icon);
    QApplication::setWindowIcon(iconOf(icon->take()));
}

void StartedAhead::takeBus() {
    if (m_bus)
        m_bus->take();
}

StartedAhead::FontsJob StartedAhead::handOverFonts() {
    if (!m_fonts) // handed over already: looked up anew
        m_fonts.emplace(lookUpFonts);
    FontsJob fonts = std::move(*m_fonts);
    m_fonts.reset();
    return fonts;
}

} // namespace morvane
