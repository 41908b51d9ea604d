#include "mission/animation_event_handler.h"

#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"

void AnimationEventHandler::describe(pd::TypeBuilder<AnimationEventHandler>& t) {
    t.op("DialogueAnimationCompleted", &AnimationEventHandler::DialogueAnimationCompleted);
}
PD_COMPONENT(AnimationEventHandler)

void AnimationEventHandler::DialogueAnimationCompleted() {
    // A child woken here may add or move children; go by the list as it was.
    const std::vector<pd::Transform*> children = transform().children();
    for (pd::Transform* child : children) child->gameObject().setActive(true);
}
