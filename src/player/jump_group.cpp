/*
 * Checks the leader each frame and, the first time its body is not kinematic, activates the
 * members; jumped_ makes this happen only once.
 */
#include "player/jump_group.h"

#include "platform/core/game_object.h"

void JumpGroup::describe(pd::TypeBuilder<JumpGroup>& t) {
    t.field("leader", &JumpGroup::leader).field("members", &JumpGroup::members);
}
PD_COMPONENT(JumpGroup)

void JumpGroup::update() {
    if (jumped_) return;
    const pd::Rigidbody* body = leader.get();
    if (!body || body->isKinematic()) return;
    jumped_ = true;
    for (const pd::Ref<pd::GameObject>& m : members)
        if (pd::GameObject* g = m.get()) g->setActive(true);
}
