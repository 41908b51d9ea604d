#pragma once
// Bound to the event at the end of a dialogue animation (or any event of
// the scene): brings out everything directly under its object.

#include "platform/core/component.h"
#include "platform/core/reflect.h"

class AnimationEventHandler : public pd::Component {
public:
    void DialogueAnimationCompleted();

    static void describe(pd::TypeBuilder<AnimationEventHandler>& t);
};
