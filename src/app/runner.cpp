#include "app/runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "app/autoplay.h"
#include "app/nav_bake_tool.h"
#include "app/options.h"
#include "app/script_driver.h"
#include "platform/anim/animator_controller.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/on_screen_controls.h"
#include "platform/prefs/data_dir.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/ads_settings.h"
#include "platform/services/analytics.h"
#include "platform/services/device.h"
#include "platform/services/open_url.h"
#include "platform/ui/ui_system.h"

namespace pd::app {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_settingsSaved = 0;
volatile std::sig_atomic_t g_exitStatus = 0;

// The first Ctrl-C or SIGTERM ends the run after the frame; once the settings
// are saved nothing else is worth waiting for, so a second one quits at once.
void onSignal(int) {
    if (g_settingsSaved) ::_exit(g_exitStatus);
    g_interrupted = 1;
}

void onQuitDeadline(int) { ::_exit(g_exitStatus); }

// After an interrupt the settings are saved first; then the rest of the
// shutdown gets a second.
void saveThenQuitWithinASecond(PrefsStore& prefs, int status) {
    prefs.close();
    Analytics::flush();
    g_exitStatus = status;
    g_settingsSaved = 1;
    std::signal(SIGALRM, onQuitDeadline);
    ::alarm(1);
}

// The shipped data (scenes, templates, service settings): next to the
// executable when installed, else the source tree it was built from.
std::filesystem::path findDataRoot() {
    if (const char* env = std::getenv("PARADROP_DATA"); env && *env) return env;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            if (std::filesystem::exists(dir / "data" / "scenes", ec)) return dir / "data";
        }
    }
    return std::filesystem::path(PD_SOURCE_DIR) / "data";
}

// --log FILE: every line of the run, written as it is logged, so that a run
// that is killed keeps what it said.
class LogFile {
public:
    LogFile() = default;
    ~LogFile() {
        if (file_) std::fclose(file_);
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "w");
        if (!file_) {
            std::fprintf(stderr, "paradrop: cannot write the log file %s (%s)\n", path.c_str(), std::strerror(errno));
            return false;
        }
        std::setvbuf(file_, nullptr, _IOLBF, 0);
        return true;
    }
    void write(std::string_view text) {
        if (!file_) return;
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fputc('\n', file_);
    }

private:
    std::FILE* file_ = nullptr;
};

void applyPrefOverrides(const std::vector<PrefOverride>& prefs) {
    for (const auto& p : prefs) {
        switch (p.type) {
            case PrefOverride::Type::Int: PlayerPrefs::SetInt(p.key, p.intValue); break;
            case PrefOverride::Type::Float: PlayerPrefs::SetFloat(p.key, p.floatValue); break;
            case PrefOverride::Type::String: PlayerPrefs::SetString(p.key, p.stringValue); break;
        }
    }
}

}  // namespace

int run(int argc, char** argv, FrontendFactory makeFrontend) {
    Options opt;
    if (auto code = parseOptions(argc, argv, opt)) return *code;
    // From here on Ctrl-C and SIGTERM end the run cleanly, even one that
    // comes while the first scene is still being built (a slow machine).
    g_interrupted = 0;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const auto launchedAt = std::chrono::steady_clock::now();
    const std::filesystem::path dataRoot = findDataRoot();
    if (opt.bakeNav) return bakeNavMeshes(dataRoot);

    // The game logs thousands of lines; a terminal gets warnings, errors and
    // status unless asked for all of them. Scripts check every line.
    LogFile logFile;
    if (!opt.logFile.empty() && !logFile.open(opt.logFile)) return 2;
    std::vector<std::string> logLines;
    const bool keepLines = !opt.script.empty();
    // Undone on every way out of the run: the hook refers to what lives here.
    struct LogSetup {
        LogLevel echoBefore = Log::echoLevel();
        ~LogSetup() {
            Log::setHook({});
            Log::setEchoLevel(echoBefore);
        }
    } logSetup;
    Log::setEchoLevel(opt.verbose ? LogLevel::Info : LogLevel::Status);
    Log::setHook([&](LogLevel, std::string_view text) {
        if (keepLines) logLines.emplace_back(text);
        logFile.write(text);
    });

    // A screenshot draws in a hidden window at the fixed frame time, as fast as it can.
    const bool screenshot = !opt.screenshot.empty();
    std::unique_ptr<Frontend> frontend;
    if (!opt.headless || screenshot) {
        std::string why = "no display";
        if (makeFrontend) {
            frontend = makeFrontend(dataRoot);
            // None at all (a broken install): the factory has said why.
            if (!frontend) return 3;
            FrontendOptions fo;
            fo.width = opt.width;
            fo.height = opt.height;
            fo.hidden = screenshot;
            if (!frontend->open(fo, why)) frontend.reset();
        }
        if (!frontend && screenshot) {
            std::fprintf(stderr, "paradrop: %s; no screenshot\n", why.c_str());
            return 3;
        }
        if (!frontend) {
            std::printf("paradrop: %s; running headless\n", why.c_str());
            std::fflush(stdout);
        }
    }
    const bool windowed = frontend && !screenshot;
    // Tests and bots press the on-screen controls, whatever device a player would use.
    OnScreenControls::setAlwaysShown((opt.headless && !screenshot) || !opt.script.empty());

    // Without a window the game still runs, at the pace of real time; an
    // explicit --headless run goes as fast as it can (tests, bots), silently.
    const bool paced = !opt.headless && !frontend;
    if (!windowed) opt.headless = true;
    AudioSystem::init(opt.headless);
    setHeadless(opt.headless);

    std::optional<Script> script;
    if (!opt.script.empty()) {
        std::ifstream in(opt.script);
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        script = parseScript(text.str(), error);
        if (!script) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }

    const unsigned seed =
        opt.seedGiven ? opt.seed : static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    Random::initState(seed);

    std::filesystem::path dataDir = opt.dataDir.empty() ? defaultDataDirectory() : std::filesystem::path(opt.dataDir);
    PrefsStore prefs;
    prefs.open(dataDir);
    PlayerPrefs::setStore(&prefs);
    applyPrefOverrides(opt.prefs);
    std::unique_ptr<Autoplay> bot;
    if (opt.autoplay) {
        // Printed so that a run that went wrong can be played again.
        Log::status("autoplay: seed " + std::to_string(seed));
        Autoplay::prepareStoredLevel();
        AutoplaySettings settings;
        settings.missions = opt.autoplayMissions;
        // Without a start scene the bot comes in by the front door, as a player does.
        settings.throughMenu = !opt.sceneGiven;
        bot = std::make_unique<Autoplay>(settings);
    }

    Device::loadSettings(dataRoot);
    AdSettings::load(dataRoot);
    Analytics::open(dataDir);
    AnimatorControllerLibrary::setDirectory(dataRoot / "animators");

    int status = 0;
    {
        World world;
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        SceneLibrary library(dataRoot);
        world.setSceneLoader([&](Scene& scene) {
            bool ok = library.load(scene);
            if (ok) Log::status("Loaded scene " + scene.name());
            return ok;
        });

        std::unique_ptr<ScriptDriver> driver;
        if (script) driver = std::make_unique<ScriptDriver>(std::move(*script), logLines);
        long frame = 0;
        // Real seconds since start: counted in fixed frames unless a window sets the pace.
        double elapsed = 0.0;
        bool scriptFailed = false;
        world.addHook(FrameHook::Input, [&] {
            if (driver && !scriptFailed && !driver->runDue(windowed ? elapsed : static_cast<double>(frame) * opt.dt)) {
                scriptFailed = true;
                world.requestQuit();
            }
        });
        if (frontend) {
            world.addHook(FrameHook::Input, [&] {
                if (!frontend->pumpEvents()) world.requestQuit();
            });
        }
        InputState input;
        // After the devices, so the bot's hands are not undone by an idle mouse.
        if (bot) world.addHook(FrameHook::Input, [&] { bot->frame(input); });
        bool drawn = false;
        if (windowed) {
            world.addHook(FrameHook::Render, [&] {
                frontend->drawFrame();
                if (!drawn && opt.verbose) {
                    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launchedAt);
                    std::printf("startup: first frame after %.1f ms\n", ms.count());
                    std::fflush(stdout);
                }
                drawn = true;
            });
        }
        input.attach(world);
        UiSystem ui;
        // After the input frame has begun, so this frame's presses are seen.
        world.addHook(FrameHook::Input, [&] { ui.readNavigationInput(Time::unscaledDeltaTime()); });
        world.addHook(FrameHook::EndOfFrame, [&] {
            if (prefs.hasUncommittedChanges()) prefs.commit();
        });

        const auto startedAt = std::chrono::steady_clock::now();
        if (!world.loadScene(opt.scene) || !world.applyPendingSceneLoad()) {
            status = 2;
        } else {
            if (opt.verbose) {
                auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startedAt).count();
                std::printf("startup: %s ready after %.1f ms\n", opt.scene.c_str(), ms);
            }
            auto start = std::chrono::steady_clock::now();
            auto lastFrame = start;
            while (!world.quitRequested() && !g_interrupted) {
                if (opt.frames && frame >= *opt.frames) break;
                if (opt.seconds && (windowed ? elapsed : static_cast<double>(frame) * opt.dt) >= *opt.seconds - 1e-9)
                    break;
                // A script without a limit ends one frame after its last command.
                if (driver && driver->finished() && !opt.frames && !opt.seconds && !screenshot) break;
                // With a script, its checks decide when the run ends.
                if (bot && bot->finished() && !driver) break;
                double dt = opt.dt;
                if (windowed) {
                    auto now = std::chrono::steady_clock::now();
                    if (frame > 0) dt = std::max(1e-4, std::chrono::duration<double>(now - lastFrame).count());
                    lastFrame = now;
                }
                world.frame(dt);
                ++frame;
                elapsed += dt;
                if (world.lastSceneLoadFailed()) {
                    status = 2;
                    break;
                }
                if (screenshot && static_cast<double>(frame) * opt.dt >= opt.screenshotAt - 1e-9) {
                    std::string why;
                    if (!frontend->saveScreenshot(opt.screenshot, why)) {
                        std::fprintf(stderr, "paradrop: %s; no screenshot\n", why.c_str());
                        status = 3;
                    }
                    break;
                }
                if (paced) {
                    auto due = start + std::chrono::duration<double>(static_cast<double>(frame) * opt.dt);
                    std::this_thread::sleep_until(due);
                }
            }
            if (scriptFailed) {
                std::fprintf(stderr, "%s\n", driver->failure().c_str());
                status = 1;
            }
            if (bot) {
                bot->close();
                if (bot->checkFailed() && status == 0) status = 1;
            }
        }
        world.applicationQuit();
        if (g_interrupted) saveThenQuitWithinASecond(prefs, status);
    }
    Analytics::close();
    prefs.close();
    PlayerPrefs::setStore(nullptr);
    AudioSystem::shutdown();
    frontend.reset();
    ::alarm(0);
    return status;
}

}  // namespace pd::app
