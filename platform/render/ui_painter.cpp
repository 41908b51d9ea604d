/*
 * Walks each canvas's object tree and turns its controls into textured, tinted quads for the
 * shared batch. paint() takes the hovered and focused controls for the frame, sets up the GL state
 * and projection in begin(), recurses through drawTree and flushes in end(). Sprites reach the GPU
 * the first time they are asked for and stay there until destruction, while text goes through the
 * TextCache that init() creates, so init() must run before any text is drawn and before
 * endFrame(). Positions are pixels from the lower left with y upwards.
 */
#include "platform/render/ui_painter.h"

#include <algorithm>
#include <cmath>
#include <epoxy/gl.h>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/input/joystick.h"
#include "platform/input/touch_controls.h"
#include "platform/render/gl_math.h"
#include "platform/render/mip_chain.h"
#include "platform/render/quad_batch.h"
#include "platform/render/sprites.h"
#include "platform/render/text_cache.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_system.h"
#include "platform/input/cursor.h"

namespace pd::render {
namespace {

Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

// A square of side `d` centred on `p`.
Rect around(Vector2 p, float d) { return {p.x - d * 0.5f, p.y - d * 0.5f, d, d}; }

// Moves all four sides out by the same amount: {10, 10, 100, 40} grown by 5 is {5, 5, 110, 50}.
Rect grown(const Rect& r, float by) {
    return {r.xMin() - by, r.yMin() - by, std::fabs(r.width) + 2.0f * by, std::fabs(r.height) + 2.0f * by};
}

// Colour of the keyboard / controller focus rim.
constexpr Color kFocusColor{1.0f, 0.84f, 0.29f, 1.0f};

// How a button's own image looks in its state: brighter under the pointer,
// darker while held, faded when it cannot be pressed.
Color buttonTint(Color c, const Button& b, bool hovered) {
    // Tested first, so a disabled button looks the same whether or not the pointer is on it. A
    // colour of (0.9, 0.6, 0.3) averages 0.6 and becomes a grey of 0.42.
    if (!b.interactable) {
        const float grey = (c.r + c.g + c.b) / 3.0f;
        return {grey * 0.7f, grey * 0.7f, grey * 0.7f, c.a * 0.6f};
    }
    if (b.pressed()) return {c.r * 0.75f, c.g * 0.75f, c.b * 0.75f, c.a};
    // Moves each channel a fifth of the way to white, so it cannot pass 1: 0.5 becomes 0.6.
    if (hovered) return {c.r + (1.0f - c.r) * 0.2f, c.g + (1.0f - c.g) * 0.2f, c.b + (1.0f - c.b) * 0.2f, c.a};
    return c;
}

}  // namespace

UiPainter::UiPainter(QuadBatch& batch) : batch_(batch) {
    // Drawn by code, which takes a while for them all: made ahead (no context
    // needed for that), each put on the GPU when first shown.
    spriteImages_.start(spriteNames().size(), [](std::size_t i) { return makeSprite(spriteNames()[i]); });
}

// Needs the GL context still current, both for these textures and for those text_ deletes when it
// is destroyed after this body.
UiPainter::~UiPainter() {
    for (auto& [name, s] : sprites_)
        if (s.texture) glDeleteTextures(1, &s.texture);
}

void UiPainter::init() {
    text_ = std::make_unique<TextCache>();
}

UiPainter::Sprite UiPainter::upload(SpriteImage img) {
    Sprite s;
    if (img.size <= 0) return s;
    // Colour is 255 in every texel, also where alpha is 0, so filtering and smaller mip levels do
    // not bring dark fringes to the edges.
    std::vector<std::uint8_t> rgba(img.alpha.size() * 4, 255);
    for (std::size_t i = 0; i < img.alpha.size(); ++i) rgba[i * 4 + 3] = img.alpha[i];
    s.size = img.size;
    s.border = img.border;
    glGenTextures(1, &s.texture);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    uploadWithMips(std::move(rgba), img.size, img.size);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return s;
}

// Gives the uploaded sprite, or null when there is nothing to draw. The pointer stays valid while
// other sprites load, because map nodes do not move; drawTree relies on this when it holds the
// circle across other lookups.
const UiPainter::Sprite* UiPainter::sprite(std::string_view name) {
    if (name.empty()) return nullptr;
    auto it = sprites_.find(name);
    if (it == sprites_.end()) {
        const auto& names = spriteNames();
        // The position in spriteNames() is also the index of the image made ahead, so both must
        // use the same order. An image that comes out empty is still stored, so it is taken only
        // once.
        const auto known = std::find(names.begin(), names.end(), name);
        if (known != names.end())
            it = sprites_.emplace(std::string(name), upload(spriteImages_.take(static_cast<std::size_t>(known - names.begin())))).first;
    }
    if (it != sprites_.end() && it->second.texture) return &it->second;
    // insert() reports whether the name is new, which keeps a bad name from logging on every
    // frame.
    if (reported_.insert(std::string(name)).second)
        Log::error("render: unknown sprite \"" + std::string(name) + "\", drawn as a plain rect");
    return nullptr;
}

// `r` sets where the whole sprite lies and `clip` which part of it shows, so a partly filled
// control keeps its shape instead of being squeezed.
void UiPainter::addSprite(const Sprite& s, const Rect& r, const Rect& clip, Color c, float corner) {
    const float x0 = r.xMin(), x1 = r.xMax(), y0 = r.yMin(), y1 = r.yMax();
    if (s.border <= 0) {
        batch_.clippedRect(x0, y0, x1, y1, 0, 0, 1, 1, clip, c, s.texture);
        return;
    }
    // Nine slices: the corners keep `corner` pixels whatever the size.
    const float k = std::min({corner, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f});
    // The border as a share of the texture: 16 texels of 64 give 0.25, so the slices meet at 0,
    // 0.25, 0.75 and 1 on both axes.
    const float b = static_cast<float>(s.border) / static_cast<float>(s.size);
    // Corners shrink to fit small rects. At 100 by 20 with a corner of 12, k is 10, the two middle
    // y values meet and the empty middle row is skipped below.
    const float xs[4] = {x0, x0 + k, x1 - k, x1}, ys[4] = {y0, y0 + k, y1 - k, y1};
    const float us[4] = {0, b, 1 - b, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                batch_.clippedRect(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], us[j], us[i + 1], us[j + 1], clip, c,
                                   s.texture);
}

void UiPainter::drawSprite(std::string_view name, const Rect& r, Color c) {
    // With a corner of 0, a sprite that has a border would show only its middle slice; use
    // addSprite with a real corner for those.
    if (const Sprite* s = sprite(name)) addSprite(*s, r, r, c, 0.0f);
}

// `shape` stands in for a missing sprite (controls are round); `scale` is pixels per canvas unit.
void UiPainter::drawImage(const Image& img, const Rect& r, float scale, const Sprite* shape, const Color* tint) {
    const Color c = tint ? *tint : img.color;
    // `shape` is used only when the image names no sprite. A name that cannot be found gives null
    // instead, and the image is drawn as a flat rect.
    const Sprite* s = img.sprite.empty() ? shape : sprite(img.sprite);
    const unsigned tex = s ? s->texture : batch_.white();
    const float corner = 12.0f * scale;
    auto fillRect = [&](const Rect& clip) {
        if (s) addSprite(*s, r, clip, c, corner);
        else batch_.clippedRect(r.xMin(), r.yMin(), r.xMax(), r.yMax(), 0, 0, 1, 1, clip, c, batch_.white());
    };
    float x0 = r.xMin(), x1 = r.xMax(), y0 = r.yMin(), y1 = r.yMax();
    if (img.type != ImageType::Filled) {
        fillRect(r);
        return;
    }
    const float f = img.fillAmount();
    if (f <= 0.0f) return;
    switch (img.fillMethod) {
        case FillMethod::Horizontal:
            if (img.fillOrigin == 1) x0 = x1 - (x1 - x0) * f;
            else x1 = x0 + (x1 - x0) * f;
            // Only the clip shrinks. For a rect from x 100 to 300 filled to 0.25, this shows 100
            // to 150, or 250 to 300 with origin 1.
            fillRect({x0, y0, x1 - x0, y1 - y0});
            break;
        case FillMethod::Vertical:
            if (img.fillOrigin == 1) y0 = y1 - (y1 - y0) * f;
            else y1 = y0 + (y1 - y0) * f;
            fillRect({x0, y0, x1 - x0, y1 - y0});
            break;
        case FillMethod::Radial360: {
            // Clockwise from the origin side (0 bottom, 1 right, 2 top, 3 left).
            const Vector2 centre = r.center();
            const float hw = (x1 - x0) * 0.5f, hh = (y1 - y0) * 0.5f;
            const float start = (-90.0f - 90.0f * static_cast<float>(img.fillOrigin % 4)) * Mathf::Deg2Rad;
            // A full turn takes 64 wedges and a part its share, so 0.25 takes 16; the smallest
            // fill still gets one.
            const int steps = std::max(1, static_cast<int>(std::ceil(64.0f * f)));
            // Follows a ray from the centre to the side it meets first. With half sizes 50 and 20
            // at 45 degrees, the distances are 70.7 and 28.3, so the point lies 20 right and 20
            // up. A ray nearly parallel to a side gets 1e9 for it, which avoids dividing by zero
            // and loses the min.
            auto edge = [&](float a) {
                const float dx = Mathf::Cos(a), dy = Mathf::Sin(a);
                const float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f,
                                         std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
                return Vector2{centre.x + dx * t, centre.y + dy * t};
            };
            for (int i = 0; i < steps; ++i) {
                // Both angles come from the index rather than a running sum, so one wedge's end is
                // exactly the next one's start and no gap opens between them.
                const float a0 = start - 2.0f * Mathf::PI * f * static_cast<float>(i) / static_cast<float>(steps);
                const float a1 = start - 2.0f * Mathf::PI * f * static_cast<float>(i + 1) / static_cast<float>(steps);
                // Wedges do not pass through addSprite, so the corner size has no effect on a
                // radial fill.
                batch_.triangle(centre, edge(a0), edge(a1), c, r, tex);
            }
            break;
        }
    }
}

// Track, fill up to the value and a round handle, along the slider's direction.
void UiPainter::drawSlider(const Slider& s, const Rect& r, const Image* img) {
    const bool horizontal =
        s.direction == SliderDirection::LeftToRight || s.direction == SliderDirection::RightToLeft;
    const bool reversed = s.direction == SliderDirection::RightToLeft || s.direction == SliderDirection::TopToBottom;
    const float t = s.normalizedValue();
    const float across = horizontal ? std::fabs(r.height) : std::fabs(r.width);
    // A slider 40 pixels across gets a track of 14 and a handle of 36; the floor of 2 keeps very
    // thin ones visible.
    const float thick = std::max(across * 0.35f, 2.0f);
    const Vector2 mid = r.center();
    Rect track = horizontal ? Rect{r.xMin(), mid.y - thick * 0.5f, std::fabs(r.width), thick}
                            : Rect{mid.x - thick * 0.5f, r.yMin(), thick, std::fabs(r.height)};
    const Color tint = img ? img->color : Color::white();
    const Sprite* rounded = sprite("rounded");
    // Without this sprite the whole slider is left out, handle included.
    if (!rounded) return;
    addSprite(*rounded, track, track, Color(0.08f, 0.08f, 0.1f, 0.75f * tint.a), thick * 0.5f);
    Rect fill = track;
    float at = 0.0f;
    if (horizontal) {
        const float len = track.width * t;
        fill.width = len;
        if (reversed) fill.x = track.xMax() - len;
        at = reversed ? track.xMax() - len : track.xMin() + len;
    } else {
        const float len = track.height * t;
        fill.height = len;
        if (reversed) fill.y = track.yMax() - len;
        // `at` is the end of the fill and the centre of the handle. On a track from 100 to 400 at
        // 0.25 the length is 75, so the handle sits at 175, or at 325 when reversed.
        at = reversed ? track.yMax() - len : track.yMin() + len;
    }
    // The fill keeps the track's rounded ends by being cut from a whole-track sprite.
    addSprite(*rounded, track, fill, Color(tint.r, tint.g * 0.78f, tint.b * 0.25f, tint.a), thick * 0.5f);
    const Vector2 knob = horizontal ? Vector2{at, mid.y} : Vector2{mid.x, at};
    drawSprite("circle", around(knob, across * 0.9f), Color(1, 1, 1, tint.a));
    drawSprite("ring", around(knob, across * 0.9f), Color(0.2f, 0.2f, 0.2f, 0.6f * tint.a));
}

// A stick: a round base with a rim, and its knob where the finger holds it.
void UiPainter::drawStick(const OnScreenStick& stick, const Rect& r, const Image* img, float scale) {
    const Color tint = img ? img->color : Color(1, 1, 1, 0.35f);
    if (img && !img->sprite.empty()) drawImage(*img, r, scale, nullptr);
    else drawSprite("circle", r, withAlpha(tint, tint.a * 0.6f));
    // The rim is stronger than the base so a faint stick can still be seen: a tint alpha of 0.35
    // gives 0.76 here and 0.21 for a plain base.
    drawSprite("ring", r, withAlpha(Color::white(), std::min(1.0f, tint.a * 1.6f + 0.2f)));
    if (stick.handle) return;  // the handle object draws the knob
    const float d = std::min(std::fabs(r.width), std::fabs(r.height));
    // `range` is in canvas units and needs the scale; the fallback is half the shorter side,
    // already in pixels.
    const float reach = (stick.range > 0.0f ? stick.range * scale : d * 0.5f);
    const Vector2 p = r.center() + Vector2(stick.horizontal(), stick.vertical()) * reach;
    drawSprite("circle", around(p, d * 0.42f), Color(1, 1, 1, stick.dragging() ? 0.9f : 0.7f));
}

// Draws an object before its children, so children lie on top of their parent and later siblings
// on top of earlier ones. An inactive object hides everything below it.
void UiPainter::drawTree(GameObject& object, float scale, bool isRoot) {
    if (!object.activeInHierarchy()) return;
    if (!isRoot) {
        // A disabled nested canvas takes its whole subtree with it. An enabled one is drawn with
        // the scale passed down from the root.
        if (auto* nested = object.getComponent<Canvas>(); nested && !nested->enabled()) return;
    }
    Rect r;
    auto* img = object.getComponent<Image>();
    // screenRect fills `r` only if the earlier tests pass, so `r` may be used for the image only
    // when showImage is true. The text further down fills it again for itself.
    const bool showImage = img && img->isActiveAndEnabled() && img->screenRect(r);
    const auto* rt = object.getComponent<RectTransform>();
    const Rect box = rt ? rt->screenRect() : Rect{};
    const Sprite* round = sprite("circle");
    auto* stick = object.getComponent<OnScreenStick>();
    auto* slider = object.getComponent<Slider>();
    auto* touch = object.getComponent<TouchButton>();
    // A stick's handle is its knob: round unless it names a sprite.
    const Transform* parent = object.transform().parent();
    const OnScreenStick* owner = parent ? parent->gameObject().getComponent<OnScreenStick>() : nullptr;
    const bool isKnob = owner && owner->handle.get() == rt;
    // One look per object: a stick comes before a slider, and a slider before a plain image.
    // Sticks and sliders are drawn even without a visible image, which would only lend its colour
    // or sprite.
    if (stick && stick->isActiveAndEnabled() && rt) {
        drawStick(*stick, box, showImage ? img : nullptr, scale);
    } else if (slider && slider->isActiveAndEnabled() && rt) {
        drawSlider(*slider, box, showImage ? img : nullptr);
    } else if (showImage) {
        const auto* button = object.getComponent<Button>();
        if (button && button->isActiveAndEnabled()) {
            const Color c = buttonTint(img->color, *button, hovered_ == button);
            drawImage(*img, r, scale, (touch || isKnob) ? round : nullptr, &c);
        } else {
            drawImage(*img, r, scale, (touch || isKnob) ? round : nullptr);
        }
    }
    // A touch button without content of its own shows the icon of its input.
    if (touch && touch->isActiveAndEnabled() && rt && object.transform().children().empty()) {
        const std::string_view icon = iconForButton(touch->buttonName);
        const float d = std::min(std::fabs(box.width), std::fabs(box.height)) * 0.58f;
        if (!icon.empty()) drawSprite(icon, around(box.center(), d), Color(1, 1, 1, touch->held() ? 1.0f : 0.85f));
    }
    if (auto* txt = object.getComponent<Text>(); txt && txt->isActiveAndEnabled() && txt->screenRect(r))
        drawString(txt->text(), txt->fontSize, txt->bold, txt->italic, txt->alignment, txt->color, r, scale);
    for (Transform* child : object.transform().children()) drawTree(child->gameObject(), scale, false);
    // Comes after the children so that they do not cover the rim. Siblings drawn later still can.
    if (focus_ && rt && &focus_->gameObject() == &object) {
        const float by = 5.0f * scale;
        if (const Sprite* rim = sprite("outline")) addSprite(*rim, grown(box, by), grown(box, by), kFocusColor, 14.0f * scale);
    }
}

void UiPainter::drawString(const std::string& s, int fontSize, bool bold, bool italic, TextAnchor alignment,
                       Color color, const Rect& r, float scale) {
    // Clamped before any float-to-int conversion: NaN or huge sizes would be undefined.
    const float size = static_cast<float>(fontSize) * scale;
    if (!std::isfinite(size) || !std::isfinite(r.width) || !std::isfinite(r.x) || !std::isfinite(r.y)) return;
    const int px = static_cast<int>(std::lround(Mathf::Clamp(size, 1.0f, 512.0f)));
    // Nine anchors in rows of three from the top left: 5 gives column 2 and row 1, the middle
    // right. The column doubles as the alignment get() expects.
    const int anchor = Mathf::Clamp(static_cast<int>(alignment), 0, 8);
    const int column = anchor % 3;
    const int row = anchor / 3;
    const int wrap = static_cast<int>(Mathf::Clamp(std::fabs(r.width), 0.0f, 16384.0f));
    TextTexture tex = text_->get(s, px, bold, italic, column, wrap);
    if (!tex.texture) return;
    const float w = static_cast<float>(tex.width), h = static_cast<float>(tex.height);
    float x = column == 0 ? r.xMin() : column == 1 ? r.center().x - w * 0.5f : r.xMax() - w;
    float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + h * 0.5f : r.yMin() + h;
    // Whole pixels keep glyph texels on screen pixels; a centred label of odd width would
    // otherwise fall between two and blur.
    x = std::round(x);
    top = std::round(top);
    // Surface rows run from the top, so the top edge takes v = 0.
    batch_.rect(x, top - h, x + w, top, 0, 1, 1, 0, color, tex.texture);
}

void UiPainter::begin(int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that drawing over an opaque framebuffer leaves it opaque; with
    // the colour factors, a half transparent quad would lower 1 to 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Mat4 ortho;
    // Maps pixels to clip space: at a width of 1280, x = 0 goes to -1 and x = 1280 to 2 - 1 = 1.
    ortho.at(0, 0) = 2.0f / static_cast<float>(width);
    ortho.at(1, 1) = 2.0f / static_cast<float>(height);
    ortho.at(0, 3) = -1.0f;
    ortho.at(1, 3) = -1.0f;
    batch_.begin(ortho.m, false);
}

void UiPainter::end() {
    // The flush must come while blending is still on, as quads held in the batch are drawn with
    // the state of that moment.
    batch_.flush();
    glDisable(GL_BLEND);
}

void UiPainter::paint(const std::vector<Canvas*>& canvases, int width, int height) {
    if (canvases.empty()) return;
    const UiSystem* ui = UiSystem::current();
    // No hover while the pointer is held for mouse look.
    const bool pointerFree = Cursor::lockState() != CursorLockMode::Locked;
    // Both pointers are taken afresh on each paint and are meant for this frame's drawTree only,
    // since the controls belong to the scene.
    hovered_ = ui && pointerFree ? ui->hovered() : nullptr;
    focus_ = ui && ui->focusVisible() ? ui->focused() : nullptr;
    begin(width, height);
    for (Canvas* c : canvases) drawTree(c->gameObject(), c->scaleFactor(), true);
    end();
}

void UiPainter::paintLoading(int width, int height) {
    // glClear leaves depth untouched while depth writes are off, so they are switched on first.
    glDepthMask(GL_TRUE);
    glClearColor(0.05f, 0.06f, 0.08f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    begin(width, height);
    // Sizes are relative to a height of 720: at 1080 the scale is 1.5 and the text 60 pixels.
    const float scale = static_cast<float>(height) / 720.0f;
    const Rect r{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    drawString("Loading...", 40, true, false, TextAnchor::MiddleCenter, Color::white(), r, scale);
    end();
}

void UiPainter::endFrame() { text_->endFrame(); }

}  // namespace pd::render
