#pragma once
// Turns its object slowly about an axis: a model on show (a weapon in the
// shop, a character on its stand), turning the same however fast frames come.
// With a swing it rocks back and forth about where it started instead, so a
// model seen from the side never turns its end to the camera.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pd {

class Turntable : public Component {
public:
    float degreesPerSecond = 20.0f;
    // In the object's own axes.
    Vector3 axis{0.0f, 1.0f, 0.0f};
    // Degrees either way of the start; 0 turns all the way round.
    float swingDegrees = 0.0f;
    // One swing there and back.
    float swingSeconds = 6.0f;

    void awake() override;
    void update() override;

    static void describe(TypeBuilder<Turntable>& t);

private:
    Quaternion start_;
    float phase_ = 0.0f;
};

}  // namespace pd
