#pragma once
// The game window: SDL2, resizable, high-DPI aware, with an OpenGL 3.3 core
// context (the renderer does the anti-aliasing). F11 toggles fullscreen. Its
// drawable size is the Screen size.

#include <memory>
#include <string>

namespace pd::render {

class DeviceInput;

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool hidden = false;
    std::string title = "Paradrop";
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False, with a one-line reason, when there is no display or no OpenGL 3.3.
    bool open(const WindowOptions& options, std::string& why);
    bool isOpen() const;
    // Window events and devices (into `input` when given); false once closed.
    bool pollEvents(DeviceInput* input);
    // Pixels of the drawing surface (more than the window size on high-DPI screens).
    int drawableWidth() const;
    int drawableHeight() const;
    void setSize(int width, int height);
    void toggleFullscreen();
    void setFullscreen(bool on);
    bool fullscreen() const;
    // 0 off, otherwise on; changed only when it differs from the last call.
    void setVSync(int count);
    // Follows Cursor::lockState() and Cursor::visible().
    void applyCursor();
    void swap();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pd::render
