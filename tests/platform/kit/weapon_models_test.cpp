// The weapon models (data/templates/weapons) as the menus and the player's
// rig use them: every one loads, keeps the shared layout (origin in the
// middle, barrel along +Z, a Muzzle at its tip, real sizes), carries its
// skin on the right parts, and has a side outline of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/look/mesh_renderer.h"
#include "platform/scene/scene_loader.h"

namespace pd::kit_test {
namespace {

// Measures the weapon models without drawing them: each template is instantiated at the origin,
// its tree is walked, and the corners of every rendered part feed a bounding box and a side
// silhouette. The tests compare those with a table of real sizes, look for the muzzle marker,
// check the shared skin material and compare silhouettes pair by pair. Sizes come from the
// primitives' known extents and the transforms, so no frame has to run.
struct Expected {
    std::string name;
    // Guns must have a Muzzle child and be clearly longer than high; the others must have no
    // Muzzle.
    bool gun;
    // Length along Z and height along Y, in metres, as the real weapon measures.
    float minLength, maxLength, minHeight, maxHeight;
};

const std::vector<Expected>& expectations() {
    // Built on the first call and shared by the tests, so the returned reference stays valid.
    static const std::vector<Expected> s{
        {"Knife", false, 0.25f, 0.35f, 0.03f, 0.07f},     {"M1911", true, 0.2f, 0.25f, 0.12f, 0.17f},
        {"Shotgun", true, 0.9f, 1.1f, 0.14f, 0.22f},      {"MP5", true, 0.6f, 0.75f, 0.2f, 0.33f},
        {"AK47", true, 0.85f, 0.95f, 0.25f, 0.33f},       {"M4", true, 0.75f, 0.9f, 0.25f, 0.33f},
        {"Sniper", true, 1.0f, 1.2f, 0.18f, 0.28f},       {"MachineGun", true, 0.95f, 1.1f, 0.3f, 0.45f},
        {"Grenade", false, 0.05f, 0.1f, 0.08f, 0.11f},    {"EnemyRifle", true, 0.85f, 0.95f, 0.25f, 0.33f}};
    return s;
}

struct Box3 {
    // Starts inside out, so the first point added sets both ends. With no points the size stays at
    // -2e9 and fails every minimum in the table.
    Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    void add(Vector3 p) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    }
    Vector3 size() const { return hi - lo; }
    Vector3 centre() const { return (lo + hi) * 0.5f; }
};

// The corners of the box around a renderer's mesh, in world space.
std::array<Vector3, 8> corners(const MeshRenderer& r) {
    // The primitives are one unit wide, so half is 0.5, but cylinders and capsules are two units
    // high and need 1 along y. transformPoint then applies the scale and rotation of the part and
    // its parents.
    Vector3 half{0.5f, 0.5f, 0.5f};
    if (r.primitive == PrimitiveMesh::Cylinder || r.primitive == PrimitiveMesh::Capsule) half.y = 1.0f;
    const Transform& t = r.transform();
    std::array<Vector3, 8> out;
    int i = 0;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f}) out[i++] = t.transformPoint({x * half.x, y * half.y, z * half.z});
    return out;
}

// Which 5 mm cells of the side view (Z across, Y up) the parts cover,
// each part taken as the rectangle around its corners.
struct SideView {
    static constexpr float cell = 0.005f;
    // A set, so a cell covered by several parts counts once.
    std::set<std::pair<int, int>> cells;
    void add(const std::array<Vector3, 8>& c) {
        float z0 = 1e9f, z1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const Vector3& p : c) {
            z0 = std::min(z0, p.z), z1 = std::max(z1, p.z), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        // Floor keeps the cells on both sides of zero apart, where truncation would merge them.
        // Both ends are included: z from -0.012 to 0.004 gives cells -3 to 0, and even a very thin
        // part covers one.
        for (int z = Mathf::FloorToInt(z0 / cell); z <= Mathf::FloorToInt(z1 / cell); ++z)
            for (int y = Mathf::FloorToInt(y0 / cell); y <= Mathf::FloorToInt(y1 / cell); ++y) cells.insert({z, y});
    }
};

std::size_t componentCount(const GameObject& g) {
    // Asking for the base type collects components of every kind. The tests expect 0 for a bare
    // pivot or marker, so the Transform is not among them.
    std::vector<Component*> all;
    g.getComponents<Component>(all);
    return all.size();
}

// Shared cells divided by the cells covered by either. With 100 and 80 cells of which 60 are
// shared, that is 60 / 120 = 0.5. Two empty views count as equal, which also avoids dividing by
// zero.
double overlap(const SideView& a, const SideView& b) {
    std::size_t both = 0;
    for (const auto& c : a.cells) both += b.cells.count(c);
    const std::size_t either = a.cells.size() + b.cells.size() - both;
    return either ? static_cast<double>(both) / static_cast<double>(either) : 1.0;
}

struct Model {
    // Stays null when the template did not load, so callers assert on it before using the rest.
    GameObject* root = nullptr;
    std::vector<MeshRenderer*> parts;
    Box3 bounds;
    SideView side;
};

class WeaponModels : public ::testing::Test {
protected:
    Model load(const std::string& name) {
        std::vector<std::string> errors;
        TemplateRef t = library.getTemplate("weapons/" + name, errors);
        EXPECT_TRUE(t) << (errors.empty() ? name : errors[0]);
        Model m;
        if (!t) return m;
        // Placed at the origin without rotation, so world positions can be read as positions in
        // the model's own space.
        m.root = instantiate(t, {}, Quaternion::identity());
        collect(m.root->transform(), m);
        return m;
    }
    static void collect(Transform& t, Model& m) {
        // An object without a renderer, such as the muzzle marker, adds nothing to the
        // measurements, but its children are still visited.
        if (auto* r = t.gameObject().getComponent<MeshRenderer>()) {
            m.parts.push_back(r);
            const auto c = corners(*r);
            for (const Vector3& p : c) m.bounds.add(p);
            m.side.add(c);
        }
        for (Transform* child : t.children()) collect(*child, m);
    }
    // Declared before the library, so it is built first and destroyed last.
    World world;
    SceneLibrary library{std::string(PD_SOURCE_DIR) + "/data"};
};

TEST_F(WeaponModels, EachLoadsWithItsMiddleAtTheOriginAndItsRealSize) {
    for (const Expected& s : expectations()) {
        SCOPED_TRACE(s.name);
        Model m = load(s.name);
        ASSERT_NE(m.root, nullptr);
        EXPECT_EQ(m.root->name(), s.name);
        EXPECT_EQ(componentCount(*m.root), 0u) << "the root is only a pivot";
        EXPECT_GE(m.parts.size(), 6u);
        const Vector3 c = m.bounds.centre(), size = m.bounds.size();
        // Across the gun 2 cm are allowed, twice as much as for height and length.
        EXPECT_NEAR(c.x, 0.0f, 0.02f);
        EXPECT_NEAR(c.y, 0.0f, 0.01f);
        EXPECT_NEAR(c.z, 0.0f, 0.01f);
        EXPECT_GE(size.z, s.minLength);
        EXPECT_LE(size.z, s.maxLength);
        EXPECT_GE(size.y, s.minHeight);
        EXPECT_LE(size.y, s.maxHeight);
        // Only guns: a grenade may be higher than it is long. A pistol 0.15 m high has to be more
        // than 0.21 m long.
        if (s.gun) {
            EXPECT_GT(size.z, 1.4f * size.y) << "long along the barrel";
        }
        for (const MeshRenderer* r : m.parts) EXPECT_FALSE(r->gameObject().name().empty());
    }
}

TEST_F(WeaponModels, GunsHaveAMuzzleAtTheTipOfTheBarrel) {
    for (const Expected& s : expectations()) {
        SCOPED_TRACE(s.name);
        Model m = load(s.name);
        ASSERT_NE(m.root, nullptr);
        Transform* muzzle = m.root->transform().find("Muzzle");
        if (!s.gun) {
            EXPECT_EQ(muzzle, nullptr) << "knives and grenades have no muzzle";
            continue;
        }
        ASSERT_NE(muzzle, nullptr);
        const Vector3 p = muzzle->position();
        // Compared with the front of the bounds, so the marker may neither sit inside the barrel
        // nor float ahead of it by more than 1 cm.
        EXPECT_NEAR(p.z, m.bounds.hi.z, 0.01f) << "nothing reaches past the muzzle";
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        // The bore runs through the upper part of the gun, clear of the magazine and the grip.
        EXPECT_GT(p.y, m.bounds.lo.y + 0.5f * m.bounds.size().y - 0.02f);
        EXPECT_EQ(componentCount(muzzle->gameObject()), 0u) << "an empty marker";
    }
}

TEST_F(WeaponModels, TheSkinPartsShareOneMaterialNamedAfterTheWeapon) {
    for (const Expected& s : expectations()) {
        SCOPED_TRACE(s.name);
        Model m = load(s.name);
        ASSERT_NE(m.root, nullptr);
        std::vector<const MeshRenderer*> skin;
        for (const MeshRenderer* r : m.parts) {
            // A part without a shared material has a look of its own and is not part of the skin.
            if (r->sharedMaterial.empty()) continue;
            EXPECT_EQ(r->sharedMaterial, "weapon_" + s.name) << r->gameObject().name();
            skin.push_back(r);
        }
        if (s.name == "EnemyRifle") {
            EXPECT_TRUE(skin.empty()) << "the player's skins never dress the enemies";
            continue;
        }
        // Must stop here when there is no skin, because the loop below reads skin.front().
        ASSERT_FALSE(skin.empty());
        // Whichever part makes the shared material first, the weapon looks the same.
        for (const MeshRenderer* r : skin) {
            EXPECT_EQ(r->material.color, skin.front()->material.color) << r->gameObject().name();
            EXPECT_EQ(r->material.texture, skin.front()->material.texture) << r->gameObject().name();
        }
        // Metal details keep their own look.
        EXPECT_LT(skin.size(), m.parts.size());
    }
}

TEST_F(WeaponModels, NoTwoHaveTheSameSideOutline) {
    std::map<std::string, SideView> sides;
    for (const Expected& s : expectations()) sides[s.name] = load(s.name).side;
    for (const auto& [a, sa] : sides)
        for (const auto& [b, sb] : sides) {
            // Skips a model against itself and the second order of each pair, so ten models give
            // 45 comparisons.
            if (a >= b) continue;
            const bool sameMake = (a == "AK47" && b == "EnemyRifle") || (a == "EnemyRifle" && b == "AK47");
            if (sameMake) {
                EXPECT_GT(overlap(sa, sb), 0.95) << "an AK of another make";
            } else {
                // The models are centred on their origins, so a low overlap comes from a different
                // shape or size and not from a shifted pivot.
                EXPECT_LT(overlap(sa, sb), 0.7) << a << " and " << b;
            }
        }
}

}  // namespace
}  // namespace pd::kit_test
