#include "platform/render/game_frontend.h"

#include "platform/core/log.h"
#include "platform/render/device_input.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/services/quality.h"

namespace pd::render {
namespace {

class GameFrontend final : public Frontend {
public:
    explicit GameFrontend(std::filesystem::path bindings) : bindings_(std::move(bindings)) {}

    bool open(const FrontendOptions& options, std::string& why) override {
        WindowOptions w;
        w.width = options.width;
        w.height = options.height;
        w.hidden = options.hidden;
        if (!window_.open(w, why)) return false;
        if (!renderer_.init(why)) return false;
        devices_.loadBindings(bindings_);
        window_.setVSync(QualitySettings::vSyncCount());
        return true;
    }

    bool pumpEvents() override {
        const bool open = window_.pollEvents(&devices_);
        window_.applyCursor();
        return open;
    }

    void drawFrame() override {
        window_.setVSync(QualitySettings::vSyncCount());
        OffscreenTarget::bindWindow();
        renderer_.render(window_.drawableWidth(), window_.drawableHeight());
        window_.swap();
    }

    bool saveScreenshot(const std::filesystem::path& file, std::string& why) override {
        const int w = window_.drawableWidth(), h = window_.drawableHeight();
        OffscreenTarget target;
        if (!target.create(w, h)) {
            why = "cannot make an off-screen framebuffer";
            return false;
        }
        target.bind();
        renderer_.render(w, h);
        auto pixels = renderer_.readPixels(w, h);
        OffscreenTarget::bindWindow();
        if (!writePng(file.string(), w, h, pixels)) {
            why = "cannot write " + file.string();
            return false;
        }
        return true;
    }

private:
    std::filesystem::path bindings_;
    Window window_;
    Renderer renderer_;
    DeviceInput devices_;
};

}  // namespace

std::unique_ptr<Frontend> makeGameFrontend(const std::filesystem::path& dataRoot) {
    return std::make_unique<GameFrontend>(dataRoot / "input_bindings.json");
}

}  // namespace pd::render
