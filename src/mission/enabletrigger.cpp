/*
 * When a collider whose object is tagged Player enters, the object in map is switched on; an empty
 * map changes nothing.
 */
#include "mission/enabletrigger.h"

#include "platform/core/game_object.h"
#include "platform/physics/collider.h"

void enabletrigger::describe(pd::TypeBuilder<enabletrigger>& t) { t.field("map", &enabletrigger::map); }
PD_COMPONENT(enabletrigger)

void enabletrigger::onTriggerEnter(pd::Collider& other) {
    if (!other.gameObject().compareTag("Player")) return;
    if (pd::GameObject* shown = map.get()) shown->setActive(true);
}
