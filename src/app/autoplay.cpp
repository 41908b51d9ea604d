/*
 * Steps a bot through whole missions, one frame() call per game frame. Each call lifts last
 * frame's press, checks the stored progress, adopts a new mission controller if there is one,
 * looks for the end dialogues and then acts on phase_. The usual path is Briefing, Playing, Ended,
 * Leaving, and back to Briefing when startMission() gets the next controller; Done stops it for
 * good. A click takes two frames, so pointerHeld_ and pointerAt_ carry it over. phaseSince_ times
 * the waits in unscaled seconds, while mission length is measured in game time.
 */
#include "app/autoplay.h"

#include "app/autoplay_heli.h"
#include "app/autoplay_skydive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game_state/my_game_constants.h"
#include "menus/menus_script_handler.h"
#include "mission/gameplay_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/number_text.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/kit/fps_player.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace pd::app {
namespace {

constexpr int kFirstLevel = 1;
constexpr int kLastLevel = 8;
// Flown in the helicopter (autoplay_heli.h).
constexpr int kHelicopterLevel = 8;
// A player reads a dialogue for a moment before pressing its button.
constexpr float kReadSeconds = 0.4f;
constexpr float kDialogueSeconds = 1.0f;
// Longer than any scene load takes; after it the restart counts as lost.
constexpr float kLeaveSeconds = 10.0f;

bool shown(const Ref<GameObject>& g) { return g && g->activeInHierarchy(); }

bool usable(const Button& b) { return b.enabled() && b.interactable && b.gameObject().activeInHierarchy(); }

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

// Hit points are floats the stored health factor multiplies: they may lie far
// beyond the int range.
std::string hitPointsText(float hitPoints) {
    // Negative values become 0, and so does NaN, because std::max keeps its first argument when
    // the comparison fails. 37.5 becomes 38.
    const double rounded = std::round(std::max(0.0, static_cast<double>(hitPoints)));
    // Casting a double beyond the long long range is undefined, so 1e18 and above, infinity
    // included, go to toText() instead.
    if (!(rounded < 1e18)) return toText(hitPoints);
    return std::to_string(static_cast<long long>(rounded));
}

Transform& rootOf(Transform& t) {
    Transform* root = &t;
    while (root->parent()) root = root->parent();
    return *root;
}

Button* firstUsableButton(GameObject& root) {
    std::vector<Button*> buttons;
    root.getComponentsInChildren<Button>(buttons);
    for (Button* b : buttons)
        if (usable(*b)) return b;
    return nullptr;
}

}  // namespace

AutoplayTally Autoplay::lastRun;

Button* buttonCalling(GameObject& dialogue, const std::string& operation) {
    std::vector<Button*> buttons;
    dialogue.getComponentsInChildren<Button>(buttons);
    for (Button* b : buttons) {
        if (!usable(*b)) continue;
        for (const PersistentCall& call : b->onClick.persistentCalls())
            if (call.operation == operation) return b;
    }
    return nullptr;
}

// The stored values at construction are the baseline, so the first checkProgress() reports a
// change since then and not an old state.
Autoplay::Autoplay(AutoplaySettings settings) : settings_(settings) {
    unlockedSeen_ = PlayerPrefs::GetInt(MyGameConstants::unlockedLevelPref, 1);
    cashSeen_ = PlayerPrefs::GetInt(MyGameConstants::cashPref, 0);
}

Autoplay::~Autoplay() = default;

void Autoplay::prepareStoredLevel() {
    int level = PlayerPrefs::GetInt(MyGameConstants::currentLevelPref, 1);
    if (level < kFirstLevel || level > kLastLevel) level = kFirstLevel;
    // The unlocked level is raised and never lowered: level 5 with 3 unlocked stores 5, level 2
    // with 6 unlocked keeps 6.
    PlayerPrefs::SetInt(MyGameConstants::currentLevelPref, level);
    // The menu offers only open levels: the ones before count as played.
    PlayerPrefs::SetInt(MyGameConstants::unlockedLevelPref,
                        std::max(level, PlayerPrefs::GetInt(MyGameConstants::unlockedLevelPref, 1)));
}

// Marks the run as failed and logs it, but does not stop it; a caller that wants to stop sets the
// phase itself.
void Autoplay::fail(const std::string& what) {
    checkFailed_ = true;
    Log::error("autoplay: check failed: " + what);
}

void Autoplay::checkProgress() {
    // The store holds any int, so a balance may come in below 0 from outside;
    // what the game must never do is leave one there when it changes cash.
    const int cash = PlayerPrefs::GetInt(MyGameConstants::cashPref, 0);
    // 100 to -20 is reported; a balance that was -50 from the start and stays there is not.
    // cashReported_ limits this to one report a run.
    if (cash != cashSeen_ && cash < 0 && !cashReported_) {
        cashReported_ = true;
        fail("cash went from " + std::to_string(cashSeen_) + " to " + std::to_string(cash) + ", below 0");
    }
    cashSeen_ = cash;
    const int unlocked = PlayerPrefs::GetInt(MyGameConstants::unlockedLevelPref, 1);
    if (unlocked < unlockedSeen_)
        fail("UnlockedLevelsPrefs went down from " + std::to_string(unlockedSeen_) + " to " + std::to_string(unlocked));
    // Taken over even after a drop, so one drop is reported once and not on each later frame.
    unlockedSeen_ = unlocked;
}

// `controller` must be a Gameplay_Script_Handler, as the cast is unchecked. The test for an
// undecided mission has to come before level_ and phase_ are overwritten, since it reads the old
// mission's values.
void Autoplay::startMission(Component& controller) {
    auto& gsh = static_cast<Gameplay_Script_Handler&>(controller);
    // A mission scene that went away undecided, unless the bot itself gave it up.
    if ((phase_ == Phase::Briefing || phase_ == Phase::Playing) && controller_.get() != &controller && level_ > 0)
        fail("the mission of level " + std::to_string(level_) + " ended without a dialogue");
    controller_ = &controller;
    level_ = gsh.selectedLevel_Prefs;
    missionStart_ = Time::time();
    missionWallStart_ = std::chrono::steady_clock::now();
    lastHitPoints_ = 0.0f;
    phase_ = Phase::Briefing;
    phaseSince_ = Time::unscaledTime();
    sawComplete_ = sawFail_ = false;
    bothReported_ = false;
    givingUp_ = false;
    backPressedAt_ = -1e9f;
    // The cached player and the pilots' memory belong to the last mission; dropping them makes
    // body() search again and the pilots start fresh.
    body_ = nullptr;
    pilot_.reset();
    guide_.reset();
    if (skyDive_) skyDive_->reset();
    if (heli_) heli_->reset();
}

void Autoplay::endMission(bool completed, const std::string& how) {
    ++tally_.missions;
    ++(completed ? tally_.completed : tally_.failed);
    const double played = Time::time() - missionStart_;
    tally_.gameSeconds += played;
    tally_.wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - missionWallStart_).count();
    // The sky dive and the flight have no hit points to count.
    const std::string health =
        level_ == 1 || level_ == kHelicopterLevel ? "" : ", " + hitPointsText(lastHitPoints_) + " hit points left";
    Log::status("autoplay: mission " + std::to_string(tally_.missions) + ", level " + std::to_string(level_) + ": " +
                how + " " + seconds(played) + " s" + health);
    phase_ = Phase::Ended;
    phaseSince_ = Time::unscaledTime();
    // finished() counts the mission just added: with settings_.missions at 3, the third end closes
    // the run. At 0 it is never true.
    if (finished()) {
        phase_ = Phase::Done;
        close();
    }
}

std::string Autoplay::closingLine() const {
    return "autoplay: " + std::to_string(tally_.missions) + " missions, " + std::to_string(tally_.completed) +
           " completed, " + std::to_string(tally_.failed) + " failed";
}

// Later calls do nothing, so lastRun and the logged line hold the tally of the first one.
void Autoplay::close() {
    if (closed_) return;
    closed_ = true;
    lastRun = tally_;
    Log::status(closingLine());
}

// Returns true only when the press went down on `button` itself. After false, a caller waiting for
// the button keeps its phase and tries again on a later frame, by when whatever lay on top may be
// gone.
bool Autoplay::clickWithPointer(InputState& input, Button& button) {
    const auto* rect = button.getComponent<RectTransform>();
    UiSystem* ui = UiSystem::current();
    if (!rect || !ui) return false;
    const Vector2 at = rect->screenRect().center();
    Component* receiver = ui->receiverAt(at);
    Vector2 pressAt = at;
    if (receiver != &button) {
        // Something lies over it (an advertisement, a notice): get rid of
        // that first, through its own button.
        auto* over = dynamic_cast<Button*>(receiver);
        if (!over || !usable(*over)) {
            // A screen of its own over the game's (an advertisement's dimmed
            // backdrop): its button may be anywhere on it. Inside the game's
            // own screens nothing is pressed but the button asked for.
            over = nullptr;
            const Graphic* g = ui->raycast(at);
            // With no graphic hit, the root falls back to the button's own, the comparison below
            // finds them equal and nothing is pressed.
            Transform& root = rootOf(g ? g->transform() : button.transform());
            if (&root != &rootOf(button.transform())) over = firstUsableButton(root.gameObject());
            const auto* overRect = over ? over->getComponent<RectTransform>() : nullptr;
            if (!overRect) return false;
            pressAt = overRect->screenRect().center();
            // The button found must be reachable at its own centre too, or the press would land on
            // yet another thing.
            if (ui->receiverAt(pressAt) != over) return false;
        }
        input.pointerDown(pressAt);
        pointerHeld_ = true;
        pointerAt_ = pressAt;
        return false;
    }
    input.pointerDown(at);
    pointerHeld_ = true;
    pointerAt_ = at;
    return true;
}

void Autoplay::goToNextLevel() {
    // Level 3 leads to 4 and 8 wraps to 1; a level outside 1..8, such as the initial 0, also gives
    // 1.
    const int next = level_ >= kLastLevel || level_ < kFirstLevel ? kFirstLevel : level_ + 1;
    PlayerPrefs::SetInt(MyGameConstants::currentLevelPref, next);
    World::current().loadScene("GamePlay");
    phase_ = Phase::Leaving;
    phaseSince_ = Time::unscaledTime();
}

// Books the mission as failed at once. The phase becomes Ended, so a failure dialogue that shows
// up later is not counted a second time; givingUp_ sends the Ended step through the pause
// dialogue.
void Autoplay::giveUp() {
    ++tally_.missions;
    ++tally_.failed;
    const double played = Time::time() - missionStart_;
    tally_.gameSeconds += played;
    tally_.wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - missionWallStart_).count();
    Log::status("autoplay: mission " + std::to_string(tally_.missions) + ", level " + std::to_string(level_) +
              ": gave up after " + seconds(played) + " s");
    givingUp_ = true;
    phase_ = Phase::Ended;
    phaseSince_ = Time::unscaledTime();
    if (finished()) {
        phase_ = Phase::Done;
        close();
    }
}

// The cached player is kept while it is active and enabled; otherwise the world is searched again,
// on each call until one turns up. May return nullptr.
FpsPlayer* Autoplay::body() {
    FpsPlayer* b = body_.get();
    if (!b || !b->gameObject().activeInHierarchy() || !b->enabled()) {
        b = World::current().findObjectOfType<FpsPlayer>();
        body_ = b;
    }
    return b;
}

void Autoplay::frame(InputState& input) {
    // A press from the last frame comes up where it went down: a click.
    if (pointerHeld_) {
        input.pointerUp(pointerAt_);
        pointerHeld_ = false;
    }
    // The helicopter's keys are held only while the bot flies it.
    const bool flying = phase_ == Phase::Playing && level_ == kHelicopterLevel;
    // phase_ still holds what the last frame left, so the keys are let go on the first frame after
    // the flight ended.
    if (heli_ && !flying) heli_->release(input);
    checkProgress();
    if (phase_ == Phase::Done) {
        feedInput(input, {});
        return;
    }
    const float now = Time::unscaledTime();
    Gameplay_Script_Handler* gsh = Gameplay_Script_Handler::gsh.get();
    if (gsh && gsh != controller_.get()) startMission(*gsh);
    if (!gsh && settings_.throughMenu) {
        if (Menus_Script_Handler* menu = Menus_Script_Handler::msh.get()) {
            menuFrame(input, *menu);
            return;
        }
    }
    menuSince_ = -1.0f;
    if (!gsh) {
        feedInput(input, {});
        if (phase_ == Phase::Leaving && now - phaseSince_ > kLeaveSeconds) {
            fail("no mission scene came after leaving level " + std::to_string(level_));
            phase_ = Phase::WaitMission;
        }
        return;
    }

    const bool complete = shown(gsh->level_complete);
    const bool failed = shown(gsh->level_fail);
    // Kept for the whole mission, because the two dialogues may show in different frames and the
    // Ended phase still needs to know which came.
    sawComplete_ = sawComplete_ || complete;
    sawFail_ = sawFail_ || failed;
    if (sawComplete_ && sawFail_ && !bothReported_) {
        bothReported_ = true;
        fail("level " + std::to_string(level_) + " showed both the completion and the failure dialogue");
    }

    if ((phase_ == Phase::Briefing || phase_ == Phase::Playing) && (complete || failed)) {
        feedInput(input, {});
        // If both dialogues appear in the same frame, the mission counts as completed.
        endMission(complete, complete ? "completed in" : "failed in");
        return;
    }

    switch (phase_) {
        case Phase::WaitMission:
        case Phase::Done:
            feedInput(input, {});
            break;
        case Phase::Briefing: {
            feedInput(input, {});
            if (!shown(gsh->objective_dailoug) || shown(gsh->loadingScreenObject)) {
                // The reading time starts over while the dialogue is hidden or the loading screen
                // is up, so it counts from the moment a player could read it.
                phaseSince_ = now;
                break;
            }
            if (now - phaseSince_ < kReadSeconds) break;
            Button* ok = buttonCalling(*gsh->objective_dailoug, "Ok_dailoug_pressed");
            if (!ok) ok = firstUsableButton(*gsh->objective_dailoug);
            if (ok && clickWithPointer(input, *ok)) {
                phase_ = Phase::Playing;
                phaseSince_ = now;
            }
            break;
        }
        case Phase::Playing: {
            if (shown(gsh->pause_dailoug)) {
                // Paused by whoever watches the window: hands off until they resume.
                feedInput(input, {});
                break;
            }
            if (shown(gsh->objective_dailoug)) {
                // New objectives during the mission: read and confirm them.
                phase_ = Phase::Briefing;
                phaseSince_ = now;
                feedInput(input, {});
                break;
            }
            // Measured in game time, so the limit does not depend on how fast the run is
            // simulated. It stands before the level branches and so holds for the flight, the dive
            // and the missions on foot.
            if (Time::time() - missionStart_ > settings_.giveUpAfter) {
                feedInput(input, {});
                giveUp();
                break;
            }
            if (level_ == kHelicopterLevel) {
                if (!heli_) {
                    heli_ = std::make_unique<HeliPilot>();
                    heli_->reset();
                }
                // Neutral controls go in first; step() then works the helicopter's own keys on the
                // same input, and the other order could wipe them.
                feedInput(input, {});
                heli_->step(input);
                break;
            }
            if (level_ == 1) {
                if (!skyDive_) {
                    skyDive_ = std::make_unique<SkyDivePilot>();
                    skyDive_->reset();
                }
                const SkyDivePilot::Step dive = skyDive_->step(*gsh);
                if (dive.press) clickWithPointer(input, *dive.press);
                feedInput(input, dive.controls);
                break;
            }
            FpsPlayer* player = body();
            if (player) {
                // Saved each frame, because endMission() reports it when the player may already be
                // gone.
                lastHitPoints_ = player->hitPoints;
                pilot_.setObjective(guide_.look(*player));
            }
            feedInput(input, player ? pilot_.step(*player) : PilotInput{});
            break;
        }
        case Phase::Ended: {
            feedInput(input, {});
            if (now - phaseSince_ < kDialogueSeconds) break;
            if (givingUp_) {
                // Through the pause dialogue, as a player who gives up would.
                if (shown(gsh->pause_dailoug)) {
                    if (Button* restart = buttonCalling(*gsh->pause_dailoug, "restart_game_play"))
                        if (clickWithPointer(input, *restart)) {
                            phase_ = Phase::Leaving;
                            phaseSince_ = now;
                        }
                } else if (shown(gsh->level_fail)) {
                    if (Button* restart = buttonCalling(*gsh->level_fail, "restart_game_play"))
                        if (clickWithPointer(input, *restart)) {
                            phase_ = Phase::Leaving;
                            phaseSince_ = now;
                        }
                } else if (now - backPressedAt_ > 1.0f) {
                    // Pressed at most once a second until the pause or failure dialogue is up, so
                    // a dialogue slow to appear does not get a second press right away.
                    input.pressBackKey();
                    backPressedAt_ = now;
                }
            } else if (sawComplete_ && settings_.throughMenu) {
                // Stored before the click, since the menu part picks its level from it.
                nextLevel_ = level_ + 1;
                Button* next = buttonCalling(*gsh->level_complete, "NextButtonNewForChest");
                if (!next) next = buttonCalling(*gsh->level_complete, "next_button_pressed");
                if (next)
                    if (clickWithPointer(input, *next)) {
                        phase_ = Phase::Leaving;
                        phaseSince_ = now;
                    }
            } else if (sawComplete_) {
                goToNextLevel();
            } else if (Button* home = settings_.throughMenu ? buttonCalling(*gsh->level_fail, "home") : nullptr) {
                // A loss wants the same level again. Without a usable home button the branch below
                // restarts the mission instead.
                nextLevel_ = level_;
                if (clickWithPointer(input, *home)) {
                    phase_ = Phase::Leaving;
                    phaseSince_ = now;
                }
            } else if (Button* restart = buttonCalling(*gsh->level_fail, "restart_game_play")) {
                if (clickWithPointer(input, *restart)) {
                    phase_ = Phase::Leaving;
                    phaseSince_ = now;
                }
            } else if (now - phaseSince_ > kLeaveSeconds) {
                // Reached when neither button could be found for ten seconds after the mission
                // ended; without a way out the run stops here.
                fail("the failure dialogue of level " + std::to_string(level_) + " has no restart button");
                phase_ = Phase::Done;
                close();
            }
            break;
        }
        case Phase::Leaving:
            feedInput(input, {});
            // The next button of levels 2 and 3 opens the reward chest first.
            if (rewardChest(input, *gsh)) phaseSince_ = now;
            if (now - phaseSince_ > kLeaveSeconds) {
                fail("level " + std::to_string(level_) + " was not left");
                // The phase stays Leaving, so a level that hangs is reported again about every ten
                // seconds. A new controller ends the wait through startMission().
                phaseSince_ = now;
            }
            break;
    }
}

}  // namespace pd::app
