#pragma once
// The figures of the completion dialogue: health left, head shots, kills
// and accuracy, filled each time the dialogue is shown. Health and kills
// are read from the mission; the mission counts no head shots or misses,
// so those two are drawn at random within fixed bounds. Level 1, the sky
// dive, shows none.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

class StatsValueScriptOnLevComplete : public pd::Component {
public:
    // The rows of the block, hidden until filled.
    std::vector<pd::Ref<pd::GameObject>> Stats;
    pd::Ref<pd::Text> HealthText;
    pd::Ref<pd::Text> HeadShotText;
    pd::Ref<pd::Text> KillCountText;
    pd::Ref<pd::Text> AccuracyText;
    // The HUD's health bar; its fill is the player's share of health.
    pd::Ref<pd::Image> Health;

    static constexpr int lowestAccuracy = 62;
    static constexpr int highestAccuracy = 90;

    void HealthCounter();
    void HeadShotCounter();
    void KillCounter();
    void AccuracyCounter();

    // n / r for a random r in 0..n-1; 0 when r is 0 (and when n is 0 or less).
    static int headShots(int totalEnemies, int r);

    void onEnable() override;

    static void describe(pd::TypeBuilder<StatsValueScriptOnLevComplete>& t);

private:
    int totalEnemies() const;
};
