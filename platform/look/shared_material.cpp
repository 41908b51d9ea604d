/*
 * Holds one process-wide map from name to material, which renderers read and texture changes
 * write. An entry is made on first use and stays until clear; a map doesn't move its entries, so
 * references handed out stay valid while other names are added, but not after clear.
 */
#include "platform/look/shared_material.h"

#include <map>

namespace pd {
namespace {

// std::less<> lets find compare a string_view directly, without building a std::string for each
// lookup.
std::map<std::string, Material, std::less<>>& registry() {
    static std::map<std::string, Material, std::less<>> materials;
    return materials;
}

}  // namespace

void TextureLook::describe(TypeBuilder<TextureLook>& t) {
    t.field("pattern", &TextureLook::pattern).field("tint", &TextureLook::tint);
}

const Material* SharedMaterials::find(std::string_view name) {
    auto& r = registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : &it->second;
}

const Material& SharedMaterials::obtain(std::string_view name, const Material& initial) {
    auto& r = registry();
    auto it = r.find(name);
    if (it == r.end()) it = r.emplace(std::string(name), initial).first;
    return it->second;
}

void SharedMaterials::setMainTexture(std::string_view name, const TextureLook& look) {
    if (name.empty()) return;
    auto& r = registry();
    auto it = r.find(name);
    if (it == r.end()) it = r.emplace(std::string(name), Material{}).first;
    it->second.texture = look.pattern;
    it->second.color = look.tint;
}

void SharedMaterials::clear() { registry().clear(); }

void SharedMaterialRef::setMainTexture(const TextureLook& look) const { SharedMaterials::setMainTexture(name_, look); }

}  // namespace pd
