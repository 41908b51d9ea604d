#include "platform/look/mesh_renderer.h"

namespace pd {

void Material::describe(TypeBuilder<Material>& t) {
    t.field("color", &Material::color).field("texture", &Material::texture);
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.field("primitive", &MeshRenderer::primitive)
        .field("generatedMesh", &MeshRenderer::generatedMesh)
        .field("material", &MeshRenderer::material)
        .field("castShadows", &MeshRenderer::castShadows);
}

PD_COMPONENT(MeshRenderer)

}  // namespace pd
