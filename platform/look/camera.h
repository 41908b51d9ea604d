#pragma once
// A view into the scene. Data only; the renderer draws through the enabled
// cameras in order of depth.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pd {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color clearColor{0.19f, 0.30f, 0.47f, 1.0f};
    float depth = 0.0f;  // higher draws later, on top

    // The first enabled camera (in the order they were enabled) on an active
    // object tagged "MainCamera"; nullptr when there is none.
    static Camera* main();

    void onEnable() override;
    void onDisable() override;

    static void describe(TypeBuilder<Camera>& t);
};

}  // namespace pd
