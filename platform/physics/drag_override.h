#pragma once
// Gives the Rigidbody above it another drag while this is enabled on an
// active object, and hands the body back the drag it had when this is
// disabled: a parachute that opens, an air brake that comes out. Overrides
// on one body are meant to come and go one at a time; each gives back what
// it found.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class Rigidbody;

class DragOverride final : public Component {
public:
    // Linear drag while this is in force (see Rigidbody::setDrag).
    float drag = 1.0f;

    // The body this holds, and the drag it will hand back; none while off.
    Rigidbody* body() const { return body_.get(); }
    float previousDrag() const { return previous_; }

    void onEnable() override;
    void onDisable() override;

    static void describe(TypeBuilder<DragOverride>& t);

private:
    Ref<Rigidbody> body_;
    float previous_ = 0.0f;
};

}  // namespace pd
