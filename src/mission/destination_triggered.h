#pragma once
// The destination of the sky dive, and the end of a level's opening cut
// scene. The diver (tag "Diver") entering the volume completes the mission
// 0.1 s later, and tells the mission controller so that the diver's own
// landing completion stands aside. The cut scene's last animation event calls
// Triggered, which hands the level over to its objectives.

#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/reflect.h"

namespace pd {
class Collider;
}

class DestinationTriggered : public pd::Component {
public:
    enum class TriggerType { OnGroundReached = 0 };

    TriggerType type = TriggerType::OnGroundReached;

    static constexpr float completionDelay = 0.1f;

    // Bound to the animation event at the end of an opening cut scene.
    void Triggered();

    void onTriggerEnter(pd::Collider& other) override;

    static void describe(pd::TypeBuilder<DestinationTriggered>& t);

private:
    pd::Routine completeOnArrival();
};

PD_ENUM_NAMES(DestinationTriggered::TriggerType, {"OnGroundReached", DestinationTriggered::TriggerType::OnGroundReached})
