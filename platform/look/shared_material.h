#pragma once
// Materials shared by name: every mesh renderer that names the same shared
// material draws with it, so switching its main texture re-skins them all at
// once (a weapon's skin on the shop model and on the player's gun, a
// character's outfit on the menu preview and in the mission). The registry is
// process-wide and outlives scene loads, as a skin chosen in one screen must
// show in the next.
//
// A shared material comes into being with the look of the first renderer
// that names it (its own `material`), or with the first main texture set on
// it, whichever comes first.

#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/look/mesh_renderer.h"

namespace pd {

// What stands for a texture in this engine: a named surface pattern (see the
// renderer's pattern names; empty for a plain colour) and the tint it is drawn in.
struct TextureLook {
    std::string pattern;
    Color tint = Color::white();

    static void describe(TypeBuilder<TextureLook>& t);
};

class SharedMaterials {
public:
    // nullptr when nothing has named it yet.
    static const Material* find(std::string_view name);
    // The named material, made from `initial` when it does not exist yet.
    static const Material& obtain(std::string_view name, const Material& initial);
    // The material's texture and colour become the look's pattern and tint.
    static void setMainTexture(std::string_view name, const TextureLook& look);
    // Forgets every shared material (tests, a new game session).
    static void clear();
};

// A field that names a shared material, written in scene files as its name.
class SharedMaterialRef {
public:
    SharedMaterialRef() = default;
    explicit SharedMaterialRef(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    explicit operator bool() const { return !name_.empty(); }
    // nullptr until something made it (a renderer naming it, or a main texture).
    const Material* get() const { return SharedMaterials::find(name_); }
    // Does nothing for an empty reference.
    void setMainTexture(const TextureLook& look) const;

private:
    std::string name_;
};

template <>
struct Codec<SharedMaterialRef> {
    static std::string label() { return "shared material name"; }
    static bool read(SharedMaterialRef& v, const Json& j, ReadContext& ctx) {
        if (j.is_null()) {
            v = SharedMaterialRef();
            return true;
        }
        std::string name;
        if (!Codec<std::string>::read(name, j, ctx)) return false;
        v = SharedMaterialRef(std::move(name));
        return true;
    }
    static Json write(const SharedMaterialRef& v, WriteContext& w) { return Codec<std::string>::write(v.name(), w); }
};

}  // namespace pd
