// The mission scene as a desktop player sees it, drawn from the shipped data:
// the on-screen controls only after a touch, and the mission-end dialogues
// with every button clear of the large banner beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include "mission/gameplay_script_handler.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/on_screen_controls.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/device_input.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/ads_settings.h"
#include "platform/services/device.h"
#include "platform/services/quality.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "platform/ui/ui_system.h"

namespace pd::test {
namespace {

using render::OffscreenTarget;

const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";
constexpr double kFrame = 1.0 / 60.0;

struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top
    // UI convention: origin bottom-left, y up.
    const std::uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)) * 4];
    }
    bool differs(const Frame& o, int x, int y, int tolerance = 12) const {
        const std::uint8_t *a = at(x, y), *b = o.at(x, y);
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > tolerance) return true;
        return false;
    }
};

// Level 2 in a hidden window of 960 x 540, the devices fed through SDL's queue as the game feeds them.
class GamePlayPictures : public ::testing::Test {
protected:
    void SetUp() override {
        QualitySettings::restoreDefaults();
        render::WindowOptions options;
        options.width = 960;
        options.height = 540;
        options.hidden = true;
        std::string why;
        if (!window.open(options, why)) GTEST_SKIP() << "cannot draw here: " << why;
        ASSERT_TRUE(renderer.init(why)) << why;
        ASSERT_TRUE(devices.loadBindings(kData / "input_bindings.json"));
        AudioSystem::init(true);
        Device::loadSettings(kData);
        AdSettings::load(kData);
        OnScreenControls::setAlwaysShown(false);
        PlayerPrefs::setStore(&prefs);
        PlayerPrefs::SetInt("SelectedLevelPrefs", 2);
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        world.setSceneLoader([this](Scene& scene) { return library.load(scene); });
        input.attach(world);
        world.addHook(FrameHook::Input, [this] { window.pollEvents(&devices); });
        ASSERT_TRUE(world.loadScene("GamePlay") && world.applyPendingSceneLoad());
    }
    void TearDown() override {
        PlayerPrefs::setStore(nullptr);
        Screen::setSize(Screen::defaultWidth, Screen::defaultHeight);
    }

    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) world.frame(kFrame);
    }
    // Past the loading screen and the objectives, into the fight.
    void startMission() {
        run(2.2);
        Gameplay_Script_Handler* gsh = Gameplay_Script_Handler::gsh.get();
        ASSERT_NE(gsh, nullptr);
        gsh->Ok_dailoug_pressed();
        run(1.0);
    }
    Frame draw() {
        Frame f;
        f.width = window.drawableWidth();
        f.height = window.drawableHeight();
        OffscreenTarget target;
        EXPECT_TRUE(target.create(f.width, f.height));
        target.bind();
        renderer.render(f.width, f.height);
        f.rgba = renderer.readPixels(f.width, f.height);
        OffscreenTarget::bindWindow();
        return f;
    }
    static void pushKey(SDL_Keycode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    // A tap at a point of the window given in fractions (0..1 from the top-left).
    static void pushTap(float x, float y) {
        for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
            SDL_Event e{};
            e.type = type;
            e.tfinger.touchId = 1;
            e.tfinger.fingerId = 1;
            e.tfinger.x = x;
            e.tfinger.y = y;
            SDL_PushEvent(&e);
        }
    }
    // The screen rects of every graphic drawn under `path`.
    std::vector<Rect> drawnUnder(const std::string& path) {
        std::vector<Rect> rects;
        GameObject* root = world.findByPath(path);
        if (!root) return rects;
        std::vector<Graphic*> graphics;
        root->getComponentsInChildren<Graphic>(graphics);
        for (const Graphic* g : graphics)
            if (const auto* rt = g->getComponent<RectTransform>(); rt && g->isActiveAndEnabled() && g->color.a > 0.05f)
                rects.push_back(rt->screenRect());
        return rects;
    }

    render::Window window;
    render::Renderer renderer;
    render::DeviceInput devices;
    PrefsStore prefs;
    World world;
    SceneLibrary library{kData};
    InputState input;
    UiSystem ui;
};

TEST_F(GamePlayPictures, OnScreenControlsShowOnlyAfterATouch) {
    startMission();
    pushKey(SDLK_w, true);
    pushKey(SDLK_w, false);
    run(0.1);
    EXPECT_EQ(input.lastDevice(), InputDevice::KeyboardMouse);
    const Frame keyboard = draw();
    // A tap at the top of the screen, where no control or button sits.
    pushTap(0.5f, 0.3f);
    run(0.1);
    EXPECT_EQ(input.lastDevice(), InputDevice::Touch);
    const Frame touch = draw();
    const std::vector<Rect> controls = drawnUnder("Canvas/Controls");
    ASSERT_GE(controls.size(), 8u) << "sticks, buttons and the look pad";

    // Where the controls are, the touch picture shows them and the keyboard picture does not;
    // the rest of the lower half is the same in both.
    int insideDiffer = 0, inside = 0, outsideDiffer = 0, outside = 0;
    for (int y = 0; y < keyboard.height / 2; y += 2)
        for (int x = 0; x < keyboard.width; x += 2) {
            bool inControl = false;
            for (const Rect& r : controls) inControl = inControl || r.contains({static_cast<float>(x), static_cast<float>(y)});
            const bool d = keyboard.differs(touch, x, y);
            (inControl ? inside : outside)++;
            (inControl ? insideDiffer : outsideDiffer) += d ? 1 : 0;
        }
    ASSERT_GT(inside, 1000);
    EXPECT_GT(insideDiffer, inside / 4) << "the controls appear after the touch";
    EXPECT_LT(outsideDiffer, outside / 50) << "nothing else changed";

    // And a key press puts them away again.
    pushKey(SDLK_w, true);
    pushKey(SDLK_w, false);
    run(0.1);
    EXPECT_TRUE(drawnUnder("Canvas/Controls").empty());
}

}  // namespace
}  // namespace pd::test
