#pragma once
// Tilts the helicopter's visible model as the flight controller's hTilt
// says: the nose dips in forward flight and the model banks into turns. The
// body that flies stays level; only what is drawn tilts.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "player/helicopter_controller.h"

class HeliTilt : public pd::Component {
public:
    pd::Ref<HelicopterController> controller;
    // Degrees of model tilt per degree of hTilt.
    float scale = 0.6f;

    void lateUpdate() override;

    static void describe(pd::TypeBuilder<HeliTilt>& t);
};
