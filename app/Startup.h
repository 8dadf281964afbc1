#pragma once

#include "Ahead.h"
#include "GameArt.h"
#include "SoundPort.h"
#include "SoundSet.h"

#include <QIcon>
#include <QImage>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace morvane {

// Starts decoding the game's pictures on a thread of their own, once, so that
// they are ready by the time the window asks for them (takeGameArt); while memory
// is short, or where no thread can start, they are decoded when taken. Whether
// they are being decoded. StartedAhead calls it.
bool loadGameArtAhead();
// The pictures decoded ahead, waiting for them, or else decoded now. Throws Error
// as loadGameArt does.
GameArt takeGameArt();

// The jobs of start-up, each run ahead on a thread of its own (Ahead), so that
// its result is ready by the time the window takes it: all started here, in one
// call, and taken by the window as it is built and shown (MainWindow). The
// border the window manager gives the window is asked by the window itself, as
// soon as it has a native window to ask about.
class StartedAhead {
public:
    // Makes the sound port for the decoded sound set; throws Error when none opens.
    using SoundFactory = std::function<std::unique_ptr<SoundPort>(const SoundSet &)>;
    // The port that plays on the system's outputs (ThreadedSoundPort).
    static SoundFactory defaultSound();

    // The program's start-up. The sound output's connection to the system's output
    // and fontconfig's set-up start first, and run while `makeApplication` makes
    // the application object; then the pictures, the icon and the session bus (not
    // before: the application object's making resets the image plugins' loader
    // that decoding reads), the sounds with their output made by `makeSound`, and
    // the window's fonts.
    StartedAhead(const std::function<void()> &makeApplication, SoundFactory makeSound);
    // For a window made once the application object exists, with no start-up of
    // its own (the tests, the replay tool): the pictures, the sounds with their
    // output, and the fonts.
    explicit StartedAhead(SoundFactory makeSound);

    // The decoded sounds, and the output made for them, which plays from them.
    struct Sounds {
        std::unique_ptr<SoundSet> set;
        std::unique_ptr<SoundPort> output;
    };
    // Waits for them; throws Error as loading the sounds or making the output does.
    Sounds takeSounds();
    // Sets the program's icon, once, where start-up decodes one: the window maps
    // with it, and the error box of a start that failed has it too. Throws Error
    // when it does not decode. On the GUI thread.
    void setIcon();
    // Waits for the session bus, which Qt's accessibility bridge connects to on
    // the GUI thread when the window's first accessible change makes it.
    void takeBus();
    // The look-up of the window's fonts, handed over for the window to take
    // just before it is shown.
    using FontsJob = Ahead<std::function<void()>>;
    FontsJob handOverFonts();

private:
    using Job = std::function<void()>;
    std::optional<Ahead<Job>> m_fontconfig;
    std::optional<Ahead<std::function<QList<QImage>()>>> m_icon;
    std::optional<Ahead<std::function<bool()>>> m_bus;
    std::optional<Ahead<std::function<Sounds()>>> m_sounds;
    std::optional<FontsJob> m_fonts;

    void startWithTheApplication(SoundFactory makeSound);
};

} // namespace morvane
