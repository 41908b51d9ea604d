#pragma once
// Draws the UI canvases in pixels, in the order of ui_system.h: images (flat,
// or with a generated sprite, nine-sliced when it has a border, filled in
// part), labels, sliders as a track, a fill and a round handle, on-screen
// sticks as a round base with a knob where the finger holds it, and touch
// buttons round with the icon of their input. Needs a current context.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/made_ahead.h"
#include "platform/render/sprites.h"
#include "platform/ui/rect.h"
#include "platform/ui/text.h"

namespace pd {
class Canvas;
class Component;
class GameObject;
class Image;
class OnScreenStick;
class Slider;
}  // namespace pd

namespace pd::render {

class QuadBatch;
class TextCache;

class UiPainter {
public:
    explicit UiPainter(QuadBatch& batch);
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    // Opens the fonts (the sprites are made from construction on).
    void init();
    // Root canvases, bottom first, into a `width` x `height` framebuffer.
    void paint(const std::vector<Canvas*>& canvases, int width, int height);
    // A plain "Loading..." frame.
    void paintLoading(int width, int height);
    // Drops text textures no longer shown.
    void endFrame();

private:
    struct Sprite {
        unsigned texture = 0;
        int size = 0;
        int border = 0;
    };

    // On the GPU; no texture for an empty image.
    static Sprite upload(SpriteImage img);
    void begin(int width, int height);
    void end();
    const Sprite* sprite(std::string_view name);
    void addSprite(const Sprite& s, const Rect& r, const Rect& clip, Color c, float corner);
    void drawSprite(std::string_view name, const Rect& r, Color c);
    // `tint` replaces the image's colour (a button's state).
    void drawImage(const Image& img, const Rect& r, float scale, const Sprite* shape, const Color* tint = nullptr);
    void drawSlider(const Slider& s, const Rect& r, const Image* img);
    void drawStick(const OnScreenStick& stick, const Rect& r, const Image* img, float scale);
    void drawTree(GameObject& object, float scale, bool isRoot);
    void drawString(const std::string& s, int fontSize, bool bold, bool italic, TextAnchor alignment, Color color,
                    const Rect& r, float scale);

    QuadBatch& batch_;
    std::unique_ptr<TextCache> text_;
    MadeAhead<SpriteImage> spriteImages_;
    // Those shown so far (an empty one: the name has no picture).
    std::map<std::string, Sprite, std::less<>> sprites_;
    std::set<std::string, std::less<>> reported_;
    // This frame's control under the pointer and the shown keyboard focus.
    const Component* hovered_ = nullptr;
    const Component* focus_ = nullptr;
};

}  // namespace pd::render
