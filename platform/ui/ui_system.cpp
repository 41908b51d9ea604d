/*
 * Turns a screen point into the control that should hear of it, then keeps that control for the
 * whole press. raycast() tries the root canvases from the top down, receiverAt() climbs from the
 * graphic hit to the nearest control, and pointerDown() stores the result in pressed_. Moves and
 * the release then go to pressed_ wherever the pointer is, so a drag may leave the control. The
 * live systems form a stack linked through previous_, with g_current as its top.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "platform/ui/slider.h"

namespace pd {
namespace {

UiSystem* g_current = nullptr;

// Walks a canvas in draw order, carrying each object's rect down to its
// children, and keeps the last graphic hit: the one drawn on top.
void hitInTree(const GameObject& g, const Rect& area, float scale, bool isRoot, Vector2 p, Graphic*& hit) {
    if (!g.activeInHierarchy()) return;
    if (!isRoot) {
        // A switched-off nested canvas hides its whole subtree. The root is exempt because
        // raycast() has already checked it.
        if (const Canvas* nested = g.getComponent<Canvas>(); nested && !nested->enabled()) return;
    }
    const auto* rt = g.getComponent<RectTransform>();
    // The root canvas covers the screen as it is; an object without a RectTransform hands its
    // parent's area on unchanged.
    const Rect own = isRoot || !rt ? area : rt->rectIn(area, scale);
    if (rt) {
        for (const auto& c : g.components()) {
            auto* graphic = dynamic_cast<Graphic*>(c.get());
            if (graphic && graphic->raycastTarget && graphic->isActiveAndEnabled() && own.contains(p)) hit = graphic;
        }
    }
    // Children come after the object's own graphics, so their hits replace its own. They are
    // tested even when the point lies outside this rect, since nothing here clips them.
    for (const Transform* child : g.transform().children()) hitInTree(child->gameObject(), own, scale, false, p, hit);
}

// A control that is not interactable is still returned, so it takes the press instead of letting a
// control further up have it.
Component* controlOn(const GameObject& g) {
    for (const auto& c : g.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (dynamic_cast<Button*>(c.get()) || dynamic_cast<Slider*>(c.get()) ||
            dynamic_cast<PointerHandler*>(c.get()))
            return c.get();
    }
    return nullptr;
}

bool interactable(const Component& control) {
    if (const auto* b = dynamic_cast<const Button*>(&control)) return b->interactable;
    if (const auto* s = dynamic_cast<const Slider*>(&control)) return s->interactable;
    return dynamic_cast<const PointerHandler*>(&control) != nullptr;
}

}  // namespace

UiSystem::UiSystem() : previous_(g_current) { g_current = this; }

// Systems must go in the reverse order of their creation, or g_current may end up naming one that
// is already gone.
UiSystem::~UiSystem() { g_current = previous_; }

UiSystem* UiSystem::current() { return g_current; }

Graphic* UiSystem::raycast(Vector2 screenPoint) const {
    const World* world = World::currentOrNull();
    if (!world) return nullptr;
    std::vector<Canvas*> canvases;
    world->forEachComponent([&](Component& c) {
        auto* canvas = dynamic_cast<Canvas*>(&c);
        if (canvas && canvas->isActiveAndEnabled() && canvas->isRootCanvas()) canvases.push_back(canvas);
        return true;
    });
    // Scene order stays within equal sorting orders; the last canvas is on top.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    const Rect screen{0.0f, 0.0f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    // With sorting orders 0, 5, 5 the later 5 is tried first, then the other 5, then 0. The first
    // canvas with a hit ends the search.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Graphic* hit = nullptr;
        hitInTree((*it)->gameObject(), screen, (*it)->scaleFactor(), true, screenPoint, hit);
        if (hit) return hit;
    }
    return nullptr;
}

Component* UiSystem::receiverAt(Vector2 screenPoint) const {
    const Graphic* hit = raycast(screenPoint);
    for (const Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (Component* control = controlOn(t->gameObject())) return control;
    return nullptr;
}

void UiSystem::pointerDown(Vector2 screenPoint) {
    pointerSeen_ = true;
    pointerAt_ = screenPoint;
    focusVisible_ = false;
    // A second down without an up (a lost up event) ends the old press
    // quietly, except that a handler hears of it: a held on-screen button
    // would otherwise stay held in the named input.
    Component* old = pressed_.get();
    pressed_ = nullptr;
    if (auto* h = dynamic_cast<PointerHandler*>(old)) h->pointerReleased(screenPoint, false);
    Component* control = receiverAt(screenPoint);
    if (!control || !interactable(*control)) return;
    // Stored before the control hears of the press, so a cancelPress() made during that call finds
    // it and takes effect.
    pressed_ = control;
    if (auto* b = dynamic_cast<Button*>(control)) {
        b->pointerPressed();
    } else if (auto* s = dynamic_cast<Slider*>(control)) {
        s->pointerPressed(screenPoint);
    } else if (auto* h = dynamic_cast<PointerHandler*>(control)) {
        h->pointerPressed(screenPoint);
    }
}

void UiSystem::pointerMove(Vector2 screenPoint) {
    if (!pointerSeen_ || pointerAt_ != screenPoint) focusVisible_ = false;
    pointerSeen_ = true;
    pointerAt_ = screenPoint;
    Component* control = pressed_.get();
    if (auto* s = dynamic_cast<Slider*>(control); s && s->interactable) {
        s->dragTo(screenPoint);
    } else if (auto* h = dynamic_cast<PointerHandler*>(control)) {
        h->pointerDragged(screenPoint);
    }
}

void UiSystem::pointerUp(Vector2 screenPoint) {
    pointerAt_ = screenPoint;
    Component* control = pressed_.get();
    pressed_ = nullptr;
    if (!control) return;
    if (auto* b = dynamic_cast<Button*>(control)) {
        // A click needs the release over the same button: pressing A and letting go over B passes
        // false to A, and B hears nothing.
        b->pointerReleased(receiverAt(screenPoint) == b);
    } else if (auto* s = dynamic_cast<Slider*>(control)) {
        s->pointerReleased(screenPoint);
    } else if (auto* h = dynamic_cast<PointerHandler*>(control)) {
        h->pointerReleased(screenPoint, receiverAt(screenPoint) == control);
    }
}

void UiSystem::cancelPress(const Component& control) {
    if (pressed_.get() == &control) pressed_ = nullptr;
}

}  // namespace pd
