// Frame time of a few hundred lit boxes with a UI label at 1280x720. Needs a
// display (run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1 for the software
// renderer); without one it skips.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <string>
#include <thread>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/look/camera.h"
#include "platform/look/light.h"
#include "platform/look/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace {

void BM_FrameOfBoxes(benchmark::State& state) {
    pd::render::Window window;
    pd::render::WindowOptions options;
    options.hidden = true;
    std::string why;
    if (!window.open(options, why)) {
        state.SkipWithError(("no display: " + why).c_str());
        return;
    }
    pd::render::Renderer renderer;
    if (!renderer.init(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    pd::World world;
    pd::GameObject* cam = pd::GameObject::create("Main Camera");
    cam->setTag("MainCamera");
    cam->addComponent<pd::Camera>();
    cam->transform().setPosition({0.0f, 8.0f, -12.0f});
    cam->transform().setRotation(pd::Quaternion::Euler(25.0f, 0.0f, 0.0f));
    pd::GameObject::create("Sun")->addComponent<pd::Light>();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        pd::GameObject* box = pd::GameObject::create("Box");
        box->transform().setPosition(
            {static_cast<float>(i % 20) * 1.5f - 15.0f, 0.0f, static_cast<float>(i / 20) * 1.5f});
        box->transform().setRotation(pd::Quaternion::Euler(0.0f, static_cast<float>(i * 7), 0.0f));
        box->addComponent<pd::MeshRenderer>()->material.color = {0.3f + 0.002f * static_cast<float>(i), 0.5f, 0.4f};
    }
    pd::GameObject* ui = pd::GameObject::create("Canvas");
    ui->addComponent<pd::RectTransform>();
    auto* canvas = ui->addComponent<pd::Canvas>();
    pd::GameObject* label = pd::GameObject::create("Label", &canvas->transform());
    label->addComponent<pd::RectTransform>()->sizeDelta = {400.0f, 60.0f};
    label->addComponent<pd::Text>()->setText("Frame time");

    pd::render::OffscreenTarget target;
    if (!target.create(1280, 720)) {
        state.SkipWithError("no off-screen framebuffer");
        return;
    }
    target.bind();
    for (auto _ : state) {
        renderer.render(1280, 720);
        glFinish();
    }
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}
BENCHMARK(BM_FrameOfBoxes)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
