/*
 * Registers the fields of materials and mesh renderers, and picks the material a renderer draws
 * with.
 */
#include "platform/look/mesh_renderer.h"

#include "platform/look/shared_material.h"

namespace pd {

void Material::describe(TypeBuilder<Material>& t) {
    t.field("color", &Material::color).field("texture", &Material::texture);
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.field("primitive", &MeshRenderer::primitive)
        .field("generatedMesh", &MeshRenderer::generatedMesh)
        .field("material", &MeshRenderer::material)
        .field("sharedMaterial", &MeshRenderer::sharedMaterial)
        .field("castShadows", &MeshRenderer::castShadows);
}

// The first call with a new shared name copies `material` into the registry; later calls return
// that entry, so editing `material` afterwards no longer shows.
const Material& MeshRenderer::look() const {
    if (sharedMaterial.empty()) return material;
    return SharedMaterials::obtain(sharedMaterial, material);
}

PD_COMPONENT(MeshRenderer)

}  // namespace pd
