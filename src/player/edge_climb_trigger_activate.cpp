/*
 * Switches on the referenced box collider when any collider enters this trigger; nothing here
 * switches it off again.
 */
#include "player/edge_climb_trigger_activate.h"

void EdgeClimbTriggerActivate::describe(pd::TypeBuilder<EdgeClimbTriggerActivate>& t) {
    t.field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate);
}
PD_COMPONENT(EdgeClimbTriggerActivate)

void EdgeClimbTriggerActivate::onTriggerEnter(pd::Collider&) {
    if (pd::BoxCollider* armed = triggerToActivate.get()) armed->setEnabled(true);
}
