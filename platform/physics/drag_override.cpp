/*
 * Swaps a rigidbody's drag on enable and restores it on disable; `drag` is read only at enabling.
 */
#include "platform/physics/drag_override.h"

#include "platform/core/game_object.h"
#include "platform/physics/rigidbody.h"

namespace pd {

void DragOverride::onEnable() {
    Rigidbody* body = gameObject().getComponentInParent<Rigidbody>();
    body_ = body;
    if (!body) return;
    // Must be read before setDrag, or onDisable would hand back the override.
    previous_ = body->drag();
    body->setDrag(drag);
}

void DragOverride::onDisable() {
    if (Rigidbody* body = body_.get()) body->setDrag(previous_);
    body_ = nullptr;
}

void DragOverride::describe(TypeBuilder<DragOverride>& t) { t.field("drag", &DragOverride::drag); }

PD_COMPONENT(DragOverride)

}  // namespace pd
