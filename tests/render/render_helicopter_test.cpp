// The helicopter of level 8 as a player sees it, drawn from the real mission
// scene behind the chase camera: the helicopter in the middle of the frame,
// its main rotor in another place two frames later (it spins with the engine
// force), the trooper in the open door, and the flight HUD. What is in a
// frame is told by drawing it again with that one thing hidden.
// PD_RENDER_SHOTS=DIR writes the frames there as PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mission/gameplay_script_handler.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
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
#include "player/heli_rotor_controller.h"
#include "player/helicopter_controller.h"
#include "render/offscreen.h"

namespace pd::test {
namespace {


constexpr double kFrame = 1.0 / 60.0;
const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";
const std::string kHeli = "Levels/Level8/Helicopter";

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

class HelicopterLooks : public ::testing::Test {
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
        PlayerPrefs::SetInt("SelectedLevelPrefs", 8);
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        world.setSceneLoader([this](Scene& scene) { return library.load(scene); });
        input.attach(world);
        ASSERT_TRUE(world.loadScene("GamePlay") && world.applyPendingSceneLoad());
        for (int i = 0; i < 130; ++i) world.frame(kFrame);
        Gameplay_Script_Handler::gsh->Ok_dailoug_pressed();
        heli = world.findByPath(kHeli)->getComponent<HelicopterController>();
        ASSERT_NE(heli, nullptr);
    }
    void TearDown() override {
        PlayerPrefs::setStore(nullptr);
        QualitySettings::restoreDefaults();
        Screen::setSize(Screen::defaultWidth, Screen::defaultHeight);
    }

    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) world.frame(kFrame);
    }
    // Off the pad and on up the valley, leaning into a turn to the left.
    void takeOff() {
        input.pressKey(KeyCode::Space);
        run(2.0);
        input.releaseKey(KeyCode::Space);
        input.pressKey(KeyCode::W);
        run(1.5);
        input.pressKey(KeyCode::A);
        run(0.8);
    }
    Frame draw(const char* shot = nullptr) {
        Frame f;
        f.width = window.drawableWidth();
        f.height = window.drawableHeight();
        f.rgba = drawOffscreen(renderer, f.width, f.height);
        if (const char* dir = std::getenv("PD_RENDER_SHOTS"); dir && shot)
            render::writePng(std::string(dir) + "/" + shot + ".png", f.width, f.height, f.rgba);
        return f;
    }
    Frame without(const std::string& path) {
        GameObject* g = world.findByPath(path);
        EXPECT_NE(g, nullptr) << path;
        if (!g) return {};
        g->setActive(false);
        Frame f = draw();
        g->setActive(true);
        return f;
    }
    void hideHud() {
        world.findByPath("Canvas")->setActive(false);
        world.findByPath("Levels/Level8/Mission/FlightHud")->setActive(false);
    }

    render::Window window;
    render::Renderer renderer;
    PrefsStore prefs;
    World world;
    SceneLibrary library{kData};
    InputState input;
    UiSystem ui;
    HelicopterController* heli = nullptr;
};

TEST_F(HelicopterLooks, InFlightTheRotorTurnsBetweenTwoFrames) {
    takeOff();
    hideHud();
    ASSERT_GT(heli->HelicopterModel->position().y, 8.0f);
    const Frame a = draw("heli_a");
    const int w = a.width, h = a.height;
    // The helicopter stands in the middle of the frame, below the centre.
    const int heliPixels = changed(a, without(kHeli + "/Model"), w / 4, h / 4, w * 3 / 4, h);
    EXPECT_GT(heliPixels, w * h / 60);
    // Where the rotor is drawn: what changes when it is hidden.
    const Frame noRotor = without(kHeli + "/Model/MainRotor");
    const int rotorPixels = changed(a, noRotor, 0, 0, w, h);
    EXPECT_GT(rotorPixels, w * h / 400);
    // A frame on the blades stand somewhere else (50 degrees on at full
    // engine), while the rest of the helicopter barely moves.
    const float angle = heli->MainRotorController->rotateDegree;
    world.frame(kFrame);
    EXPECT_GT(std::fabs(std::remainder(heli->MainRotorController->rotateDegree - angle, 90.0f)), 20.0f)
        << "turned by a whole number of blade spacings: the frames would look alike";
    const Frame b = draw("heli_b");
    EXPECT_GT(changed(a, b, 0, 0, w, h), rotorPixels / 3);
}

TEST_F(HelicopterLooks, TheTrooperSitsInTheOpenDoorAndTheHudShowsTheFlight) {
    takeOff();
    const Frame f = draw("heli_hud");
    const int w = f.width, h = f.height;
    EXPECT_GT(changed(f, without(kHeli + "/Model/ParaTrooper"), w / 4, h / 4, w * 3 / 4, h), 8)
        << "the trooper in the door is seen from behind the helicopter";
    // The readouts at the top left and the route at the top.
    EXPECT_GT(changed(f, without("Levels/Level8/Mission/FlightHud/Readouts"), 0, 0, w / 3, h / 5), w * h / 200);
    EXPECT_GT(changed(f, without("Levels/Level8/Mission/FlightHud/RouteBox"), w / 3, 0, w * 2 / 3, h / 6), w * h / 300);
}

}  // namespace
}  // namespace pd::test
