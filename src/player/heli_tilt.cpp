#include "player/heli_tilt.h"

#include "platform/core/transform.h"

void HeliTilt::describe(pd::TypeBuilder<HeliTilt>& t) {
    t.field("controller", &HeliTilt::controller).field("scale", &HeliTilt::scale);
}
PD_COMPONENT(HeliTilt)

void HeliTilt::lateUpdate() {
    const HelicopterController* c = controller.get();
    if (!c || c->isBlast) return;
    // Pitch forward (nose down) about x; a turn to the right banks the right side down.
    transform().setLocalEulerAngles({c->hTilt.y * scale, 0.0f, -c->hTilt.x * scale});
}
