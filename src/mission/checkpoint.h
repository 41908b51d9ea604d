#pragma once
// Checkpoint chains: a row of volumes walked through in order. The
// controller shows only the checkpoint to reach next, points the arrow at
// it, and moves on when something enters it; after the last one the arrow
// goes away.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/look/look_at_target.h"

// One point of a chain. Anything that enters counts, not only the player.
class Checkpoint : public pd::Component {
public:
    pd::Event CheckpointActivated;

    void onTriggerEnter(pd::Collider& other) override;

    static void describe(pd::TypeBuilder<Checkpoint>& t);
};

class CheckpointController : public pd::Component {
public:
    std::vector<pd::Ref<Checkpoint>> CheckpointsList;
    // The pointer of the chain; its look-at target is the current checkpoint.
    pd::Ref<pd::LookAtTarget> Arrow;
    pd::Ref<Checkpoint> CurrentCheckpoint;
    int CheckpointId = 0;

    void start() override;
    void onDestroy() override;

    static void describe(pd::TypeBuilder<CheckpointController>& t);

private:
    void makeCurrent(int index);
    void reached();
    void stopListening();

    pd::ListenerId listener_ = 0;
};
