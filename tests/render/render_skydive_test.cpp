// The sky dive as a player sees it, drawn from the real mission scene: a
// frame of the free fall shows the sky, a cloud bank, the ground below and the
// diver; a frame under the parachute shows the canopy. What is in a frame is
// told by drawing it again with that one thing hidden.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mission/gameplay_script_handler.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/ads_settings.h"
#include "platform/services/device.h"
#include "platform/services/quality.h"
#include "platform/ui/screen.h"
#include "platform/ui/ui_system.h"
#include "player/sky_diver.h"
#include "render/offscreen.h"

namespace pd::test {
namespace {


constexpr double kFrame = 1.0 / 60.0;
const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";

struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top
    const std::uint8_t* px(int x, int yFromTop) const {
        return &rgba[(static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    }
};

// Pixels of the block (rows from the top) that differ by more than `by` in any channel.
int changed(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1, int by = 24) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = a.px(x, y);
            const std::uint8_t* q = b.px(x, y);
            if (std::abs(p[0] - q[0]) > by || std::abs(p[1] - q[1]) > by || std::abs(p[2] - q[2]) > by) ++n;
        }
    return n;
}

int count(const Frame& f, int x0, int y0, int x1, int y1, const std::function<bool(int, int, int)>& is) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = f.px(x, y);
            n += is(p[0], p[1], p[2]) ? 1 : 0;
        }
    return n;
}

class SkyDiveLooks : public ::testing::Test {
protected:
    void SetUp() override {
        render::WindowOptions options;
        options.width = 480;
        options.height = 270;
        options.hidden = true;
        std::string why;
        if (!window.open(options, why)) GTEST_SKIP() << "cannot draw here: " << why;
        ASSERT_TRUE(renderer.init(why)) << why;
        QualitySettings::restoreDefaults();
        Screen::setSize(window.drawableWidth(), window.drawableHeight());
        AudioSystem::init(true);
        Device::loadSettings(kData);
        AdSettings::load(kData);
        PlayerPrefs::setStore(&prefs);
        PlayerPrefs::SetInt("SelectedLevelPrefs", 1);
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        world.setSceneLoader([this](Scene& scene) { return library.load(scene); });
        input.attach(world);
        ASSERT_TRUE(world.loadScene("GamePlay") && world.applyPendingSceneLoad());
        // The 3D view alone: the HUD's controls lie over the middle of it.
        world.findByPath("Canvas")->setActive(false);
        diver = world.findByPath("Levels/Level1/SkyDiver")->getComponent<SkyDiver>();
        for (int i = 0; i < 130; ++i) world.frame(kFrame);
        Gameplay_Script_Handler::gsh->Ok_dailoug_pressed();
        Gameplay_Script_Handler::gsh->ParachuteFun(false);
    }
    void TearDown() override {
        PlayerPrefs::setStore(nullptr);
        QualitySettings::restoreDefaults();
        Screen::setSize(Screen::defaultWidth, Screen::defaultHeight);
    }

    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) world.frame(kFrame);
    }
    Frame draw() {
        Frame f;
        f.width = window.drawableWidth();
        f.height = window.drawableHeight();
        f.rgba = drawOffscreen(renderer, f.width, f.height);
        return f;
    }
    // The frame drawn again with the object at `path` hidden.
    Frame without(const std::string& path) {
        GameObject* g = world.findByPath(path);
        EXPECT_NE(g, nullptr) << path;
        if (!g) return {};
        g->setActive(false);
        Frame f = draw();
        g->setActive(true);
        return f;
    }

    render::Window window;
    render::Renderer renderer;
    PrefsStore prefs;
    World world;
    SceneLibrary library{kData};
    InputState input;
    UiSystem ui;
    SkyDiver* diver = nullptr;
};

TEST_F(SkyDiveLooks, AFrameOfTheFreeFallShowsSkyCloudsGroundAndTheDiver) {
    run(26.0);  // about 900 m up, between two cloud banks
    ASSERT_EQ(diver->curSate, SkyDiver::DiveState::dive);
    const Frame f = draw();
    const int w = f.width, h = f.height;
    // Sky across the top: bright, blue (or the white of a cloud), nothing of the ground's greens.
    const int sky = count(f, 0, 0, w, h / 20, [](int r, int g, int b) { return b > 140 && b + 8 >= r && b + 8 >= g; });
    EXPECT_GT(sky, w * (h / 20) * 95 / 100);
    EXPECT_GT(count(f, 0, 0, w, h / 20, [](int r, int g, int b) { return b > r + 30 && b > g + 10; }), w * (h / 20) / 2);
    // A cloud bank: near-white puffs that go when the clouds do.
    const int white = count(f, 0, 0, w, h, [](int r, int g, int b) { return r > 205 && g > 205 && b > 205; });
    EXPECT_GT(white, w * h / 200);
    EXPECT_GT(changed(f, without("Levels/Level1/Environment/Clouds"), 0, 0, w, h), w * h / 100);
    // The island below: the lower part of the frame is ground, and sea without it.
    EXPECT_GT(changed(f, without("Levels/Level1/Environment/Island"), 0, h * 2 / 3, w, h), w * (h / 3) / 3);
    // The diver in the middle, a little below the centre.
    EXPECT_GT(changed(f, without("Levels/Level1/SkyDiver/Character0"), w * 3 / 8, h / 2, w * 5 / 8, h * 7 / 8), 40);
}

TEST_F(SkyDiveLooks, AFrameUnderTheParachuteShowsTheCanopy) {
    for (int i = 0; i < 60 * 60 && diver->curSate != SkyDiver::DiveState::parachute; ++i) world.frame(kFrame);
    ASSERT_EQ(diver->curSate, SkyDiver::DiveState::parachute);
    run(3.0);  // unfurled
    const Frame f = draw();
    const int w = f.width, h = f.height;
    // Above the diver, wide: the canopy's red and white cells.
    const int red = count(f, 0, 0, w, h / 2, [](int r, int g, int b) { return r > 100 && r > 2 * g && r > 2 * b; });
    EXPECT_GT(red, w * h / 60);
    const int across = changed(f, without("Levels/Level1/SkyDiver/Canopy0"), 0, 0, w, h / 2);
    EXPECT_GT(across, w * h / 20);
    EXPECT_GT(changed(f, without("Levels/Level1/SkyDiver/Character0"), w / 3, h / 3, w * 2 / 3, h), 30);
}

}  // namespace
}  // namespace pd::test
