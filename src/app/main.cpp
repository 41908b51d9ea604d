#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/runner.h"
#include "platform/core/shared_library.h"
#include "platform/render/game_frontend.h"

namespace {

// The window, the drawing and the devices (SDL2, SDL2_ttf, epoxy) live in a
// module beside this program, loaded only when a window or a screenshot is
// asked for, so that a headless run starts without mapping those libraries.
// The module runs on this program's engine, whose symbols it exports.
std::unique_ptr<pd::Frontend> loadGameFrontend(const std::filesystem::path& dataRoot) {
    const std::filesystem::path folder = pd::executableDirectory();
    std::string error = "cannot tell the program's folder from /proc/self/exe";
    pd::render::GameFrontendEntry make = nullptr;
    if (!folder.empty()) {
        const std::filesystem::path file = folder / PD_FRONTEND_MODULE;
        if (std::optional<pd::SharedLibrary> module = pd::SharedLibrary::open(file.string(), error))
            module->bind(make, pd::render::kGameFrontendEntry, error);
    }
    if (!make) {
        std::fprintf(stderr, "paradrop: cannot load the window module: %s\n", error.c_str());
        return nullptr;
    }
    return std::unique_ptr<pd::Frontend>(make(dataRoot.c_str()));
}

}  // namespace

int main(int argc, char** argv) { return pd::app::run(argc, argv, &loadGameFrontend); }
