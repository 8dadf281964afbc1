/*
 * Falls through a list of openers by catching each one's Error and keeping the latest.
 */
#include "Outputs.h"

#include "OwnTexts.h"

#include "openal/OpenAlOutput.h"
#include "pipewire/PipeWireOutput.h"
#include "stream/StreamOutput.h"

#include <optional>

namespace morvane {

Outputs systemOutputs() {
    return {pipeWireOpener(), streamOpener(), openAlOpener()};
}

std::unique_ptr<Output> openFirst(const Outputs &outputs, const Opening &opening) {
    std::optional<Error> last;
    for (const Opener &open : outputs) {
        try {
            return open(opening);
        } catch (const Error &error) {
            // Asked only after a failure: an output that did open is returned even if giving up.
            if (error.cause() == ErrorCause::OutOfMemory || opening.giveUp())
                throw;
            last = error;
        }
    }
    if (last)
        throw *last;
    // Reached only when `outputs` is empty, since each failed opener sets `last`.
    fail(ownText(QT_TRANSLATE_NOOP("Morvane", "no sound output to open")), ErrorCause::NoSoundOutput);
}

} // namespace morvane
