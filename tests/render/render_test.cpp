/*
 * Builds a small scene in a hidden window, draws it off screen and checks single pixels of the
 * frame read back. The fixture fills the world before each scene test, so a test only has to draw,
 * and one resizes the window between two draws. Pixels are addressed from the bottom left like the
 * UI, so the layout numbers of the set-up can be compared with the picture directly. Other tests
 * push made-up SDL events through the device input and run the game executable as a child process
 * to take a picture of its menu.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <SDL.h>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/look/camera.h"
#include "platform/look/light.h"
#include "platform/look/mesh_renderer.h"
#include "platform/render/device_input.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"
#include "render/offscreen.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace pd::test {
namespace {

using render::Renderer;
using render::Window;

struct Pixel {
    int r, g, b;
};

// A frame read back, addressed with the UI's convention: origin bottom-left, y up.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top
    Pixel at(int x, int y) const {
        // Rows are stored from the top, so y is flipped: in a 320x240 frame y = 20 is row 219, and
        // y = 0 is the last row. There is no bounds check, so x and y must lie inside the frame.
        const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

// Compares channels by ratio because the box is lit and its red may come out dark. The flat UI
// colours below are held to fixed limits instead. The sky, about (26, 179, 51), passes none of the
// three.
bool isRed(Pixel p) { return p.r > 90 && p.r > 2 * p.g && p.r > 2 * p.b; }
bool isBlue(Pixel p) { return p.b > 180 && p.r < 60 && p.g < 60; }
bool isMagenta(Pixel p) { return p.r > 180 && p.b > 180 && p.g < 60; }

// One anchor serves as both anchors and as the pivot, so sizeDelta is the plain size and the
// position runs from the parent's corner to the same corner of the element. With {1, 1}, {-5, -5}
// and {30, 30} on a 320x240 canvas the element covers x 285 to 315 and y 205 to 235.
RectTransform* element(const std::string& name, Component& parent, Vector2 anchor, Vector2 position, Vector2 size) {
    GameObject* g = GameObject::create(name, &parent.transform());
    auto* rt = g->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

// A red box in front of the camera under a green sky, a label, a half-full
// health bar and a marker pinned to the top-right corner, at 320x240.
class RenderScene : public ::testing::Test {
protected:
    void SetUp() override {
        render::WindowOptions options;
        options.width = 320;
        options.height = 240;
        options.hidden = true;
        std::string why;
        // A skip here leaves SetUp at once and the test body is not run, but TearDown still is, so
        // TearDown must not count on a finished scene.
        if (!window.open(options, why)) GTEST_SKIP() << "cannot draw here: " << why;
        ASSERT_TRUE(renderer.init(why)) << why;

        GameObject* cam = GameObject::create("Main Camera");
        cam->setTag("MainCamera");
        camera = cam->addComponent<Camera>();
        camera->clearColor = {0.1f, 0.7f, 0.2f, 1.0f};

        GameObject* sun = GameObject::create("Sun");
        sun->addComponent<Light>();
        sun->transform().setRotation(Quaternion::Euler(40.0f, 20.0f, 0.0f));

        GameObject* box = GameObject::create("Box");
        box->transform().setPosition({0.0f, 0.0f, 3.0f});
        box->addComponent<MeshRenderer>()->material.color = Color::red();

        GameObject* ui = GameObject::create("Canvas");
        ui->addComponent<RectTransform>();
        auto* canvas = ui->addComponent<Canvas>();
        // Equal to the window's size, so one canvas unit is one pixel until a test resizes the
        // window.
        canvas->referenceResolution = {320.0f, 240.0f};

        label = element("Label", *canvas, {0, 0}, {10, 190}, {150, 40});
        auto* text = label->gameObject().addComponent<Text>();
        text->setText("Paradrop 42");
        text->fontSize = 24;
        text->bold = true;

        bar = element("Health", *canvas, {0, 0}, {10, 10}, {200, 20});
        auto* fill = bar->gameObject().addComponent<Image>();
        fill->color = Color::blue();
        fill->type = ImageType::Filled;
        fill->setFillAmount(0.5f);

        auto* corner = element("Corner", *canvas, {1, 1}, {-5, -5}, {30, 30});
        corner->gameObject().addComponent<Image>()->color = Color::magenta();
    }

    // The screen size is static and outlives the fixture, so it is put back for whichever test
    // runs next.
    void TearDown() override { Screen::setSize(Screen::defaultWidth, Screen::defaultHeight); }

    Frame draw() {
        Frame f;
        f.width = window.drawableWidth();
        f.height = window.drawableHeight();
        f.rgba = drawOffscreen(renderer, f.width, f.height);
        return f;
    }

    World world;
    // Members are destroyed in reverse order, so the renderer goes before the window it was set up
    // with.
    Window window;
    Renderer renderer;
    Camera* camera = nullptr;
    RectTransform* label = nullptr;
    RectTransform* bar = nullptr;
};

TEST_F(RenderScene, TheBoxInFrontOfTheCameraFillsTheCentre) {
    Frame f = draw();
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 240);
    Pixel c = f.at(160, 120);
    EXPECT_TRUE(isRed(c)) << c.r << " " << c.g << " " << c.b;
    // Beside the box is sky, not box.
    EXPECT_FALSE(isRed(f.at(160 + 100, 120)));
}

TEST_F(RenderScene, TheTopRowIsSkyOfTheClearColour) {
    Frame f = draw();
    for (int x : {0, 80, 160, 240, 250}) {
        Pixel p = f.at(x, f.height - 1);
        EXPECT_NEAR(p.r, 0.1 * 255, 30) << x;
        EXPECT_NEAR(p.g, 0.7 * 255, 30) << x;
        EXPECT_NEAR(p.b, 0.2 * 255, 30) << x;
    }
}

TEST_F(RenderScene, TheLabelIsDrawnInsideItsRect) {
    Frame f = draw();
    int bright = 0, other = 0;
    // These bounds are the label's rect from SetUp: 150 by 40 pixels from (10, 190), 6000 in all.
    for (int y = 190; y < 230; ++y)
        for (int x = 10; x < 160; ++x) {
            Pixel p = f.at(x, y);
            (p.r > 200 && p.g > 200 && p.b > 200 ? bright : other)++;
        }
    // White glyphs on the sky: plenty of both.
    EXPECT_GT(bright, 150);
    EXPECT_GT(other, 1500);
    // Nothing of it outside the rect, to the right.
    for (int x = 200; x < 280; ++x) EXPECT_LT(f.at(x, 210).r, 200) << x;
}

TEST_F(RenderScene, AHalfFullHealthBarShowsHalfItsWidth) {
    Frame f = draw();
    int first = -1, last = -1;
    // Scans one row through the middle of the bar, which covers y 10 to 30. Half of its 200 units
    // should be blue, x 10 to 109, which gives first = 10 and a width of 100. If no pixel is blue
    // both ends stay -1 and the checks below fail.
    for (int x = 0; x < f.width; ++x)
        if (isBlue(f.at(x, 20))) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_NEAR(first, 10, 1);
    EXPECT_NEAR(last - first + 1, 100, 2);
}

TEST_F(RenderScene, ACornerAnchoredImageStaysAtItsCornerAfterAResize) {
    Frame before = draw();
    EXPECT_TRUE(isMagenta(before.at(300, 220)));
    window.setSize(400, 300);
    Frame after = draw();
    ASSERT_EQ(after.width, 400);
    ASSERT_EQ(after.height, 300);
    // 30 canvas units at 1.25 pixels each, 5 units from the corner.
    EXPECT_TRUE(isMagenta(after.at(400 - 7, 300 - 7)));
    // The far corner of the image lies 35 units, or 43.75 pixels, from the window's corner, so 43
    // is just inside and 47 just outside. The last check makes sure the image has left the place
    // it had before the resize.
    EXPECT_TRUE(isMagenta(after.at(400 - 43, 300 - 43)));
    EXPECT_FALSE(isMagenta(after.at(400 - 47, 300 - 20)));
    EXPECT_FALSE(isMagenta(after.at(300, 220)));
}

// Only queues the event; nothing reaches the input until the window polls. Starting from a zeroed
// event keeps the fields not set here, such as the repeat flag, at zero.
void pushKey(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

TEST_F(RenderScene, KeysAndMouseButtonsFeedTheNamedInput) {
    InputState input;
    render::DeviceInput devices;
    ASSERT_TRUE(devices.loadBindings(std::filesystem::path(PD_SOURCE_DIR) / "data" / "input_bindings.json"));
    pushKey(SDLK_w, true);
    pushKey(SDLK_r, true);
    window.pollEvents(&devices);
    // Events must be polled before the frame begins, since the presses and releases are asked
    // about within that frame. W alone gives 0.8 on the axis.
    input.beginFrame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(input.axisRaw("Joystick Move Y"), 0.8f);
    EXPECT_TRUE(input.buttonDown("Reload"));

    pushKey(SDLK_LSHIFT, true);
    pushKey(SDLK_r, false);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 100;
    click.button.y = 40;
    SDL_PushEvent(&click);
    // W was never released, so with left shift now held too the same axis rises to 1.0.
    window.pollEvents(&devices);
    input.beginFrame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(input.axisRaw("Joystick Move Y"), 1.0f);
    EXPECT_TRUE(input.buttonUp("Reload"));
    EXPECT_TRUE(input.buttonDown("Fire"));
    EXPECT_TRUE(input.pointerHeld());
    // 40 pixels from the top of a 240-pixel window.
    EXPECT_FLOAT_EQ(input.pointerPosition().y, 200.0f);
}

TEST(RenderGame, AScreenshotOfTheMainMenuIsWritten) {
    // A writable array, because mkdtemp replaces the X's in place; dir then points into it.
    char dirTemplate[] = "/tmp/pd-render-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    ASSERT_NE(dir, nullptr);
    const std::string png = std::string(dir) + "/menu.png";
    // Standard error is joined to standard output so that the one pipe also carries the messages
    // searched below.
    const std::string cmd = std::string(PD_PARADROP_EXE) + " --screenshot " + png + " --at 3 --size 640x360 --seed 1" +
                            " --data-dir " + dir + " 2>&1";
    std::string output;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) output.append(buf.data(), n);
    // The pipe is read to its end first, so the child cannot stall on a full pipe while this waits
    // for it. A child ended by a signal counts as -1 and fails the test.
    const int raw = pclose(p);
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (status == 3 && output.find("no display") != std::string::npos) GTEST_SKIP() << output;
    ASSERT_EQ(status, 0) << output;
    int w = 0, h = 0, n = 0;
    // The last argument forces four bytes per pixel whatever the file holds, which the step of 4
    // below relies on; n receives the file's own channel count.
    stbi_uc* pixels = stbi_load(png.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    // Not one flat colour: the menu draws something.
    int differing = 0;
    // Compares red, green and blue with the first pixel and leaves alpha out.
    for (int i = 0; i < w * h; ++i)
        if (std::memcmp(pixels + i * 4, pixels, 3) != 0) ++differing;
    stbi_image_free(pixels);
    EXPECT_GT(differing, 1000);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pd::test
