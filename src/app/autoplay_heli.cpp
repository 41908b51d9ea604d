/*
 * Flies a helicopter through simulated keys, as a feedback loop that runs once per step. Each step
 * reads the body's position and velocity, takes a goal from the held point or from routeGoal, and
 * turns the errors in heading, distance and height into seven yes/no decisions for press. press
 * compares them with held_ and passes on only the changes, so held_ has to mirror the keys that
 * are really down. Losing the controls lets go of the keys and restarts the reaction delay, while
 * reset redraws the pilot's personal delay and margins.
 */
#include "app/autoplay_heli.h"

#include <cmath>

#include "mission/checkpoint.h"
#include "mission/maptrigger.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/look/look_at_target.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "player/control_panel.h"
#include "player/helicopter_controller.h"

namespace pd::app {
namespace {

Vector3 flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

constexpr int kGroundLayers = 1;

}  // namespace

KeyCode HeliPilot::keyOf(Control c) {
    switch (c) {
        case Control::Climb: return KeyCode::Space;
        case Control::Descend: return KeyCode::C;
        case Control::Forward: return KeyCode::W;
        case Control::Left: return KeyCode::A;
        case Control::Right: return KeyCode::D;
        case Control::TurnLeft: return KeyCode::Q;
        case Control::TurnRight: return KeyCode::E;
        case Control::Count: break;
    }
    return KeyCode::None;
}

void HeliPilot::reset() {
    // The assignment below wipes the whole object, so what must outlive a reset is saved first.
    // held_ is wiped too, without a key going up: keys still down have to be let go through
    // release beforehand.
    const Tuning keep = tuning;
    const std::optional<Vector3> point = holdPoint_;
    *this = HeliPilot();
    tuning = keep;
    holdPoint_ = point;
    rng_.seed(static_cast<std::uint32_t>(Random::range(0, 1 << 30)));
    auto spread = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(rng_); };
    reaction_ = tuning.reaction + spread(0.0f, tuning.reactionSpread);
    // Every pilot flies a little differently: how fussy about the heading,
    // how high over the pad before letting down, how early it lets go.
    headingSlack_ = tuning.headingSlack * spread(0.7f, 1.5f);
    // With the default 18 m this draws between 13.5 and 21.6 m.
    approachHeight_ = tuning.approachHeight * spread(0.75f, 1.2f);
    brakeTime_ = tuning.brakeTime * spread(0.9f, 1.25f);
}

void HeliPilot::press(InputState& input, Control c, bool held) {
    bool& was = held_[static_cast<std::size_t>(c)];
    if (was == held) return;
    was = held;
    held ? input.pressKey(keyOf(c)) : input.releaseKey(keyOf(c));
}

void HeliPilot::release(InputState& input) {
    for (std::size_t i = 0; i < held_.size(); ++i) press(input, static_cast<Control>(i), false);
}

// The gate the route's arrow points at; once the route is flown, the way out.
std::optional<Vector3> HeliPilot::routeGoal(Vector3 from, bool& land) const {
    // Stays false for a gate, which is flown through; it turns true only when a pad is returned,
    // and step then slows down and lands.
    land = false;
    std::optional<Vector3> gate;
    World::current().forEachComponent([&](Component& comp) {
        auto* chain = dynamic_cast<CheckpointController*>(&comp);
        if (!chain || !chain->isActiveAndEnabled()) return true;
        const LookAtTarget* pointer = chain->Arrow.get();
        if (!pointer || !pointer->gameObject().activeInHierarchy()) return true;
        if (const GameObject* target = pointer->target.get(); target && target->activeInHierarchy()) {
            gate = target->transform().position();
            // Returning false ends the walk over the scene, so the first chain with a usable arrow
            // decides.
            return false;
        }
        return true;
    });
    if (gate) return gate;
    std::optional<Vector3> pad;
    float nearest = Mathf::Infinity;
    World::current().forEachComponent([&](Component& comp) {
        if (!dynamic_cast<maptrigger*>(&comp) || !comp.isActiveAndEnabled()) return true;
        const Vector3 p = comp.transform().position();
        if (const float d = Vector3::Distance(p, from); d < nearest) {
            nearest = d;
            pad = p;
        }
        return true;
    });
    land = pad.has_value();
    return pad;
}

void HeliPilot::step(InputState& input) {
    HelicopterController* heli = heli_.get();
    if (!heli || !heli->isActiveAndEnabled()) {
        heli = World::current().findObjectOfType<HelicopterController>();
        heli_ = heli;
    }
    Rigidbody* body = heli ? heli->HelicopterModel.get() : nullptr;
    const ControlPanel* panel = heli ? heli->ControlPanel.get() : nullptr;
    // No controls until the mission hands them over, and none in a wreck.
    if (!body || heli->isBlast || !panel || !panel->isActiveAndEnabled()) {
        release(input);
        // A negative value means no controls; the next step that has them starts the reaction
        // delay afresh.
        since_ = -1.0f;
        return;
    }
    const float now = Time::time();
    if (since_ < 0.0f) since_ = now;
    if (now - since_ < reaction_) return;

    const Vector3 at = body->position();
    const Vector3 v = body->velocity();
    bool land = false;
    goal_ = holdPoint_ ? holdPoint_ : routeGoal(at, land);
    landing_ = land && !holdPoint_;
    if (!goal_) {
        release(input);
        return;
    }
    const Vector3 goal = *goal_;
    const bool stopAtGoal = landing_ || holdPoint_.has_value();

    // Stays 0 when the ray meets no ground within 500 m, and the clearances below are then
    // measured from height zero.
    float groundY = 0.0f;
    RaycastHit hit;
    if (Physics::raycast(at + Vector3::up() * 0.5f, Vector3::down(), hit, 500.0f, kGroundLayers,
                         QueryTriggerInteraction::Ignore))
        groundY = hit.point.y;

    const Vector3 to = flat(goal - at);
    const float distance = to.magnitude();
    const Vector3 forward = Vector3::Normalize(flat(body->transform().forward()));
    // Points to the helicopter's right: forward (0, 0, 1) gives (1, 0, 0). A positive error
    // therefore means the goal lies to the right; at (10, 0, 10) from here it is 45 degrees.
    const Vector3 side{forward.z, 0.0f, -forward.x};
    const float error = Mathf::Atan2(Vector3::Dot(to, side), Vector3::Dot(to, forward)) * Mathf::Rad2Deg;
    // Where the heading will stand once the turn under way has died out.
    const float yawRate = body->angularVelocity().y * Mathf::Rad2Deg;
    // Looking 0.6 s ahead stops the turn from overshooting. With 10 degrees to go at 20 degrees
    // per second this gives 10 - 12 = -2, inside the default slack, so the steering key is already
    // let go.
    const float coming = error - yawRate * 0.6f;
    const float groundSpeed = flat(v).magnitude();

    const bool overGoal = stopAtGoal && distance < tuning.overPad;
    const bool settle = landing_ && overGoal && groundSpeed < tuning.settleSpeed;

    // Steering: the heading first, then on.
    bool left = false, right = false, turnLeft = false, turnRight = false, on = false;
    if (!overGoal) {
        if (coming < -headingSlack_) left = true;
        if (coming > headingSlack_) right = true;
        if (error < -tuning.turnFirst) turnLeft = true;
        if (error > tuning.turnFirst) turnRight = true;
        const bool aligned = std::fabs(error) < tuning.turnFirst;
        // Forward is let go early enough to coast in: at 15 m/s with the default 0.9 s and 4 m it
        // ends 15.5 m short. A gate gets 0, so the helicopter does not slow for it.
        const float brakeDistance = stopAtGoal ? groundSpeed * brakeTime_ + tuning.overPad * 0.5f : 0.0f;
        on = aligned && distance > brakeDistance;
    }

    // Height: the gate's middle, the approach height over the pad, or down onto it.
    float targetY = goal.y;
    if (landing_) targetY = goal.y + approachHeight_;
    // Dropped over the goal, or the clearance would hold the helicopter above a low pad or held
    // point.
    if (!overGoal) targetY = std::fmax(targetY, groundY + tuning.minClearance);
    // With the defaults, 5 m too low asks for 3 m/s up, while 20 m too low would ask for 12 and is
    // held to 6.
    float wanted = Mathf::Clamp((targetY - at.y) * tuning.climbGain, -tuning.maxSink, tuning.maxClimb);
    if (settle) wanted = -2.0f;
    // The gap between this threshold and the one for descending keeps the two keys from
    // alternating around the wanted rate.
    bool climb = v.y < wanted - 0.3f;
    const float margin = on ? 1.0f : 2.5f;
    // Not used while settling, where the helicopter sinks with the key up, nor within 8 m of the
    // ground.
    bool descend = !settle && !climb && v.y > wanted + margin && at.y - groundY > 8.0f;
    if (settle && v.y < -3.0f) climb = true;

    press(input, Control::Climb, climb);
    press(input, Control::Descend, descend);
    press(input, Control::Forward, on);
    press(input, Control::Left, left);
    press(input, Control::Right, right);
    press(input, Control::TurnLeft, turnLeft);
    press(input, Control::TurnRight, turnRight);
}

}  // namespace pd::app
