// The weapon models as a player sees them: each drawn side-on, its outline
// read back from the picture and compared with the others, and the curved
// parts they are built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/look/camera.h"
#include "platform/look/light.h"
#include "platform/render/meshes.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/quality.h"
#include "render/offscreen.h"

namespace pd::test {
namespace {


const std::vector<std::string>& weaponNames() {
    static const std::vector<std::string> names{"Knife", "M1911",  "Shotgun",    "MP5",     "AK47",
                                                "M4",    "Sniper", "MachineGun", "Grenade", "EnemyRifle"};
    return names;
}

// Which pixels of a side view belong to the weapon (not the flat backdrop).
struct Outline {
    int width = 0, height = 0;
    std::vector<bool> inside;
    int count() const { return static_cast<int>(std::count(inside.begin(), inside.end(), true)); }
    bool at(int x, int y) const { return inside[static_cast<std::size_t>(y * width + x)]; }

    // The outline stretched over a fixed grid, so two shapes compare by form alone, whatever their size.
    Outline normalised(int w, int h) const {
        int x0 = width, x1 = -1, y0 = height, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        Outline out{w, h, std::vector<bool>(static_cast<std::size_t>(w * h), false)};
        if (x1 < 0) return out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int sx = x0 + (x * (x1 - x0 + 1)) / w, sy = y0 + (y * (y1 - y0 + 1)) / h;
                out.inside[static_cast<std::size_t>(y * w + x)] = at(sx, sy);
            }
        return out;
    }
};

// Shared pixels over pixels of either: 1 for the same outline, 0 for none in common.
double overlap(const Outline& a, const Outline& b) {
    int both = 0, either = 0;
    for (std::size_t i = 0; i < a.inside.size(); ++i) {
        both += a.inside[i] && b.inside[i];
        either += a.inside[i] || b.inside[i];
    }
    return either ? static_cast<double>(both) / either : 1.0;
}

// A hidden window, a sun, and a narrow camera on the weapon's right side
// (muzzle to the right of the picture) showing 1.3 m x 0.65 m around the origin.
class WeaponPictures : public ::testing::Test {
protected:
    void SetUp() override {
        QualitySettings::restoreDefaults();
        render::WindowOptions options;
        options.width = 520;
        options.height = 260;
        options.hidden = true;
        std::string why;
        if (!window.open(options, why)) GTEST_SKIP() << "cannot draw here: " << why;
        ASSERT_TRUE(renderer.init(why)) << why;
        GameObject* cam = GameObject::create("Camera");
        camera = cam->addComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->clearColor = {0.0f, 1.0f, 0.0f, 1.0f};
        camera->fieldOfView = 10.0f;
        camera->nearClipPlane = 1.0f;
        const float distance = 0.325f / std::tan(5.0f * Mathf::Deg2Rad);
        cam->transform().setPosition({distance, 0.0f, 0.0f});
        cam->transform().setRotation(Quaternion::Euler(0.0f, -90.0f, 0.0f));
        GameObject* sun = GameObject::create("Sun");
        sun->addComponent<Light>();
        sun->transform().setRotation(Quaternion::Euler(40.0f, -120.0f, 0.0f));
    }

    void TearDown() override { QualitySettings::restoreDefaults(); }

    Outline outlineOf(const std::string& weapon) {
        std::vector<std::string> errors;
        TemplateRef t = library.getTemplate("weapons/" + weapon, errors);
        EXPECT_TRUE(t) << (errors.empty() ? weapon : errors[0]);
        if (!t) return {};
        GameObject* model = instantiate(t, {}, Quaternion::identity());
        const int w = window.drawableWidth(), h = window.drawableHeight();
        const std::vector<std::uint8_t> rgba = drawOffscreen(renderer, w, h);
        world.destroyImmediate(model);
        Outline o{w, h, std::vector<bool>(static_cast<std::size_t>(w * h), false)};
        for (std::size_t i = 0; i < o.inside.size(); ++i) {
            const int r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2];
            o.inside[i] = !(g > 200 && r < 60 && b < 60);
        }
        return o;
    }

    World world;
    render::Window window;
    render::Renderer renderer;
    Camera* camera = nullptr;
    SceneLibrary library{std::string(PD_SOURCE_DIR) + "/data"};
};

TEST_F(WeaponPictures, EveryWeaponHasAnOutlineOfItsOwn) {
    std::map<std::string, Outline> real, form;
    for (const std::string& name : weaponNames()) {
        real[name] = outlineOf(name);
        form[name] = real[name].normalised(96, 48);
        EXPECT_GT(real[name].count(), 300) << name << " is drawn";
    }
    // The enemies' rifle is an AK of another make: its outline is the AK's.
    EXPECT_GT(overlap(real["AK47"], real["EnemyRifle"]), 0.95);
    for (std::size_t i = 0; i < weaponNames().size(); ++i)
        for (std::size_t j = i + 1; j < weaponNames().size(); ++j) {
            const std::string& a = weaponNames()[i];
            const std::string& b = weaponNames()[j];
            if ((a == "AK47" && b == "EnemyRifle") || (a == "EnemyRifle" && b == "AK47")) continue;
            // As drawn, and by form alone: a rifle scaled down is not a pistol.
            EXPECT_LT(overlap(real[a], real[b]), 0.6) << a << " and " << b;
            EXPECT_LT(overlap(form[a], form[b]), 0.7) << a << " and " << b << " by form";
        }
}

TEST_F(WeaponPictures, ARifleIsNotABox) {
    // What the weapons replaced: a plain box of the rifle's length and height.
    const Outline rifle = outlineOf("AK47").normalised(96, 48);
    Outline box{96, 48, std::vector<bool>(96 * 48, true)};
    EXPECT_LT(overlap(rifle, box), 0.6);
}

TEST(GeneratedParts, EachFitsTheUnitBoxAndFacesOutwards) {
    for (const auto& g : render::generatedMeshes()) {
        if (g.name == "aircraft" || g.name == "helicopter") continue;  // whole models at their real size
        const render::MeshData m = g.make();
        ASSERT_FALSE(m.indices.empty()) << g.name;
        Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        Vector3 centre{};
        for (const auto& v : m.vertices) {
            for (int axis = 0; axis < 3; ++axis) {
                lo[axis] = std::min(lo[axis], v.position[axis]);
                hi[axis] = std::max(hi[axis], v.position[axis]);
            }
            centre += v.position;
        }
        centre = centre * (1.0f / static_cast<float>(m.vertices.size()));
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(lo[axis], -0.5f - 1e-4f) << g.name << " axis " << axis;
            EXPECT_LE(hi[axis], 0.5f + 1e-4f) << g.name << " axis " << axis;
        }
        // Shapes without a hole show their outside: normals point away from the middle.
        if (g.name == "ring") continue;
        int inward = 0;
        for (std::size_t i = 0; i < m.indices.size(); i += 3) {
            const auto& a = m.vertices[m.indices[i]];
            const auto& b = m.vertices[m.indices[i + 1]];
            const auto& c = m.vertices[m.indices[i + 2]];
            const Vector3 mid = (a.position + b.position + c.position) * (1.0f / 3.0f);
            if (Vector3::Dot(a.normal + b.normal + c.normal, mid - centre) < 0.0f) ++inward;
        }
        EXPECT_LT(inward, static_cast<int>(m.indices.size() / 3 / 10)) << g.name;
    }
}

}  // namespace
}  // namespace pd::test
