#pragma once
// The end of a level on foot: the player walking in completes the mission
// a tenth of a second later. It stays and fires on every entry; the mission
// decides only once.

#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/reflect.h"

class maptrigger : public pd::Component {
public:
    static constexpr float completionDelay = 0.1f;

    pd::Routine completeOnArrival();

    void onTriggerEnter(pd::Collider& other) override;

    static void describe(pd::TypeBuilder<maptrigger>& t);
};
