// What the renderer adds to plain shapes: generated surfaces, glow, the shadow
// of the sun, the generated aircraft, camera order and masks, anti-aliasing, the UI's
// sprites, sliders and on-screen sticks, the loading frame, and the look
// settings as the devices apply them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/touch_controls.h"
#include "platform/kit/fps_mouse_look.h"
#include "platform/kit/fps_player.h"
#include "platform/look/camera.h"
#include "platform/look/light.h"
#include "platform/look/mesh_renderer.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/device_input.h"
#include "platform/render/game_frontend.h"
#include "platform/render/pointer_lock.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/services/device.h"
#include "platform/services/quality.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_system.h"
#include "render/offscreen.h"

namespace pd::test {
namespace {


// One pixel with 0 to 255 per channel, held as int so that differences such as r - b can go
// negative in the tests.
struct Rgb {
    int r, g, b;
    // Weighs green most and blue least, in whole numbers: white gives 255, pure red 76, pure blue
    // 25, and the glow colour {255, 204, 102} gives 2091 / 10 = 209.
    int luma() const { return (r * 3 + g * 6 + b) / 10; }
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top
    // UI convention: origin bottom-left, y up.
    Rgb at(int x, int y) const {
        // The rows are stored from the top, so y is flipped here: in a 320x240 picture y = 0 reads
        // row 239. There is no range check, so callers must keep x and y inside the picture.
        const std::size_t i =
            (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    // Spread of brightness over a block: 0 for a flat colour.
    double spread(int x0, int y0, int size) const {
        // Standard deviation of the luma in one pass, as the mean of the squares less the square
        // of the mean. For a flat block that difference can come out a hair below zero through
        // rounding, and the max keeps sqrt from returning NaN.
        double sum = 0, sq = 0;
        const int n = size * size;
        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x) {
                const double l = at(x, y).luma();
                sum += l;
                sq += l * l;
            }
        const double mean = sum / n;
        return std::sqrt(std::max(0.0, sq / n - mean * mean));
    }
    // Average brightness of a square whose lower left corner is (x0, y0). The shadow tests divide
    // two of these, so that the sun's absolute strength drops out.
    double meanLuma(int x0, int y0, int size) const {
        double sum = 0;
        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x) sum += at(x, y).luma();
        return sum / (size * size);
    }
};

// Compares channel by channel, with the tolerance included: 255 against 249 still passes at 6. A
// large error in a single channel fails even when the other two match.
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A hidden 320x240 window, a world, and a camera looking straight down on the origin from 10 m.
class Looks : public ::testing::Test {
protected:
    void SetUp() override {
        // Quality settings are global and outlive a test, so they are reset both here and in
        // TearDown; a level set by one test would otherwise change the pictures of the next.
        QualitySettings::restoreDefaults();
        render::WindowOptions options;
        options.width = 320;
        options.height = 240;
        options.hidden = true;
        std::string why;
        // The skip returns from this function at once, leaving camera null and the renderer
        // without init. Derived fixtures therefore have to ask IsSkipped() before they build on
        // this set-up.
        if (!window.open(options, why)) GTEST_SKIP() << "cannot draw here: " << why;
        ASSERT_TRUE(renderer.init(why)) << why;
        GameObject* cam = GameObject::create("Main Camera");
        cam->setTag("MainCamera");
        camera = cam->addComponent<Camera>();
        camera->clearColor = {0.1f, 0.7f, 0.2f, 1.0f};
        cam->transform().setPosition({0.0f, 10.0f, 0.0f});
        // With this pitch +X runs to the right of the picture and +Z runs up it. The origin lands
        // on pixel (160, 120), which is why so many tests sample there.
        cam->transform().setRotation(Quaternion::Euler(90.0f, 0.0f, 0.0f));
        // Only error lines are kept, so tests can demand none or exactly one. The hook holds a
        // pointer to this fixture and must be cleared before the fixture goes away.
        Log::setHook([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Error) errors.emplace_back(text);
        });
    }

    void TearDown() override {
        // Cleared first, so that nothing logged during the rest of the teardown or by the members'
        // destructors reaches the errors vector, which is destroyed before the renderer, window
        // and world.
        Log::setHook({});
        QualitySettings::restoreDefaults();
        Screen::setSize(Screen::defaultWidth, Screen::defaultHeight);
    }

    // Renders the world as it stands now. Tests change a component and call this again, so two
    // pictures differ only by that change.
    Picture draw() {
        return capture([this](int w, int h) { renderer.render(w, h); });
    }

    // What `paint` puts into an off-screen target of the window's size.
    template <class Paint>
    Picture capture(Paint paint) {
        // The size comes from the window's drawable area, while the tests use fixed pixel
        // positions; those hold only when that area is 320x240.
        Picture p;
        p.width = window.drawableWidth();
        p.height = window.drawableHeight();
        p.rgba = drawOffscreen(renderer, p.width, p.height, paint);
        return p;
    }

    // Returns the renderer component rather than the object, so a test can go on to change its
    // material, mesh or shadow flag between pictures. An empty texture name means plain colour.
    static MeshRenderer* shape(const std::string& name, PrimitiveMesh kind, Vector3 at, Vector3 scale, Color color,
                               const std::string& texture = "") {
        GameObject* g = GameObject::create(name);
        g->transform().setPosition(at);
        g->transform().setLocalScale(scale);
        auto* r = g->addComponent<MeshRenderer>();
        r->primitive = kind;
        r->material.color = color;
        r->material.texture = texture;
        return r;
    }

    static Light* sun(Vector3 euler) {
        GameObject* g = GameObject::create("Sun");
        g->transform().setRotation(Quaternion::Euler(euler.x, euler.y, euler.z));
        return g->addComponent<Light>();
    }

    // Members are destroyed in reverse order, so the renderer goes while its window still exists,
    // and the world outlives both. Keep this order when adding members.
    World world;
    render::Window window;
    render::Renderer renderer;
    Camera* camera = nullptr;
    std::vector<std::string> errors;
};

TEST_F(Looks, EveryGeneratedSurfaceHasAPatternAndPlainColourHasNone) {
    sun({90.0f, 0.0f, 0.0f});
    MeshRenderer* floor = shape("Floor", PrimitiveMesh::Plane, {}, {3, 1, 3}, {0.6f, 0.6f, 0.6f});
    // With no shadow from the floor itself, what varies inside the sampled block comes from its
    // surface.
    floor->castShadows = false;
    Picture plain = draw();
    EXPECT_LT(plain.spread(130, 90, 60), 1.5);
    for (const char* name : {"grass", "sand", "dirt", "concrete", "brick", "wood", "metal", "camo", "asphalt", "roof",
                             "crate"}) {
        // The same floor is drawn again under each name, so lighting and view stay equal. The
        // limits leave a gap on purpose: plain stays below 1.5 and a pattern must exceed 3.0.
        floor->material.texture = name;
        Picture p = draw();
        EXPECT_GT(p.spread(130, 90, 60), 3.0) << name;
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Looks, SurfacesTileInMetresSoScalingAFloorDoesNotStretchIt) {
    sun({90.0f, 0.0f, 0.0f});
    MeshRenderer* floor = shape("Floor", PrimitiveMesh::Plane, {}, {1, 1, 1}, {0.6f, 0.3f, 0.2f}, "brick");
    Picture small = draw();
    floor->transform().setLocalScale({4, 1, 4});
    Picture big = draw();
    // Without this check the comparison below would prove nothing: two flat floors would match as
    // well as two equally tiled ones.
    ASSERT_GT(small.spread(140, 100, 40), 4.0);
    int differing = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 140; x < 180; ++x)
            if (!near(small.at(x, y), big.at(x, y), 6)) ++differing;
    // The block holds 40 x 40 = 1600 pixels, so up to 39 of them, about 2.4 percent, may differ by
    // more than the tolerance.
    EXPECT_LT(differing, 40);
}

TEST_F(Looks, AGlowShowsItsOwnColourWithNoLightOnIt) {
    // No sun: a plain box is lit by the ambient light alone, a glowing one keeps its colour.
    shape("Plain", PrimitiveMesh::Box, {-1.5f, 0.0f, 0.0f}, {2, 2, 2}, {1.0f, 0.8f, 0.4f});
    shape("Flash", PrimitiveMesh::Box, {1.5f, 0.0f, 0.0f}, {2, 2, 2}, {1.0f, 0.8f, 0.4f}, "glow");
    Picture p = draw();
    // The box tops are 9 m below the camera, where a metre is about 23 pixels. Each top spans 0.5
    // to 2.5 m from the middle, or 12 to 58 pixels, so an offset of 45 falls well inside it.
    const Rgb lit = p.at(160 - 45, 120), glow = p.at(160 + 45, 120);
    // The material colour times 255 is 255, 204, 102, so the glow has to arrive on screen
    // unshaded.
    EXPECT_TRUE(near(glow, {255, 204, 102}, 6)) << glow.r << " " << glow.g << " " << glow.b;
    EXPECT_LT(lit.luma(), glow.luma() / 2);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Looks, AnUnknownTextureIsPlainColourWithOneErrorLine) {
    sun({90.0f, 0.0f, 0.0f});
    shape("Floor", PrimitiveMesh::Plane, {}, {3, 1, 3}, {0.6f, 0.6f, 0.6f}, "marble");
    Picture p = draw();
    // A second frame is drawn just for the log: the error has to be reported once for the name,
    // not once per frame.
    draw();
    EXPECT_LT(p.spread(130, 90, 60), 1.5);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"marble\""), std::string::npos) << errors[0];
}

// The sun shines down and towards +X; a box hanging out of view up-light of
// the origin throws its shadow onto the middle of the picture.
class Shadows : public Looks {
protected:
    void SetUp() override {
        Looks::SetUp();
        if (IsSkipped()) return;
        // Pitch 45 and yaw 90 make the light fall one metre for each metre it moves along +X. From
        // the caster's centre at (-8, 8, 0) that leads exactly to the origin.
        sun({45.0f, 90.0f, 0.0f});
        shape("Floor", PrimitiveMesh::Plane, {}, {4, 1, 4}, Color::white())->castShadows = false;
        caster = shape("Caster", PrimitiveMesh::Box, {-8.0f, 8.0f, 0.0f}, {3, 3, 3}, Color::red());
    }
    // Brightness of the middle relative to a block near the left edge, some 6.7 m out. The
    // caster's shadow reaches only about 3 m to either side of the origin along X, so that block
    // stays lit: the ratio is near 1 without a shadow and lower with one.
    double shade(const Picture& p) const { return p.meanLuma(150, 110, 20) / p.meanLuma(10, 110, 20); }
    MeshRenderer* caster = nullptr;
};

TEST_F(Shadows, ABoxDarkensTheGroundUnderItFromTheSun) {
    Picture p = draw();
    EXPECT_LT(shade(p), 0.8);
    // The box itself is out of the picture: no red anywhere.
    EXPECT_LT(p.at(160, 120).r - p.at(160, 120).g, 20);
}

TEST_F(Shadows, NoShadowWhenTheBoxCastsNoneOrAtTheLowestQuality) {
    caster->castShadows = false;
    EXPECT_NEAR(shade(draw()), 1.0, 0.05);
    caster->castShadows = true;
    // The caster's flag is back on before the level drops, so the missing shadow here is due to
    // the quality level alone. Level 1 then has to bring it back in the next picture.
    QualitySettings::setQualityLevel(0);
    EXPECT_NEAR(shade(draw()), 1.0, 0.05);
    QualitySettings::setQualityLevel(1);
    EXPECT_LT(shade(draw()), 0.8);
}

// Point lights a metre over a grey floor along x (no sun): each lights the
// floor under it, however many there are, and the floor away from them looks
// as it does with none.
TEST_F(Looks, EveryPointLightLightsTheFloorUnderItWhateverTheirCount) {
    shape("Floor", PrimitiveMesh::Plane, {}, {2, 1, 2}, {0.5f, 0.5f, 0.5f});
    // The reference is taken before any lamp exists and serves all three rounds.
    const Picture dark = draw();
    // 20.8 pixels a metre at the floor; x to the right, z up the picture.
    auto column = [](float x) { return static_cast<int>(std::lround(160.0f + x * 20.78f)); };
    const int away = 37;  // z = -4 m, more than the range from every light
    std::vector<Light*> lights;
    for (int count : {1, 3, 5}) {
        // Lamps stay from round to round and only the missing ones are added: one, then two more,
        // then two more. Lamp i hangs at x = -4 + 2i, so five of them cover -4 to 4 m.
        while (static_cast<int>(lights.size()) < count) {
            GameObject* g = GameObject::create("Lamp");
            g->transform().setPosition({-4.0f + 2.0f * static_cast<float>(lights.size()), 1.0f, 0.0f});
            Light* l = g->addComponent<Light>();
            l->type = LightType::Point;
            l->range = 2.5f;
            l->intensity = 1.5f;
            lights.push_back(l);
        }
        const Picture lit = draw();
        for (int i = 0; i < count; ++i) {
            const int x = column(-4.0f + 2.0f * static_cast<float>(i));
            EXPECT_GT(lit.at(x, 120).luma(), dark.at(x, 120).luma() + 40) << count << " lights, light " << i;
        }
        // These columns lie below the outer lamps and the middle one in the picture, but 4 m away
        // along Z, so extra lamps must not brighten the floor there.
        for (float x : {-4.0f, 0.0f, 4.0f})
            EXPECT_TRUE(near(lit.at(column(x), away), dark.at(column(x), away), 2)) << count << " lights";
    }
}

TEST_F(Looks, TheDrawDistanceOfTheQualityLevelHidesFarThings) {
    camera->transform().setPosition({0.0f, 1.0f, 0.0f});
    // Turned level, the camera looks along +Z, straight at the box 200 m ahead.
    camera->transform().setRotation(Quaternion::identity());
    sun({50.0f, 0.0f, 0.0f});
    shape("Far", PrimitiveMesh::Box, {0.0f, 1.0f, 200.0f}, {40, 40, 1}, Color::red());
    QualitySettings::setQualityLevel(5);  // 1000 m
    Picture ultra = draw();
    EXPECT_GT(ultra.at(160, 120).r - ultra.at(160, 120).g, 30);
    QualitySettings::setQualityLevel(0);  // 150 m
    Picture low = draw();
    // Red minus green is about -150 for the clear colour and clearly positive for the red box, so
    // a negative value means that the background shows through.
    EXPECT_LT(low.at(160, 120).r - low.at(160, 120).g, 0);
}

// A view from an aircraft's height sees the ground a kilometre and more away,
// whatever the quality level's draw distance.
TEST_F(Looks, ACameraThatLooksFarIgnoresTheQualityDrawDistance) {
    camera->transform().setPosition({0.0f, 1.0f, 0.0f});
    camera->transform().setRotation(Quaternion::identity());
    camera->farClipPlane = 3000.0f;
    sun({50.0f, 0.0f, 0.0f});
    shape("Far", PrimitiveMesh::Box, {0.0f, 1.0f, 1500.0f}, {300, 300, 1}, Color::red());
    QualitySettings::setQualityLevel(0);  // 150 m
    Picture capped = draw();
    // The camera's own far plane of 3000 m would include the box at 1500 m, yet the shorter
    // quality distance wins until the camera opts out below.
    EXPECT_LT(capped.at(160, 120).r - capped.at(160, 120).g, 0);
    camera->useQualityDrawDistance = false;
    Picture far = draw();
    EXPECT_GT(far.at(160, 120).r - far.at(160, 120).g, 20);
}

TEST_F(Looks, TheGeneratedAircraftIsDrawnAndUnknownNamesAreNot) {
    sun({50.0f, 30.0f, 0.0f});
    camera->transform().setPosition({0.0f, 40.0f, 0.0f});
    MeshRenderer* plane = shape("Plane", PrimitiveMesh::Generated, {}, {1, 1, 1}, Color::red());
    plane->generatedMesh = "aircraft";
    Picture p = draw();
    // The fuselage under the camera, a wing tip 9 m out, sky beyond the wing.
    EXPECT_GT(p.at(160, 120).r - p.at(160, 120).g, 60);
    // Half the picture, 120 pixels, covers 40 m x tan 30 = 23.1 m, which gives about 5.2 pixels a
    // metre. The wing is sampled 46 pixels right and 5 up, the empty spot beyond it 46 right and
    // 31 up.
    const float pxPerMetre = 120.0f / (40.0f * std::tan(30.0f * Mathf::Deg2Rad));
    EXPECT_GT(p.at(160 + static_cast<int>(9.0f * pxPerMetre), 120 + static_cast<int>(1.0f * pxPerMetre)).r, 100);
    EXPECT_TRUE(near(p.at(160 + static_cast<int>(9.0f * pxPerMetre), 120 + static_cast<int>(6.0f * pxPerMetre)),
                     p.at(5, 5), 10));
    // An unknown mesh name leaves the object out of the picture altogether, unlike an unknown
    // texture, which still draws in plain colour. Two frames again have to give a single error.
    plane->generatedMesh = "zeppelin";
    Picture none = draw();
    draw();
    EXPECT_TRUE(near(none.at(160, 120), none.at(5, 5), 10));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"zeppelin\""), std::string::npos);
}

TEST_F(Looks, CamerasDrawInDepthOrderTheHighestOnTop) {
    sun({90.0f, 0.0f, 0.0f});
    shape("Box", PrimitiveMesh::Box, {}, {3, 3, 3}, Color::red());
    GameObject* g = GameObject::create("Overlay Camera");
    auto* overlay = g->addComponent<Camera>();
    overlay->clearFlags = CameraClearFlags::SolidColor;
    overlay->clearColor = Color::blue();
    // Left unrotated, this camera looks level from 100 m up and never sees the box. Its picture is
    // pure blue, so the middle pixel tells which camera drew last.
    g->transform().setPosition({0.0f, 100.0f, 0.0f});
    overlay->depth = 1.0f;
    Rgb top = draw().at(160, 120);
    EXPECT_TRUE(near(top, {0, 0, 255}, 10)) << top.r << " " << top.g << " " << top.b;
    // Now it draws before the main camera, whose own clear and box then cover the blue.
    overlay->depth = -1.0f;
    Rgb under = draw().at(160, 120);
    EXPECT_GT(under.r - under.b, 60) << under.r << " " << under.g << " " << under.b;
    // A depth-only camera draws its view over the one below without clearing it.
    overlay->depth = 1.0f;
    overlay->clearFlags = CameraClearFlags::Depth;
    Picture both = draw();
    EXPECT_GT(both.at(160, 120).r - both.at(160, 120).b, 60);
}

TEST_F(Looks, ACameraDrawsOnlyTheLayersOfItsMaskSoAWeaponCameraDrawsOverWalls) {
    sun({90.0f, 0.0f, 0.0f});
    // A "gun" on layer 9 buried in a "wall" that stands closer to the camera.
    shape("Wall", PrimitiveMesh::Box, {0.0f, 5.0f, 0.0f}, {6, 1, 6}, Color::blue());
    MeshRenderer* gun = shape("Gun", PrimitiveMesh::Box, {0.0f, 0.0f, 0.0f}, {2, 2, 2}, Color::red());
    gun->gameObject().setLayer(9);
    // Every layer but 9. The gun's layer and this bit have to agree, and the weapon camera below
    // takes exactly the complement.
    camera->cullingMask = ~(1 << 9);
    Rgb onlyWall = draw().at(160, 120);
    EXPECT_GT(onlyWall.b - onlyWall.r, 60) << "the main camera leaves the gun out";
    GameObject* g = GameObject::create("Weapon Camera");
    g->transform().setPosition({0.0f, 10.0f, 0.0f});
    g->transform().setRotation(Quaternion::Euler(90.0f, 0.0f, 0.0f));
    auto* weaponCamera = g->addComponent<Camera>();
    weaponCamera->depth = 1.0f;
    // Same position and angle as the main camera, so the two views line up. Clearing only the
    // depth keeps the wall's colours but forgets its distance; otherwise the gun, which lies
    // behind the wall, would fail the depth test.
    weaponCamera->clearFlags = CameraClearFlags::Depth;
    weaponCamera->cullingMask = 1 << 9;
    Picture both = draw();
    EXPECT_GT(both.at(160, 120).r - both.at(160, 120).b, 60) << "the gun, drawn over the wall";
    // The wall's lower edge is 4.5 m from the camera and spans roughly 138 pixels each side of the
    // middle, the gun only about 23, so x = 30 is wall and not gun.
    EXPECT_GT(both.at(30, 120).b - both.at(30, 120).r, 60) << "the wall around it";
}

TEST_F(Looks, AntiAliasingFollowsTheQualitySetting) {
    sun({90.0f, 0.0f, 0.0f});
    GameObject* g = GameObject::create("Box");
    g->transform().setLocalScale({3, 3, 3});
    // Turned by 30 degrees, the edges cut across the pixel grid. Edges parallel to it could fall
    // on pixel borders and show no blending even with anti-aliasing on.
    g->transform().setRotation(Quaternion::Euler(0.0f, 30.0f, 0.0f));
    g->addComponent<MeshRenderer>()->material.color = Color::red();
    // Takes its two reference colours from the picture itself, the box at the middle and the sky
    // in the corner, so the count does not depend on the exact lit shade of red.
    auto blended = [](const Picture& p) {
        int n = 0;
        for (int y = 60; y < 180; ++y)
            for (int x = 60; x < 260; ++x) {
                const Rgb c = p.at(x, y);
                // Neither box nor sky: a mix of the two along an edge.
                if (!near(c, p.at(160, 120), 12) && !near(c, p.at(5, 5), 12)) ++n;
            }
        return n;
    };
    QualitySettings::setAntiAliasing(0);
    const int hard = blended(draw());
    QualitySettings::setAntiAliasing(4);
    const int smooth = blended(draw());
    EXPECT_LT(hard, 10);
    EXPECT_GT(smooth, 100);
}

class UiLooks : public Looks {
protected:
    void SetUp() override {
        Looks::SetUp();
        // Returning from the base set-up does not stop this one, so a skipped test has to be
        // caught here before canvas objects are made.
        if (IsSkipped()) return;
        GameObject* ui = GameObject::create("Canvas");
        ui->addComponent<RectTransform>();
        canvas = ui->addComponent<Canvas>();
        // Matches the window size, so one canvas unit is one pixel and the rectangles below can be
        // read as picture coordinates.
        canvas->referenceResolution = {320.0f, 240.0f};
        input.attach(world);
    }
    RectTransform* element(const std::string& name, Rect r) {
        GameObject* g = GameObject::create(name, &canvas->transform());
        auto* rt = g->addComponent<RectTransform>();
        // Anchors and pivot at zero make r.x and r.y the lower left corner, the same origin that
        // Picture::at uses.
        rt->anchorMin = rt->anchorMax = rt->pivot = Vector2::zero();
        rt->anchoredPosition = {r.x, r.y};
        rt->sizeDelta = {r.width, r.height};
        return rt;
    }
    Canvas* canvas = nullptr;
    InputState input;
    UiSystem ui;
};

TEST_F(UiLooks, ARoundedButtonHasBackgroundInItsCornersAndColourAlongItsEdges) {
    auto* img = element("Button", {60, 80, 200, 80})->gameObject().addComponent<Image>();
    img->sprite = "rounded";
    img->color = Color::magenta();
    Picture p = draw();
    const Rgb sky = p.at(5, 5);
    // The button covers x 60 to 260 and y 80 to 160, so this point is one pixel inside the
    // rectangle on both sides and shows sky only if the corner is cut away.
    EXPECT_TRUE(near(p.at(61, 81), sky, 10));
    EXPECT_TRUE(near(p.at(258, 158), sky, 10));
    for (Vector2 at : {Vector2{160, 120}, Vector2{61, 120}, Vector2{160, 81}, Vector2{258, 120}})
        EXPECT_TRUE(near(p.at(static_cast<int>(at.x), static_cast<int>(at.y)), {255, 0, 255}, 12)) << at.x << "," << at.y;
    // Stretching keeps the corner round at the same size, not wider.
    img->getComponent<RectTransform>()->sizeDelta = {300, 80};
    Picture wide = draw();
    EXPECT_TRUE(near(wide.at(61, 81), sky, 10));
    EXPECT_TRUE(near(wide.at(80, 120), {255, 0, 255}, 12));
}

TEST_F(UiLooks, IconsAndCirclesAreShapesNotSquares) {
    struct Case {
        const char* sprite;
        Vector2 inside, outside;  // offsets from the centre of a 100 x 100 image
    };
    // Each shape has one point that must be filled and one that must be empty. For the circle,
    // (-48, -48) lies inside the square but 68 units from the centre, past its radius of 50; for
    // the pause sign the gap between the bars is the empty point.
    const Case cases[] = {
        {"circle", {0, 0}, {-48, -48}},
        {"ring", {-45, 0}, {0, 0}},
        {"pause", {-17, 0}, {0, 0}},
        {"jump", {0, 30}, {-40, 35}},
    };
    auto* img = element("Icon", {110, 70, 100, 100})->gameObject().addComponent<Image>();
    img->color = Color::magenta();
    for (const Case& c : cases) {
        img->sprite = c.sprite;
        Picture p = draw();
        EXPECT_TRUE(near(p.at(160 + static_cast<int>(c.inside.x), 120 + static_cast<int>(c.inside.y)), {255, 0, 255}, 20))
            << c.sprite;
        EXPECT_TRUE(near(p.at(160 + static_cast<int>(c.outside.x), 120 + static_cast<int>(c.outside.y)), p.at(5, 5), 10))
            << c.sprite;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(UiLooks, ASliderShowsItsValueAsFillAndAHandle) {
    auto* rt = element("Slider", {60, 110, 200, 20});
    auto* slider = rt->gameObject().addComponent<Slider>();
    rt->gameObject().addComponent<Image>();
    slider->setValue(0.25f);
    Picture p = draw();
    // A quarter of the 200 units from x = 60 puts the handle at 110: x = 80 lies left of it in the
    // fill and x = 200 right of it on the track. At 0.75 the handle moves to 210 and x = 200
    // becomes fill.
    const Rgb fill = p.at(80, 120), track = p.at(200, 120);
    // The fill is bright and warm, the track dark, the handle white at a quarter.
    EXPECT_GT(fill.r, 200);
    EXPECT_LT(track.luma(), 100);
    EXPECT_TRUE(near(p.at(110, 123), {255, 255, 255}, 20));
    slider->setValue(0.75f);
    Picture later = draw();
    EXPECT_GT(later.at(200, 120).r, 200);
}

TEST_F(UiLooks, TheStickKnobFollowsThePointer) {
    auto* rt = element("Stick", {100, 60, 120, 120});
    rt->gameObject().addComponent<Image>()->color = Color(0.0f, 0.0f, 0.0f, 0.5f);
    rt->gameObject().addComponent<TouchStick>();
    // The stick's base is half-transparent black over the green background, far below a luma of
    // 200, so only the bright knob passes.
    auto knobAt = [](const Picture& p, int x, int y) { return p.at(x, y).luma() > 200; };
    Picture rest = draw();
    EXPECT_TRUE(knobAt(rest, 160, 120));
    EXPECT_FALSE(knobAt(rest, 200, 120));
    // The press lands on the stick's centre and the move goes 60 units right, to the edge of its
    // 120-wide square. The release afterwards has to bring the knob home.
    input.pointerDown({160, 120});
    input.pointerMove({220, 120});
    Picture pushed = draw();
    EXPECT_TRUE(knobAt(pushed, 218, 120));
    EXPECT_FALSE(knobAt(pushed, 160, 120));
    input.pointerUp({220, 120});
    EXPECT_TRUE(knobAt(draw(), 160, 120));
}

TEST_F(UiLooks, ATouchButtonIsRoundWithTheIconOfItsInput) {
    auto* rt = element("Fire", {110, 70, 100, 100});
    rt->gameObject().addComponent<Image>()->color = Color(0.8f, 0.1f, 0.1f, 1.0f);
    rt->gameObject().addComponent<TouchButton>()->buttonName = "Fire";
    Picture p = draw();
    EXPECT_TRUE(near(p.at(112, 72), p.at(5, 5), 10));     // corner: background
    EXPECT_GT(p.at(160, 90).r - p.at(160, 90).g, 100);  // body: red
    EXPECT_GT(p.at(160, 120).luma(), 200);              // the cross-hair's dot: white
}

TEST_F(Looks, TheLoadingFrameSaysLoading) {
    // Goes through the loading path instead of render, so the fixture's camera and world play no
    // part in what is expected.
    Picture p = capture([this](int w, int h) { renderer.renderLoading(w, h); });
    ASSERT_FALSE(p.rgba.empty());
    int bright = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 80; x < 240; ++x) bright += p.at(x, y).luma() > 200 ? 1 : 0;
    EXPECT_GT(bright, 120);
    // The usual clear colour has a luma of about 120, so a value below 30 also shows that the
    // loading frame has a dark background of its own.
    EXPECT_LT(p.at(10, 10).luma(), 30);
    EXPECT_LT(p.at(10, 230).luma(), 30);
}

// Puts a relative motion into SDL's global event queue. It takes effect only when the window next
// polls its events.
void pushMotion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
}

TEST_F(Looks, MouseLookFollowsTheStoredSensitivityAndInvertEveryFrame) {
    PlayerPrefs::setStore(nullptr);
    PlayerPrefs::DeleteAll();
    InputState input;
    render::DeviceInput devices;
    ASSERT_TRUE(devices.loadBindings(std::filesystem::path(PD_SOURCE_DIR) / "data" / "input_bindings.json"));
    struct Case {
        float sensitivity;
        int invert;
        int dx, dy;
        float x, y;
    };
    // The bindings' default is 0.1 per pixel; SDL's y grows downwards.
    const Case cases[] = {
        {1.0f, 0, 3, 2, 0.3f, -0.2f},
        {2.0f, 0, 3, 2, 0.6f, -0.4f},
        {2.0f, 1, 3, 2, 0.6f, 0.4f},
        {0.5f, 1, -4, -2, -0.2f, -0.1f},
    };
    // One set of devices serves all rows, so preferences read only once would fail from the second
    // row on, as would motion left over from the row before. Row two: 3 x 0.1 x 2 = 0.6 across,
    // and 2 pixels down give -0.4, which invert turns into 0.4 in row three.
    for (const Case& c : cases) {
        PlayerPrefs::SetFloat("mouseSensitivity", c.sensitivity);
        PlayerPrefs::SetInt("invertLook", c.invert);
        // The order matters: the motion is queued, polling hands it to the devices, and only then
        // does beginFrame make it readable as an axis.
        pushMotion(c.dx, c.dy);
        window.pollEvents(&devices);
        input.beginFrame(1.0f / 60.0f);
        EXPECT_NEAR(input.axisRaw("Mouse X"), c.x, 1e-5) << c.sensitivity << " " << c.invert;
        EXPECT_NEAR(input.axisRaw("Mouse Y"), c.y, 1e-5) << c.sensitivity << " " << c.invert;
    }
    PlayerPrefs::DeleteAll();
}

TEST(WindowedGame, VibratingRumblesThroughTheWindowsDevicesWhileItIsOpen) {
    std::vector<std::string> lines;
    // The hook refers to a local vector, so it has to be removed before this function returns, on
    // the skip path as well.
    Log::setHook([&](LogLevel, std::string_view text) { lines.emplace_back(text); });
    {
        auto frontend = render::makeGameFrontend(std::filesystem::path(PD_SOURCE_DIR) / "data");
        FrontendOptions options;
        options.width = 320;
        options.height = 240;
        std::string why;
        if (!frontend->open(options, why)) {
            Log::setHook({});
            GTEST_SKIP() << "cannot draw here: " << why;
        }
        // Drops whatever opening the window logged, so the count below covers the vibrate call
        // alone.
        lines.clear();
        Device::vibrate();
        // No controller is plugged in here: the window's rumble says so.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "device: vibrate (no controller can rumble)");
    }
    // The scope has ended and the frontend is destroyed. Vibrating must now fall back to the plain
    // log line instead of reaching for the closed window's devices.
    lines.clear();
    Device::vibrate();
    Log::setHook({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "device: vibrate");
}

TEST(WindowedGame, TheStoredFullscreenSettingAndF11FollowEachOther) {
    PlayerPrefs::setStore(nullptr);
    PlayerPrefs::DeleteAll();
    // Stored before the window opens, so the setting has to be picked up from the preferences
    // rather than from the options, which ask for 320x240.
    PlayerPrefs::SetInt("fullscreen", 1);
    auto frontend = render::makeGameFrontend(std::filesystem::path(PD_SOURCE_DIR) / "data");
    FrontendOptions options;
    options.width = 320;
    options.height = 240;
    std::string why;
    if (!frontend->open(options, why)) GTEST_SKIP() << "cannot draw here: " << why;
    frontend->pumpEvents();
    EXPECT_GT(Screen::width(), 320);
    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    SDL_PushEvent(&f11);
    // (Without a window manager the virtual display keeps the big size; the flag is what counts.)
    frontend->pumpEvents();
    frontend->pumpEvents();
    // The fallback of -1 tells a stored 0 from a missing entry, so F11 must really have written
    // the new state back.
    EXPECT_EQ(PlayerPrefs::GetInt("fullscreen", -1), 0);
    PlayerPrefs::DeleteAll();
    Screen::setSize(Screen::defaultWidth, Screen::defaultHeight);
}

TEST(PointerLock, HeldWhilePlayingOnFootAndFreeOtherwise) {
    World world;
    EXPECT_FALSE(render::wantsPointerLock());
    GameObject* body = GameObject::create("Player");
    auto* player = body->addComponent<FpsPlayer>();
    GameObject* eyes = GameObject::create("Eyes", &body->transform());
    auto* look = body->addComponent<FpsMouseLook>();
    // Each step below changes one condition, checks it and mostly puts it back, so a failure
    // points to that condition alone.
    look->pitchObject = eyes;
    EXPECT_TRUE(render::wantsPointerLock());

    player->paused = true;
    EXPECT_FALSE(render::wantsPointerLock());
    player->paused = false;

    // A time scale this close to zero counts as stopped even though it is not exactly 0, so a
    // plain comparison with zero would not do.
    Time::setTimeScale(1e-7f);
    EXPECT_FALSE(render::wantsPointerLock());
    Time::setTimeScale(1.0f);

    look->setEnabled(false);
    EXPECT_FALSE(render::wantsPointerLock());
    look->setEnabled(true);

    // A service overlay (an ad, the quit dialogue) needs the pointer; a toast does not.
    GameObject* ui = GameObject::create("Overlay");
    ui->addComponent<RectTransform>();
    auto* canvas = ui->addComponent<Canvas>();
    canvas->sortingOrder = 30000;
    EXPECT_FALSE(render::wantsPointerLock());
    canvas->sortingOrder = 32000;
    // The canvas is the same and only its sorting order has changed, so that number alone
    // separates an overlay that needs the pointer from one that does not.
    EXPECT_TRUE(render::wantsPointerLock());

    // A dialogue in the middle of the screen frees it; a touch control there or a small image does not.
    UiSystem pointer;
    GameObject* panel = GameObject::create("Dialogue", &ui->transform());
    auto* rt = panel->addComponent<RectTransform>();
    rt->sizeDelta = {600.0f, 400.0f};
    panel->addComponent<Image>();
    EXPECT_FALSE(render::wantsPointerLock());
    auto* stick = panel->addComponent<TouchStick>();
    EXPECT_TRUE(render::wantsPointerLock());
    // With the stick disabled the panel no longer counts as a touch control, so the lock held next
    // is due to the small size alone. Growing it back to 600 x 400 frees the pointer again.
    stick->setEnabled(false);
    rt->sizeDelta = {60.0f, 60.0f};
    EXPECT_TRUE(render::wantsPointerLock());
    rt->sizeDelta = {600.0f, 400.0f};
    EXPECT_FALSE(render::wantsPointerLock());
    // The dialogue is still large and enabled itself; deactivating its parent is enough to take it
    // out of consideration.
    ui->setActive(false);
    EXPECT_TRUE(render::wantsPointerLock());
    body->setActive(false);
    EXPECT_FALSE(render::wantsPointerLock());
}

}  // namespace
}  // namespace pd::test
