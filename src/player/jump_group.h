#pragma once
// The parachutists who leave the aircraft with the player: they wait out of
// play while the player's body is held in the aircraft and come into play
// the moment it is released (at the end of the intro, or when it is
// skipped), so they fall beside the player however long the briefing took.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/physics/rigidbody.h"

class JumpGroup : public pd::Component {
public:
    // The body whose release starts the jump.
    pd::Ref<pd::Rigidbody> leader;
    // Activated together when it is released.
    std::vector<pd::Ref<pd::GameObject>> members;

    bool jumped() const { return jumped_; }

    void update() override;

    static void describe(pd::TypeBuilder<JumpGroup>& t);

private:
    bool jumped_ = false;
};
