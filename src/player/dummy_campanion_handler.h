#pragma once
// A companion parachutist beside the player: it sways slowly from side to
// side under its canopy, leaning into each sway, for as long as it exists.
// One cycle is 2 s; 24 lean right, then 25 lean left.

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

class DummyCampanionHandler : public pd::Component {
public:
    pd::Ref<pd::Animator> animComponent;
    // Position in the sway cycle, 0..49.
    int counter = 0;

    static constexpr int lastRight = 24;
    static constexpr int lastLeft = 49;
    static constexpr float leanTime = 1.5f;
    static constexpr float restTime = 0.5f;
    static constexpr float drift = 0.01f;

    // One sway cycle; it starts the next itself.
    pd::Routine DummyCampanionParachute();

    void awake() override;

    static void describe(pd::TypeBuilder<DummyCampanionHandler>& t);

private:
    void setBool(const char* name, bool value);
};
