#pragma once
// A progress bar for a wait of known length (a loading screen held for a few
// seconds): each time its object appears, the Filled image on it grows from
// empty to full over `seconds`, in game time or in real time.

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace pd {

class TimedFill : public Component {
public:
    float seconds = 1.0f;
    // Counts real time, so it runs on while the game is held still.
    bool realTime = false;

    // 0..1: how far the wait has got.
    float progress() const;

    void onEnable() override;
    void update() override;

    static void describe(TypeBuilder<TimedFill>& t);

private:
    double startedAt_ = 0.0;
    double now() const;
};

}  // namespace pd
