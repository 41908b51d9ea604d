#pragma once
// The window side of the game as the runner sees it: a window with a drawing
// context, the devices feeding the named input, and pictures of frames. Only
// the game executable (which loads it as a module when it needs it) and the
// render tests have an implementation (pd_render), so headless programs never
// need a display.

#include <filesystem>
#include <memory>
#include <string>

namespace pd {

struct FrontendOptions {
    int width = 1280;
    int height = 720;
    // Screenshots draw off screen; the window need not show.
    bool hidden = false;
};

class Frontend {
public:
    virtual ~Frontend() = default;
    // False, with a one-line reason, when there is no display or no OpenGL 3.3.
    virtual bool open(const FrontendOptions& options, std::string& why) = 0;
    // Window events and devices into the current InputState and Screen;
    // false once the window was closed.
    virtual bool pumpEvents() = 0;
    // Draws the current world into the window and shows it.
    virtual void drawFrame() = 0;
    // Draws the current world off screen at the window's size and writes a PNG.
    virtual bool saveScreenshot(const std::filesystem::path& file, std::string& why) = 0;
};

// `dataRoot` is the shipped data folder (input bindings). nullptr when none
// can be made at all (the factory has printed why): the run ends, status 3.
using FrontendFactory = std::unique_ptr<Frontend> (*)(const std::filesystem::path& dataRoot);

}  // namespace pd
