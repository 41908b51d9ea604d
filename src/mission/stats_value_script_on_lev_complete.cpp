/*
 * Fills the statistics rows of the completion screen each time it is enabled, except on level 1 or
 * without a mission. Health is read from a bar's fill and kills from the level's enemy total,
 * while head shots and accuracy are drawn at random, so they differ from one showing to the next.
 */
#include "mission/stats_value_script_on_lev_complete.h"

#include <string>

#include "mission/gameplay_script_handler.h"
#include "mission/level_model.h"
#include "platform/core/game_object.h"
#include "platform/core/number_text.h"
#include "platform/core/random.h"

void StatsValueScriptOnLevComplete::describe(pd::TypeBuilder<StatsValueScriptOnLevComplete>& t) {
    using S = StatsValueScriptOnLevComplete;
    t.field("Stats", &S::Stats)
        .field("HealthText", &S::HealthText)
        .field("HeadShotText", &S::HeadShotText)
        .field("KillCountText", &S::KillCountText)
        .field("AccuracyText", &S::AccuracyText)
        .field("Health", &S::Health);
}
PD_COMPONENT(StatsValueScriptOnLevComplete)

namespace {
void setLabel(const pd::Ref<pd::Text>& label, std::string text) {
    if (pd::Text* t = label.get()) t->setText(std::move(text));
}
}  // namespace

void StatsValueScriptOnLevComplete::onEnable() {
    const Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get();
    if (!mission || mission->selectedLevel_Prefs == 1) return;
    for (const pd::Ref<pd::GameObject>& row : Stats)
        if (pd::GameObject* g = row.get()) g->setActive(true);
    HealthCounter();
    HeadShotCounter();
    KillCounter();
    AccuracyCounter();
}

int StatsValueScriptOnLevComplete::totalEnemies() const {
    const Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get();
    const LevelModel* level = mission ? mission->currentLevel() : nullptr;
    // Without a mission or a current level the count is 0, which the counters below accept.
    return level ? level->TotalNoEnemies : 0;
}

void StatsValueScriptOnLevComplete::HealthCounter() {
    const pd::Image* bar = Health.get();
    // A fill of 0.75 is shown as 75; a missing bar counts as 0.
    const float share = bar ? bar->fillAmount() : 0.0f;
    setLabel(HealthText, pd::toText(share * 100.0f) + " % ");
}

int StatsValueScriptOnLevComplete::headShots(int totalEnemies, int r) {
    // With no enemies the range of r is empty: no head shots, not a division by nothing.
    if (totalEnemies <= 0 || r == 0) return 0;
    // Whole-number division keeps the result between 1 and the total: with 10 enemies, r = 1 gives
    // 10, r = 3 gives 3 and r = 9 gives 1.
    return totalEnemies / r;
}

void StatsValueScriptOnLevComplete::HeadShotCounter() {
    const int n = totalEnemies();
    // The upper bound is exclusive, so r stays below n; range() is not called on an empty range.
    const int r = n > 0 ? pd::Random::range(0, n) : 0;
    setLabel(HeadShotText, std::to_string(headShots(n, r)));
}

void StatsValueScriptOnLevComplete::KillCounter() { setLabel(KillCountText, std::to_string(totalEnemies())); }

void StatsValueScriptOnLevComplete::AccuracyCounter() {
    // The + 1 lets highestAccuracy itself be drawn.
    setLabel(AccuracyText, std::to_string(pd::Random::range(lowestAccuracy, highestAccuracy + 1)) + " % ");
}
