/*
 * Leads through a list of checkpoints one by one. The controller listens to the current checkpoint
 * only; its event calls reached, which raises CheckpointId and either makes the next one current
 * or ends the chain.
 */
#include "mission/checkpoint.h"

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"

void Checkpoint::describe(pd::TypeBuilder<Checkpoint>& t) {
    t.field("CheckpointActivated", &Checkpoint::CheckpointActivated);
}
PD_COMPONENT(Checkpoint)

void Checkpoint::onTriggerEnter(pd::Collider&) {
    pd::Log::info("Activate");
    if (CheckpointActivated.hasListeners()) CheckpointActivated.invoke();
}

void CheckpointController::describe(pd::TypeBuilder<CheckpointController>& t) {
    t.field("CheckpointsList", &CheckpointController::CheckpointsList)
        .field("Arrow", &CheckpointController::Arrow)
        .field("CurrentCheckpoint", &CheckpointController::CurrentCheckpoint)
        .field("CheckpointId", &CheckpointController::CheckpointId);
}
PD_COMPONENT(CheckpointController)

void CheckpointController::start() {
    if (CheckpointsList.empty()) return;
    // All are hidden first, so that a later checkpoint left active in the scene cannot be entered
    // out of turn.
    for (const pd::Ref<Checkpoint>& c : CheckpointsList)
        if (Checkpoint* cp = c.get()) cp->gameObject().setActive(false);
    CheckpointId = 0;
    makeCurrent(0);
}

void CheckpointController::stopListening() {
    if (Checkpoint* current = CurrentCheckpoint.get()) {
        current->gameObject().setActive(false);
        current->CheckpointActivated.removeListener(listener_);
    }
    // 0 stands for no listener, as in a fresh controller.
    listener_ = 0;
}

// The index must lie within the list; start and reached both check that before calling.
void CheckpointController::makeCurrent(int index) {
    Checkpoint* next = CheckpointsList[static_cast<std::size_t>(index)].get();
    if (!next) {
        // A hole in the chain would strand the player at it: count it as reached.
        pd::Log::error("CheckpointController on '" + gameObject().path() + "': CheckpointsList[" +
                       std::to_string(index) + "] is empty; skipped");
        // With entry 1 of three empty, reached raises the id from 1 to 2 and makes entry 2
        // current. An empty last entry ends the chain.
        reached();
        return;
    }
    // Has to come before CurrentCheckpoint changes, since it hides and releases the checkpoint
    // held there.
    stopListening();
    CurrentCheckpoint = next;
    listener_ = next->CheckpointActivated.addListener([this] { reached(); });
    if (pd::LookAtTarget* arrow = Arrow.get()) arrow->setTarget(&next->transform());
    next->gameObject().setActive(true);
}

void CheckpointController::reached() {
    CheckpointId += 1;
    if (CheckpointId < static_cast<int>(CheckpointsList.size())) {
        makeCurrent(CheckpointId);
        return;
    }
    stopListening();
    if (pd::LookAtTarget* arrow = Arrow.get()) arrow->gameObject().setActive(false);
}

void CheckpointController::onDestroy() {
    // The listener captures this, so it must not outlive the controller.
    if (Checkpoint* current = CurrentCheckpoint.get()) current->CheckpointActivated.removeListener(listener_);
}
