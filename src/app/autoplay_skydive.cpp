#include "app/autoplay_skydive.h"

#include <cmath>

#include "mission/destination_triggered.h"
#include "mission/gameplay_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/button.h"
#include "player/camera_manager.h"
#include "player/sky_diver.h"

namespace pd::app {
namespace {

// Free fall and canopy: how the body coasts once the stick is let go. The
// horizontal speed dies away with the body's drag (the canopy's while it is
// out), and the fall lasts as long as the height allows.
constexpr float kFallSpeed = 49.0f;
constexpr float kCanopySpeed = 8.6f;

bool shown(const Ref<GameObject>& g) { return g && g->activeInHierarchy(); }

Vector3 flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

void SkyDivePilot::reset() {
    const Tuning keep = tuning;
    *this = SkyDivePilot();
    tuning = keep;
    rng_.seed(static_cast<std::uint32_t>(Random::range(0, 1 << 30)));
}

SkyDivePilot::Step SkyDivePilot::step(Gameplay_Script_Handler& mission) {
    Step out;
    const float now = Time::unscaledTime();
    if (!planned_) {
        planned_ = true;
        readFor_ = tuning.readSeconds + unit() * tuning.readSpread;
        skip_ = unit() < tuning.skipChance;
        skipAfter_ = tuning.skipAfterMin + unit() * (tuning.skipAfterMax - tuning.skipAfterMin);
        reaction_ = tuning.reaction + unit() * tuning.reactionSpread;
    }

    // The opening dialogue: read it, then start the jump.
    if (shown(mission.Starting_Dialogue) && !shown(mission.loadingScreenObject)) {
        if (dialogueSince_ < 0.0f) dialogueSince_ = now;
        if (now - dialogueSince_ >= readFor_)
            out.press = buttonCalling(*mission.Starting_Dialogue, "ParachuteFun");
        return out;
    }
    dialogueSince_ = -1.0f;

    // The intro: some players watch it to the end, some skip.
    if (shown(mission.skipButton)) {
        if (skipSince_ < 0.0f) skipSince_ = now;
        if (skip_ && now - skipSince_ >= skipAfter_)
            if (Button* skip = mission.skipButton->getComponent<Button>()) out.press = skip;
        return out;
    }

    GameObject* bodyObject = mission.ParachuteRigidBody.get();
    const auto* body = bodyObject ? bodyObject->getComponent<Rigidbody>() : nullptr;
    const auto* diver = bodyObject ? bodyObject->getComponent<SkyDiver>() : nullptr;
    if (!body || !diver || body->isKinematic() || !bodyObject->activeInHierarchy()) return out;
    if (fallingSince_ < 0.0f) fallingSince_ = now;
    if (now - fallingSince_ < reaction_) return out;

    // Where the landing zone is, as the marker on the ground shows it.
    const auto* zone = World::current().findObjectOfType<DestinationTriggered>();
    const CameraManager* rig = World::current().findObjectOfType<CameraManager>();
    if (!zone || !rig) return out;

    const Vector3 at = bodyObject->transform().position();
    const Vector3 goal = zone->transform().position();
    const bool canopy = diver->curSate == SkyDiver::DiveState::parachute;
    const float height = std::fmax(0.0f, at.y - goal.y);
    const float timeLeft = canopy ? height / kCanopySpeed : (height - diver->diveGroundDis) / kFallSpeed +
                                                                 diver->diveGroundDis / kCanopySpeed;
    // Coasting with the stick let go: v * tau * (1 - e^(-t / tau)), tau = 1 / drag.
    const float tau = 1.0f / std::fmax(body->drag(), 0.05f);
    const Vector3 v = flat(body->velocity());
    predicted_ = flat(at) + v * (tau * (1.0f - std::exp(-timeLeft / tau)));
    const Vector3 error = flat(goal) - predicted_;
    const float miss = error.magnitude();

    const Vector3 camForward = Vector3::Normalize(flat(rig->transform().forward()));
    const Vector3 camRight = Vector3::Normalize(flat(rig->transform().right()));
    if (miss > tuning.aimTolerance) {
        const Vector3 d = error / miss;
        const float ahead = Vector3::Dot(d, camForward);
        const float side = Vector3::Dot(d, camRight);
        const float push = Mathf::Clamp01(miss / tuning.fullPushError);
        // Thrust only comes from pushing forward: where the zone lies off to
        // the side or behind, the camera is turned toward it first.
        const float offBy = Mathf::Atan2(side, ahead) * Mathf::Rad2Deg;
        if (std::fabs(offBy) > tuning.cameraSlack) out.controls.look.x = Mathf::Clamp(offBy / 60.0f, -1.0f, 1.0f);
        if (ahead > 0.0f) {
            const Vector2 stick = Vector2::Normalize({side, ahead}) * push;
            out.controls.move = stick;
        } else {
            out.controls.move = {side > 0.0f ? 1.0f : -1.0f, 0.0f};
        }
    }
    out.controls.move += Vector2{unit() - 0.5f, unit() - 0.5f} * (2.0f * tuning.wobble);
    out.controls.move = {Mathf::Clamp(out.controls.move.x, -1.0f, 1.0f), Mathf::Clamp(out.controls.move.y, -1.0f, 1.0f)};
    return out;
}

}  // namespace pd::app
