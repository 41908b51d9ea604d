#include "platform/render/game_frontend.h"

#include <chrono>
#include <optional>
#include <thread>
#include <type_traits>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/device_input.h"
#include "platform/render/pointer_lock.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/services/device.h"
#include "platform/services/quality.h"

namespace pd::render {
namespace {

// Stored setting: 1 starts the game fullscreen; F11 writes it.
constexpr const char* kFullscreenKey = "fullscreen";
// Without vertical sync a frame still takes at least this long, so a menu
// does not spin a core at thousands of frames a second.
constexpr std::chrono::microseconds kMinFrameTime{4167};  // 240 a second
constexpr float kRumbleStrength = 0.75f;
constexpr int kRumbleMilliseconds = 400;

class GameFrontend final : public Frontend {
public:
    explicit GameFrontend(std::filesystem::path bindings) : bindings_(std::move(bindings)) {}

    ~GameFrontend() override {
        if (hapticsSet_) Device::setHaptics({});
    }

    bool open(const FrontendOptions& options, std::string& why) override {
        WindowOptions w;
        w.width = options.width;
        w.height = options.height;
        w.hidden = options.hidden;
        hidden_ = options.hidden;
        if (!window_.open(w, why)) return false;
        if (!renderer_.init(why)) return false;
        // A software rasteriser cannot afford the default's multisampling and
        // large shadow map; the player can still choose more in the settings.
        if (renderer_.software() && QualitySettings::getQualityLevel() > QualitySettings::softwareRendererLevel) {
            QualitySettings::setQualityLevel(QualitySettings::softwareRendererLevel);
            Log::info("render: drawing in software; starting at quality \"" +
                      QualitySettings::names()[QualitySettings::softwareRendererLevel] + "\"");
        }
        devices_.loadBindings(bindings_);
        window_.setVSync(QualitySettings::vSyncCount());
        if (!hidden_) {
            Device::setHaptics([this] {
                if (!devices_.rumble(kRumbleStrength, kRumbleMilliseconds))
                    Log::info("device: vibrate (no controller can rumble)");
            });
            hapticsSet_ = true;
            // The first scene is built right after this.
            showLoading();
        }
        return true;
    }

    bool pumpEvents() override {
        const bool open = window_.pollEvents(&devices_);
        if (!hidden_) {
            const bool lock = wantsPointerLock();
            Cursor::setLockState(lock ? CursorLockMode::Locked : CursorLockMode::None);
            Cursor::setVisible(!lock);
        }
        window_.applyCursor();
        if (!hidden_) followFullscreenSetting();
        return open;
    }

    void drawFrame() override {
        window_.setVSync(QualitySettings::vSyncCount());
        // A scene load requested this frame is built at its end; the player
        // sees "Loading..." rather than a frozen frame meanwhile.
        if (World* world = World::currentOrNull(); world && world->sceneLoadPending()) {
            showLoading();
        } else {
            OffscreenTarget::bindWindow();
            renderer_.render(window_.drawableWidth(), window_.drawableHeight());
            window_.swap();
        }
        pace();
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
    void showLoading() {
        OffscreenTarget::bindWindow();
        renderer_.renderLoading(window_.drawableWidth(), window_.drawableHeight());
        window_.swap();
    }

    // The stored setting decides at the first frame (the settings are open by
    // then) and whenever the game changes it (the settings dialogue); F11
    // changes the window and the setting follows.
    void followFullscreenSetting() {
        const bool wanted = PlayerPrefs::GetInt(kFullscreenKey, 0) != 0;
        if (!fullscreenApplied_ || wanted != lastWanted_) {
            fullscreenApplied_ = true;
            window_.setFullscreen(wanted);
        } else if (window_.fullscreen() != wanted) {
            PlayerPrefs::SetInt(kFullscreenKey, window_.fullscreen() ? 1 : 0);
        }
        lastWanted_ = PlayerPrefs::GetInt(kFullscreenKey, 0) != 0;
    }

    void pace() {
        const auto now = std::chrono::steady_clock::now();
        if (QualitySettings::vSyncCount() == 0 && lastSwap_ && now - *lastSwap_ < kMinFrameTime)
            std::this_thread::sleep_until(*lastSwap_ + kMinFrameTime);
        lastSwap_ = std::chrono::steady_clock::now();
    }

    std::filesystem::path bindings_;
    Window window_;
    Renderer renderer_;
    DeviceInput devices_;
    bool hidden_ = false;
    bool hapticsSet_ = false;
    bool fullscreenApplied_ = false;
    bool lastWanted_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastSwap_;
};

}  // namespace

std::unique_ptr<Frontend> makeGameFrontend(const std::filesystem::path& dataRoot) {
    return std::make_unique<GameFrontend>(dataRoot / "input_bindings.json");
}

}  // namespace pd::render

static_assert(std::is_same_v<decltype(&pd_make_game_frontend), pd::render::GameFrontendEntry>);

pd::Frontend* pd_make_game_frontend(const char* dataRoot) {
    return pd::render::makeGameFrontend(dataRoot).release();
}
