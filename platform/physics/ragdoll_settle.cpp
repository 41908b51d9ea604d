/*
 * Counts up the time in which none of the awake rigidbodies found at start moves too fast, then
 * sends them all to sleep in one step; bodies added under the object later are not watched.
 */
#include "platform/physics/ragdoll_settle.h"

#include "platform/core/game_object.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/physics/rigidbody.h"

namespace pd {

void RagdollSettle::describe(TypeBuilder<RagdollSettle>& t) {
    t.field("restAfter", &RagdollSettle::restAfter)
        .field("restSpeed", &RagdollSettle::restSpeed);
}

void RagdollSettle::start() {
    std::vector<Rigidbody*> bodies;
    gameObject().getComponentsInChildren<Rigidbody>(bodies);
    parts_.assign(bodies.begin(), bodies.end());
}

void RagdollSettle::fixedUpdate() {
    bool anyAwake = false;
    for (const Ref<Rigidbody>& ref : parts_) {
        Rigidbody* part = ref.get();
        if (!part || !part->isActiveAndEnabled() || part->isKinematic() || part->isSleeping()) continue;
        anyAwake = true;
        // Parts touch one another, so one that still moves keeps the others awake: all or none.
        if (part->velocity().magnitude() > restSpeed) {
            resting_ = 0.0f;
            return;
        }
    }
    // Sleeping, disabled and kinematic parts are skipped above, so this is reached when no part is
    // left to wait for; without the reset, old time would count toward the next rest.
    if (!anyAwake) {
        resting_ = 0.0f;
        return;
    }
    resting_ += Time::fixedDeltaTime();
    if (resting_ < restAfter) return;
    for (const Ref<Rigidbody>& ref : parts_)
        if (Rigidbody* part = ref.get(); part && !part->isKinematic()) part->sleep();
    resting_ = 0.0f;
}

PD_COMPONENT(RagdollSettle)

}  // namespace pd
