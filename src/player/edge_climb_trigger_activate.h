#pragma once
// Arms a second trigger volume once anything has passed through this one.
// Whatever the armed volume does belongs to the components on it.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/physics/collider.h"

class EdgeClimbTriggerActivate : public pd::Component {
public:
    pd::Ref<pd::BoxCollider> triggerToActivate;

    void onTriggerEnter(pd::Collider& other) override;

    static void describe(pd::TypeBuilder<EdgeClimbTriggerActivate>& t);
};
