#pragma once
// The autoplay bot's hands in the sky dive of level 1: it presses the start
// button of the opening dialogue, watches or skips the aircraft intro, then
// steers the fall (and the canopy) onto the landing zone with the move stick,
// turning the follow camera with the look axes when the zone falls behind.
// Like the on-foot pilot it only reads the world and feeds named input; the
// button it wants pressed is handed back for the bot to click.

#include <random>

#include "app/autoplay.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Gameplay_Script_Handler;

namespace pd::app {

class SkyDivePilot {
public:
    struct Step {
        PilotInput controls;
        // A button to click this frame with the UI pointer, or none.
        Button* press = nullptr;
    };

    struct Tuning {
        // How long a player takes over a dialogue, and over the intro before skipping it.
        float readSeconds = 0.6f;
        float readSpread = 0.8f;
        // Chance of skipping the intro once the skip button shows.
        float skipChance = 0.5f;
        float skipAfterMin = 0.5f;
        float skipAfterMax = 3.0f;
        // Seconds from seeing the body fall to the first push.
        float reaction = 0.4f;
        float reactionSpread = 0.6f;
        // The landing point is aimed this close to the zone's middle, metres.
        float aimTolerance = 4.0f;
        // Full push for an error this large or larger, metres.
        float fullPushError = 25.0f;
        // The camera is turned when the way to the zone is more than this off its forward, degrees.
        float cameraSlack = 25.0f;
        // How much the thumb wanders on the stick.
        float wobble = 0.08f;
    };

    Tuning tuning;

    // Forgets the last dive (a new mission); the random draws come from the run's seed.
    void reset();
    Step step(Gameplay_Script_Handler& mission);

    // Where the pilot expects to come down if it let go now (last step).
    Vector3 predictedLanding() const { return predicted_; }

private:
    float unit() { return unit_(rng_); }

    std::minstd_rand rng_{1};
    std::uniform_real_distribution<float> unit_{0.0f, 1.0f};
    bool planned_ = false;
    float readFor_ = 0.0f;
    bool skip_ = false;
    float skipAfter_ = 0.0f;
    float reaction_ = 0.0f;
    float dialogueSince_ = -1.0f;
    float skipSince_ = -1.0f;
    float fallingSince_ = -1.0f;
    Vector3 predicted_{};
};

}  // namespace pd::app
