#pragma once
// A light. Directional lights shine along the object's forward from far
// away; point lights shine from the object's position out to `range`.
// Data only; the renderer lights with it later.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pd {

enum class LightType { Directional, Point };

}  // namespace pd

PD_ENUM_NAMES(pd::LightType, {"Directional", pd::LightType::Directional}, {"Point", pd::LightType::Point})

namespace pd {

class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;  // metres, point lights

    static void describe(TypeBuilder<Light>& t);
};

}  // namespace pd
