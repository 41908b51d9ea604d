#pragma once
// The autoplay bot: plays missions through the named input only, the way a
// player's thumbs would. It reads the world as the player's eyes would (where
// things are, what the crosshair is on, what is in sight, the HUD's health
// and ammunition) and never calls game operations: it feeds the move and
// look axes, taps fire, reload and weapon keys, and clicks dialogue buttons
// through the UI pointer. A test and demo tool, not part of the game.
//
// Pilot: one fight, frame by frame (path following, aiming, firing, cover,
// grenades). Autoplay: the missions around it (loading screen, objectives,
// the end dialogues, the next level) and the checks of the stored progress.

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/autoplay_objectives.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Gameplay_Script_Handler;

namespace pd {
class Button;
class Collider;
class FpsPlayer;
class InputState;
class WeaponList;
}  // namespace pd

namespace pd::app {

// What the pilot does with the controls in one frame.
struct PilotInput {
    Vector2 move;   // "Joystick Move X/Y": strafe, forward
    Vector2 look;   // "Mouse X/Y": turn rates, as a swipe
    bool fire = false;
    bool reload = false;
    bool jump = false;
    bool selectGrenade = false;
    // A weapon slot to draw with its number key (1..10), or -1.
    int selectSlot = -1;
};

class Pilot {
public:
    enum class Mode { Idle, Advance, Engage, Cover, Grenade };

    struct Tuning {
        // A visible enemy closer than this is fought standing; farther ones are approached.
        float engageRange = 22.0f;
        // Enemies farther than this are not looked for.
        float sightRange = 120.0f;
        // Hit points lost within hurtWindow seconds that send the pilot to cover.
        float hurtDamage = 10.0f;
        float hurtWindow = 2.5f;
        float coverSeconds = 3.0f;
        float coverCooldown = 6.0f;
        // Two enemies this close to each other are a group worth a grenade.
        float groupRadius = 5.0f;
        float grenadeMin = 7.0f;
        float grenadeMax = 22.0f;
        float grenadeCooldown = 6.0f;
        // Degrees of aim error that give full turn speed; smaller errors turn slower.
        float turnSpan = 20.0f;
        // Seconds from an enemy coming into view to the first shot at it: at
        // least reaction, up to reactionSpread more.
        float reaction = 0.3f;
        float reactionSpread = 0.25f;
        // Shortest time between two taps of the fire button.
        float tapInterval = 0.25f;
        // How far (metres) the aim wanders round the point it wants.
        float wobble = 0.25f;
        // The navigation areas it walks and hides on: all but ground marked deadly.
        int areaMask = ~(1 << ObjectiveGuide::deadlyArea);
        // A friend this close to where a grenade would land gets no grenade.
        float spareRadius = 8.0f;
    };

    Tuning tuning;

    // Forgets the last fight (a new mission).
    void reset();
    // This frame's controls for the player `body`, from what it sees now.
    PilotInput step(FpsPlayer& body);
    // What the mission asks for between fights (autoplay_objectives.h).
    void setObjective(const Objective& objective) { objective_ = objective; }

    Mode mode() const { return mode_; }
    // The enemy being fought or walked to; nullptr when none is known.
    GameObject* target() const { return target_.get(); }
    // Whether the last step's crosshair ray rested on an enemy collider.
    bool crosshairOnEnemy() const { return crosshairOnEnemy_; }
    const std::vector<Vector3>& path() const { return path_; }

    // The turn rates (lookX, lookY) that bring the view from `forward` toward
    // `point` seen from `eye`.
    Vector2 lookToward(Vector3 eye, Vector3 forward, Vector3 point) const;

private:
    struct Foe {
        Ref<GameObject> object;
        Ref<Component> brain;  // the enemy's AI, whose death the eyes see
        std::vector<Ref<Collider>> hitBoxes;
        Vector3 aim;           // the middle of its hit colliders
        Vector3 offset;        // aim - the object's position, at the last measure
        bool visible = false;
        float distance = 0.0f;
    };

    void scanForSoldiers(float now);
    void lookForFoes(Vector3 eye, float now);
    // Measures the foe's aim point from its hit boxes; false when none is left.
    bool measure(Foe& f);
    bool alive(const Foe& f) const;
    bool canSee(Vector3 eye, const Foe& f) const;
    Foe* pickTarget();
    Vector3 steerAlongPath(Vector3 feet, Vector3 goal, float now);
    bool findCover(Vector3 feet, Vector3& out);
    Vector2 moveInput(const FpsPlayer& body, Vector3 worldDirection, float speed) const;
    void handleWeapons(FpsPlayer& body, PilotInput& in, bool foeInSight, float now);
    bool grenadeReady(const WeaponList& weapons, int& slot) const;
    bool groupFor(Vector3 feet, Vector3& centre) const;
    float throwPitch(float distance, float rise) const;
    void trackHealth(const FpsPlayer& body, float now);
    float recentDamage(float now) const;
    void learnLook(Vector2 applied, Vector3 forward);
    Vector3 wobble(float now);

    Mode mode_ = Mode::Idle;
    Objective objective_;
    std::vector<Foe> known_;  // every soldier found by the last scan
    std::vector<Foe> foes_;   // the living ones in sight range, at the last look
    float nextLook_ = 0.0f;
    float nextScan_ = 0.0f;
    Ref<GameObject> target_;
    bool crosshairOnEnemy_ = false;

    std::vector<Vector3> path_;
    std::size_t corner_ = 0;
    Vector3 pathGoal_{};
    float pathAt_ = -1e9f;
    std::uint32_t navVersion_ = 0;
    Vector3 stuckFrom_{};
    float stuckAt_ = 0.0f;
    float nudgeUntil_ = -1.0f;
    float nudgeSide_ = 1.0f;
    bool jumpNext_ = false;

    std::vector<std::pair<float, float>> hits_;  // (time, hit points lost)
    float lastHitPoints_ = -1.0f;
    float coverUntil_ = -1.0f;
    float coverReadyAt_ = 0.0f;
    Vector3 coverSpot_{};
    bool coverFound_ = false;

    float grenadeReadyAt_ = 0.0f;
    float grenadeStarted_ = 0.0f;
    int grenadeReturnSlot_ = -1;
    int grenadeAmmoBefore_ = 0;
    Vector3 grenadeAim_{};
    bool grenadeThrown_ = false;

    bool firedLastFrame_ = false;
    float fireAllowedAt_ = 0.0f;
    float lastTapAt_ = -1e9f;
    bool sawTarget_ = false;
    Ref<GameObject> seenTarget_;
    std::minstd_rand rng_{1};
    std::uniform_real_distribution<float> unit_{0.0f, 1.0f};
    Vector3 wobbleFrom_{}, wobbleTo_{};
    float wobbleAt_ = 0.0f, wobbleUntil_ = -1.0f;
    std::uint32_t frames_ = 0;
    float weaponKeyAt_ = -1.0f;

    // The view's answer to the last look input, so an inverted look setting
    // is noticed and followed.
    Vector2 lookSign_{1.0f, 1.0f};
    Vector2 lastLook_{};
    Vector3 lastForward_{};
    int wrongYaw_ = 0;
    int wrongPitch_ = 0;

    std::vector<Vector3> scratchPath_;
    std::vector<Collider*> scratchColliders_;
    std::vector<Foe> scratchFoes_;
    std::vector<Component*> scratchSoldiers_;
    int shotMask_ = ~0;
    float deadzone_ = 0.2f;
};

// Writes a frame's controls as named input: axes held, buttons tapped.
void feedInput(InputState& input, const PilotInput& controls);

struct AutoplaySettings {
    // Missions to play before the run ends; 0 plays on until the run's limit.
    int missions = 0;
    // Game seconds after which a mission is given up and restarted.
    float giveUpAfter = 420.0f;
    // Missions are started and left through the main menu: consent, level
    // selection, the weapon screen; a win goes on by the completion
    // dialogue's next button, a loss goes home.
    bool throughMenu = false;
};

// Outcome counts of a run so far.
struct AutoplayTally {
    int missions = 0;
    int completed = 0;
    int failed = 0;
    double gameSeconds = 0.0;  // played in missions that ended
    double wallSeconds = 0.0;  // the real time those missions took to run
};

class SkyDivePilot;
class HeliPilot;

class Autoplay {
public:
    explicit Autoplay(AutoplaySettings settings);
    ~Autoplay();

    // Before the first scene: the stored level is one the bot can play
    // (1..8), and open.
    static void prepareStoredLevel();

    // Once a frame, before the input settles.
    void frame(InputState& input);

    bool finished() const { return settings_.missions > 0 && tally_.missions >= settings_.missions; }
    // A broken check of the stored progress or of the mission's outcome.
    bool checkFailed() const { return checkFailed_; }
    const AutoplayTally& tally() const { return tally_; }
    // "autoplay: 4 missions, 3 completed, 1 failed"
    std::string closingLine() const;
    // Logs the closing line once.
    void close();

    // The run that ended last in this process (the benchmark reads it).
    static AutoplayTally lastRun;

private:
    enum class Phase { WaitMission, Briefing, Playing, Ended, Leaving, Done };

    void startMission(Component& controller);
    void endMission(bool completed, const std::string& how);
    void checkProgress();
    // Presses the button with the pointer over its middle: down now, up next
    // frame. When something lies over it, that thing's own button is pressed
    // instead and the answer is false, as it is while nothing can be pressed.
    bool clickWithPointer(InputState& input, Button& button);
    // On the reward chest's screen: opens the chest, then claims what it
    // held (autoplay_chest.cpp). False when the screen is not up.
    bool rewardChest(InputState& input, Gameplay_Script_Handler& mission);
    void goToNextLevel();
    void giveUp();
    // The menu's part: answers what is on screen with one click at a time.
    void menuFrame(InputState& input, Component& menu);
    // The level to start next from level selection.
    int levelToPlay(int levelButtons, const std::vector<bool>& open) const;
    void fail(const std::string& what);
    FpsPlayer* body();

    AutoplaySettings settings_;
    AutoplayTally tally_;
    Pilot pilot_;
    ObjectiveGuide guide_;
    // Level 1's dive (autoplay_skydive.h); created with the first dive.
    std::unique_ptr<SkyDivePilot> skyDive_;
    // Level 8's helicopter (autoplay_heli.h); created with the first flight.
    std::unique_ptr<HeliPilot> heli_;
    Phase phase_ = Phase::WaitMission;
    Ref<Component> controller_;
    Ref<FpsPlayer> body_;
    int level_ = 0;
    double missionStart_ = 0.0;
    std::chrono::steady_clock::time_point missionWallStart_{};
    float lastHitPoints_ = 0.0f;
    float phaseSince_ = 0.0f;  // unscaled seconds
    float backPressedAt_ = -1e9f;
    bool sawComplete_ = false;
    bool sawFail_ = false;
    bool bothReported_ = false;
    bool cashReported_ = false;
    bool pointerHeld_ = false;
    Vector2 pointerAt_{};
    bool givingUp_ = false;
    int unlockedSeen_ = 0;
    int cashSeen_ = 0;
    // Through the menu: the level wanted next (0: the highest open one), and
    // when the menu was entered and last clicked (unscaled seconds).
    int nextLevel_ = 0;
    float menuSince_ = -1.0f;
    float menuClickAt_ = -1e9f;
    bool checkFailed_ = false;
    bool closed_ = false;
};

// The button under `dialogue` whose click calls `operation`; nullptr when
// there is none that is active and interactable.
Button* buttonCalling(GameObject& dialogue, const std::string& operation);

}  // namespace pd::app
