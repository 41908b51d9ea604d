/*
 * Owns the SDL window and its OpenGL 3.3 core context, and links them to the rest of the program.
 * open() must succeed before the other calls that use the window. After that, pollEvents hands
 * each event to the input side, applyCursor carries the wanted cursor state to SDL and swap shows
 * the frame. Whatever can change the size also publishes the new drawable size to Screen and
 * Device, so layout and rendering read the same pixels.
 */
#include "platform/render/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/library_chatter.h"
#include "platform/input/cursor.h"
#include "platform/render/device_input.h"
#include "platform/services/device.h"
#include "platform/ui/screen.h"

namespace pd::render {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoUp = false;
    // -1 means nothing has been sent to SDL yet, so the first setVSync or applyCursor call takes
    // effect whatever it asks for.
    int vsync = -1;
    int lock = -1;
    int shown = -1;

    // Taken down in reverse order of creation: the context needs its window, and the window needs
    // the video subsystem. The tests let this clean up after an open() that stopped halfway.
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    }

    void publishSize() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        Screen::setSize(w, h);
        Device::setScreen(w, h);
    }
};

namespace {

// Only the drivers the environment names are tried: left to itself, SDL falls
// back from an X server that is gone (a stale DISPLAY) to its offscreen driver,
// and the game would run in a window nobody can see. A driver the player names
// in SDL_VIDEODRIVER is taken as asked.
bool startVideo(const char* x11, const char* wayland, std::string& why) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        why = std::string("no display (video driver ") + chosen + ": " + SDL_GetError() + ")";
        return false;
    }
    std::string tried;
    // X11 is tried first, so it wins when both variables are set. An empty variable counts as
    // unset.
    for (const auto& [driver, place] : {std::pair{"x11", x11}, std::pair{"wayland", wayland}}) {
        if (!(place && *place)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        // A stale WAYLAND_DISPLAY has libwayland complain on standard error.
        LibraryChatter chatter("video");
        const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        chatter.toLog();
        // Clears the hint so that this driver choice does not carry over to the next attempt.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
        if (up) return true;
        if (!tried.empty()) tried += "; ";
        // Collects each failure, so the message names all drivers tried, as in "x11 at :0: ...;
        // wayland at wayland-0: ...".
        tried += std::string(driver) + " at " + place + ": " + SDL_GetError();
    }
    why = "no display (" + tried + ")";
    return false;
}

}  // namespace

Window::Window() : impl_(std::make_unique<Impl>()) {}
Window::~Window() = default;

bool Window::open(const WindowOptions& options, std::string& why) {
    Impl& m = *impl_;
    // Without either variable there is nothing to connect to; asking SDL
    // anyway only adds driver noise on standard error.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(x11 && *x11) && !(wayland && *wayland)) {
        why = "no display";
        return false;
    }
    if (!startVideo(x11, wayland, why)) return false;
    // Set at once, so that a failure further down still shuts video down in the destructor.
    m.videoUp = true;
    // Controllers are optional: a machine without them still plays.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    auto create = [&] {
        return SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(options.width, 1), std::max(options.height, 1), flags);
    };
    // No multisampled visual: the renderer anti-aliases in its own framebuffer,
    // so the quality setting can change it while the game runs.
    m.window = create();
    if (!m.window) {
        why = std::string("no display (") + SDL_GetError() + ")";
        return false;
    }
    m.context = SDL_GL_CreateContext(m.window);
    if (!m.context) {
        why = std::string("no OpenGL 3.3 (") + SDL_GetError() + ")";
        return false;
    }
    // Needs the context that SDL_GL_CreateContext has just made current. The version is major * 10
    // + minor, so 3.3 is 33, and 21 is reported as "2.1".
    if (epoxy_gl_version() < 33) {
        why = "no OpenGL 3.3 (the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
              std::to_string(epoxy_gl_version() % 10) + ")";
        return false;
    }
    m.publishSize();
    return true;
}

bool Window::isOpen() const { return impl_->context != nullptr; }

// Empties the queue even after a close request, then returns false for that call only; the request
// is not remembered, so the caller must act on it. `input` may be null, and window events and F11
// still work.
bool Window::pollEvents(DeviceInput* input) {
    Impl& m = *impl_;
    bool open = true;
    SDL_Event e;
    if (input) input->beginPump();
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                // Key releases that happen in another window do not arrive here, so held keys
                // would stay down without this.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && input) input->releaseAll();
                break;
            case SDL_KEYDOWN:
                // Key repeat is ignored, or holding F11 would keep switching back and forth.
                if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) toggleFullscreen();
                break;
            default: break;
        }
        if (input) {
            int winW = 0, winH = 0, w = 0, h = 0;
            // Read for each event because F11 may have changed the size within this loop. Mouse
            // events use window units, which differ from drawable pixels on high-DPI screens, so
            // both sizes are passed.
            SDL_GetWindowSize(m.window, &winW, &winH);
            SDL_GL_GetDrawableSize(m.window, &w, &h);
            input->handle(e, winW, winH, w, h);
        }
    }
    if (input) input->endPump();
    m.publishSize();
    return open;
}

int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return h;
}

void Window::setSize(int width, int height) {
    SDL_SetWindowSize(impl_->window, std::max(width, 1), std::max(height, 1));
    impl_->publishSize();
}

void Window::toggleFullscreen() { setFullscreen(!fullscreen()); }

bool Window::fullscreen() const {
    // The desktop flag includes the plain fullscreen bit, so the whole mask is compared; a test
    // for non-zero would also accept exclusive fullscreen.
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::setFullscreen(bool on) {
    if (on == fullscreen()) return;
    SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    impl_->publishSize();
}

void Window::setVSync(int count) {
    // Any positive count becomes an interval of 1, so 2 does not halve the frame rate.
    const int want = count > 0 ? 1 : 0;
    if (want == impl_->vsync) return;
    impl_->vsync = want;
    SDL_GL_SetSwapInterval(want);
}

void Window::applyCursor() {
    Impl& m = *impl_;
    const int lock = static_cast<int>(Cursor::lockState());
    // Calls SDL only on a change, so this can run every frame. Both modes are set each time, so
    // going from Locked to Confined ends relative mode and starts the grab in one step.
    if (lock != m.lock) {
        m.lock = lock;
        SDL_SetRelativeMouseMode(Cursor::lockState() == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowGrab(m.window, Cursor::lockState() == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
    }
    const int shown = Cursor::visible() ? 1 : 0;
    if (shown != m.shown) {
        m.shown = shown;
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    }
}

void Window::swap() { SDL_GL_SwapWindow(impl_->window); }

}  // namespace pd::render
