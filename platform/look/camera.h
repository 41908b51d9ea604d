#pragma once
// A view into the scene. Data only; the renderer draws through the enabled
// cameras in order of depth.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pd {

// What a camera does to the picture before it draws: the sky (the clear
// colour at the zenith), the plain clear colour, only the depth (drawing over
// the cameras below it, as a weapon camera does), or nothing.
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

}  // namespace pd

PD_ENUM_NAMES(pd::CameraClearFlags, {"Skybox", pd::CameraClearFlags::Skybox},
              {"SolidColor", pd::CameraClearFlags::SolidColor}, {"Depth", pd::CameraClearFlags::Depth},
              {"Nothing", pd::CameraClearFlags::Nothing})

namespace pd {

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color clearColor{0.19f, 0.30f, 0.47f, 1.0f};
    float depth = 0.0f;  // higher draws later, on top
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    // The quality level's draw distance caps farClipPlane (and the fog ends
    // there). Off for views that must reach far with little in them, such as
    // the ground seen from an aircraft's height.
    bool useQualityDrawDistance = true;
    // The layers (bit per layer) whose meshes and particles this camera draws:
    // a weapon camera draws only the first-person layer, the main camera the rest.
    int cullingMask = -1;

    bool draws(int layer) const { return layer >= 0 && layer < 32 && (static_cast<unsigned>(cullingMask) >> layer) & 1u; }

    // The first enabled camera (in the order they were enabled) on an active
    // object tagged "MainCamera"; nullptr when there is none.
    static Camera* main();
    // Every enabled camera on an active object, lowest depth first (equal
    // depths in the order they were enabled): the order they draw in.
    static void drawOrder(std::vector<Camera*>& out);

    void onEnable() override;
    void onDisable() override;

    static void describe(TypeBuilder<Camera>& t);
};

}  // namespace pd
