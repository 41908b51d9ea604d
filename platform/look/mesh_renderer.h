#pragma once
// What an object looks like: a primitive shape (or a mesh made by code,
// named), in a material. Data only; the renderer draws it later.

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pd {

enum class PrimitiveMesh { Box, Sphere, Capsule, Cylinder, Plane, Generated };

}  // namespace pd

PD_ENUM_NAMES(pd::PrimitiveMesh, {"Box", pd::PrimitiveMesh::Box}, {"Sphere", pd::PrimitiveMesh::Sphere},
              {"Capsule", pd::PrimitiveMesh::Capsule}, {"Cylinder", pd::PrimitiveMesh::Cylinder},
              {"Plane", pd::PrimitiveMesh::Plane}, {"Generated", pd::PrimitiveMesh::Generated})

namespace pd {

struct Material {
    Color color = Color::white();
    std::string texture;  // empty: plain colour
    static void describe(TypeBuilder<Material>& t);
};

class MeshRenderer : public Component {
public:
    PrimitiveMesh primitive = PrimitiveMesh::Box;
    // The name of a mesh made by code (terrain, aircraft), when primitive is Generated.
    std::string generatedMesh;
    Material material;
    // When set, the renderer draws with the shared material of that name
    // instead (see shared_material.h); `material` is its look until it exists.
    std::string sharedMaterial;
    bool castShadows = true;

    // The material this renderer draws with now.
    const Material& look() const;

    static void describe(TypeBuilder<MeshRenderer>& t);
};

}  // namespace pd
