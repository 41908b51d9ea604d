/*
 * Shows how far the mission's loading wait has come. Enabling the screen stamps the game time and
 * picks the level's tip; each update then recomputes the bar from the time passed since that
 * stamp, so nothing accumulates.
 */
#include "mission/loading_screen.h"

#include "mission/gameplay_script_handler.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

void LoadingScreen::describe(pd::TypeBuilder<LoadingScreen>& t) {
    t.field("bar", &LoadingScreen::bar).field("tip", &LoadingScreen::tip).field("tips", &LoadingScreen::tips);
}
PD_COMPONENT(LoadingScreen)

float LoadingScreen::progress() const {
    // The controller's wait counts game time from the moment it shows the screen, as this does.
    return pd::Mathf::Clamp01((pd::Time::time() - shownAt_) / Gameplay_Script_Handler::loadingScreenTime);
}

void LoadingScreen::onEnable() {
    // Stamped on every enable, so a second showing starts from an empty bar.
    shownAt_ = pd::Time::time();
    if (pd::Image* b = bar.get()) b->setFillAmount(0.0f);
    const Gameplay_Script_Handler* gsh = Gameplay_Script_Handler::gsh.get();
    if (!gsh) return;
    const int level = gsh->selectedLevel_Prefs;
    // The range tests come first so that empty() is never asked of an entry outside the vector:
    // with 4 entries, levels 1 to 3 can have a tip.
    if (level < 1 || level >= static_cast<int>(tips.size()) || tips[static_cast<std::size_t>(level)].empty()) {
        pd::Log::error("LoadingScreen: level " + std::to_string(level) + " has no loading tip (" +
                       std::to_string(tips.size()) + " entries)");
        return;
    }
    if (pd::Text* t = tip.get()) t->setText(tips[static_cast<std::size_t>(level)]);
}

void LoadingScreen::update() {
    if (pd::Image* b = bar.get()) b->setFillAmount(progress());
}
