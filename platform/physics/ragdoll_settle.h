#pragma once
// Put on the root of a ragdoll (loose bodies under one object): once every
// part has been down on the ground (slower than `restSpeed`: no longer
// falling or thrown) for `restAfter` seconds, all of them are put to sleep
// together, so a fallen body stops costing physics steps while it keeps the
// pose it fell into. (Loose limbs never quite stop by themselves: a capsule
// on the ground keeps rolling to and fro, so spin alone does not count.) Parts wake again as any body
// does (a push, an explosion, something walking into them), and the wait
// starts over once they lie still again.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace pd {

class Rigidbody;
template <class T>
class TypeBuilder;

class RagdollSettle : public Component {
public:
    static void describe(TypeBuilder<RagdollSettle>& t);

    float restAfter = 2.0f;  // seconds
    float restSpeed = 1.0f;  // metres a second

    void start() override;
    void fixedUpdate() override;

    // Seconds every part has been down so far.
    float restingFor() const { return resting_; }

private:
    std::vector<Ref<Rigidbody>> parts_;
    float resting_ = 0.0f;
};

}  // namespace pd
