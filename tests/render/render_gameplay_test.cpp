// The mission scene as a desktop player sees it, drawn from the shipped data:
// the on-screen controls only after a touch, and the mission-end dialogues
// with every button clear of the large banner beside them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <tuple>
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
#include "platform/services/banner_service.h"
#include "platform/services/quality.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "platform/ui/ui_system.h"
#include "render/offscreen.h"

namespace pd::test {
namespace {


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
        f.rgba = drawOffscreen(renderer, f.width, f.height);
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

// Every button of the dialogue at `path` is on screen, clear of the large banner, and
// drawn in its own colour (nothing on top of it) over most of its face.
void expectButtonsClear(World& world, const Frame& f, const std::string& path, const Rect& banner) {
    GameObject* dialog = world.findByPath(path);
    ASSERT_NE(dialog, nullptr);
    std::vector<Button*> buttons;
    dialog->getComponentsInChildren<Button>(buttons);
    ASSERT_GE(buttons.size(), 2u);
    for (const Button* b : buttons) {
        SCOPED_TRACE(b->gameObject().name());
        const Rect r = b->getComponent<RectTransform>()->screenRect();
        EXPECT_TRUE(r.xMax() <= banner.xMin() || r.xMin() >= banner.xMax() || r.yMax() <= banner.yMin() ||
                    r.yMin() >= banner.yMax());
        ASSERT_GE(r.xMin(), 0.0f);
        ASSERT_LE(r.xMax(), static_cast<float>(f.width));
        const Color c = b->getComponent<Image>()->color;
        const int want[3] = {static_cast<int>(c.r * 255.0f), static_cast<int>(c.g * 255.0f), static_cast<int>(c.b * 255.0f)};
        int own = 0, samples = 0;
        for (int y = static_cast<int>(r.yMin()) + 4; y < static_cast<int>(r.yMax()) - 4; y += 3)
            for (int x = static_cast<int>(r.xMin()) + 8; x < static_cast<int>(r.xMax()) - 8; x += 3) {
                const std::uint8_t* p = f.at(x, y);
                ++samples;
                own += std::abs(p[0] - want[0]) < 14 && std::abs(p[1] - want[1]) < 14 && std::abs(p[2] - want[2]) < 14;
            }
        EXPECT_GT(own, samples / 2) << own << " of " << samples << " pixels in the button's colour";
    }
}

class MissionEndPictures : public GamePlayPictures,
                           public ::testing::WithParamInterface<std::tuple<bool, int, int>> {};

TEST_P(MissionEndPictures, TheLargeBannerNeverCoversADialoguesButton) {
    const auto [complete, width, height] = GetParam();
    window.setSize(width, height);
    startMission();
    Gameplay_Script_Handler* gsh = Gameplay_Script_Handler::gsh.get();
    complete ? gsh->level_complete_dailoug() : gsh->level_fail_dailoug();
    // The large banner comes 1.7 s after the dialogue; the dialogue makes room for it.
    run(Gameplay_Script_Handler::endDelay + 1.0);
    const std::optional<Rect> banner = BannerService::current().viewRect();
    ASSERT_TRUE(banner.has_value()) << "the mission's end shows the large banner";
    const Frame f = draw();
    expectButtonsClear(world, f, complete ? "Canvas/LevelCompleteDialogue" : "Canvas/LevelFailDialogue", *banner);
    // The banner itself is drawn where it says it is: the promotion's call to action is inside it.
    const Rect action = world.findByPath("BannerAd/View/Promo/Action")->getComponent<RectTransform>()->screenRect();
    EXPECT_GE(action.xMin(), banner->xMin());
    EXPECT_LE(action.xMax(), banner->xMax());
    const std::uint8_t* p = f.at(static_cast<int>(action.center().x), static_cast<int>(action.yMin()) + 3);
    EXPECT_GT(p[0], 150) << "the orange of the call to action";
}

INSTANTIATE_TEST_SUITE_P(Screens, MissionEndPictures,
                         ::testing::Values(std::tuple{false, 960, 540}, std::tuple{true, 960, 540},
                                           std::tuple{false, 800, 600}, std::tuple{true, 800, 600},
                                           std::tuple{true, 1000, 800}));

}  // namespace
}  // namespace pd::test
