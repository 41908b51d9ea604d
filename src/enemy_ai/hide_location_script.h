#pragma once
// Cover markers and the sit-down trigger beside them.

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {
class Collider;
}

// On every cover marker (with its box collider, on a cover layer). Final, so
// the cover search can find it on an object with a plain type test.
class HideLocationScript final : public pd::Component {
public:
    // An enemy holds this marker; others pick another one.
    bool IsOccupied = false;

    static void describe(pd::TypeBuilder<HideLocationScript>& t);
};

// A trigger volume: a body part tagged "Flesh" leaving it makes the
// configured enemy stand up again.
class HideableSitAI : public pd::Component {
public:
    pd::Ref<pd::Animator> EnemyAnimator;

    void onTriggerExit(pd::Collider& other) override;

    static void describe(pd::TypeBuilder<HideableSitAI>& t);
};
