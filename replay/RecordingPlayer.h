#pragma once

#include "SoundPlayer.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace morvane {

// A sound player that plays nothing and records what it is asked for.
class RecordingPlayer : public SoundPlayer {
public:
    void play(SoundId sound) override { requests.push_back(int(sound)); }
    void setAudible(bool isAudible) override { audible = isAudible; }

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
};

} // namespace morvane
