#pragma once

#include "Error.h"
#include "SoundPort.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace morvane {

// A sound player that plays nothing and records what it is asked for. Told to,
// it refuses the next request for one sound as a failing output would: the error
// is kept for the window to take, and the call returns.
class RecordingPlayer : public SoundPort {
public:
    void play(SoundId sound) noexcept override {
        requests.push_back(int(sound));
        if (int(sound) == refuseNext) {
            refuseNext = -1;
            error = Error(ErrorCause::SoundOutputFailed, "the sound output refused");
        }
    }
    void setAudible(bool isAudible) noexcept override { audible = isAudible; }
    std::optional<Error> takeError() noexcept override { return std::exchange(error, std::nullopt); }

    // The requests since the last take, as "0,1" or "-" for none.
    QString take() {
        QStringList parts;
        for (int index : requests)
            parts << QString::number(index);
        requests.clear();
        return parts.isEmpty() ? QStringLiteral("-") : parts.join(QLatin1Char(','));
    }

    std::vector<int> requests;
    bool audible = true;
    int refuseNext = -1; // a SoundId
    std::optional<Error> error;
};

} // namespace morvane
