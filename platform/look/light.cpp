/*
 * Registers a light's four fields by name with the reflection system; no lighting happens here.
 */
#include "platform/look/light.h"

namespace pd {

void Light::describe(TypeBuilder<Light>& t) {
    t.field("type", &Light::type)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range);
}

PD_COMPONENT(Light)

}  // namespace pd
