/*
 * Turns the owning object on or off, and exposes that operation by name to scene events.
 */
#include "platform/core/active_switch.h"

#include "platform/core/game_object.h"

namespace pd {

void ActiveSwitch::SetActive(bool active) { gameObject().setActive(active); }

void ActiveSwitch::describe(TypeBuilder<ActiveSwitch>& t) { t.op("SetActive", &ActiveSwitch::SetActive); }

PD_COMPONENT(ActiveSwitch)

}  // namespace pd
