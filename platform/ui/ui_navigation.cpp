// Hover and the keyboard / controller focus of UiSystem.

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_system.h"

namespace pd {
namespace {

// Rows closer than this many pixels read as one row for Tab.
constexpr float kRowTolerance = 12.0f;
// A focused slider moves by this share of its range per step.
constexpr float kSliderStep = 0.05f;

// A Button or Slider with interactable off is refused too, so it can neither take nor keep the
// focus.
bool focusableKind(const Component& c) {
    if (const auto* b = dynamic_cast<const Button*>(&c)) return b->interactable;
    if (const auto* s = dynamic_cast<const Slider*>(&c)) return s->interactable;
    return false;
}

Vector2 centreOf(const Component& c) {
    const auto* rt = c.getComponent<RectTransform>();
    return rt ? rt->screenRect().center() : Vector2{};
}

bool readingOrder(const std::pair<Vector2, Component*>& a, const std::pair<Vector2, Component*>& b) {
    // Screen y goes up, so the larger y comes first. Centres at y 300 and 295 share a row and go
    // by x; 300 and 280 are two rows.
    if (std::fabs(a.first.y - b.first.y) > kRowTolerance) return a.first.y > b.first.y;
    return a.first.x < b.first.x;
}

}  // namespace

Component* UiSystem::hovered() const {
    if (!pointerSeen_) return nullptr;
    Component* c = receiverAt(pointerAt_);
    return c && focusableKind(*c) ? c : nullptr;
}

void UiSystem::focusables(std::vector<Component*>& out) const {
    out.clear();
    const World* world = World::currentOrNull();
    if (!world) return;
    std::vector<std::pair<Vector2, Component*>> found;
    world->forEachComponent([&](Component& c) {
        if (!c.isActiveAndEnabled() || !focusableKind(c) || !c.getComponent<RectTransform>()) return true;
        const Vector2 at = centreOf(c);
        // Reachable by the pointer: not hidden behind a dialogue, not off screen.
        if (receiverAt(at) == &c) found.emplace_back(at, &c);
        return true;
    });
    // Stable, so controls with the same centre keep the order the world listed them in.
    std::stable_sort(found.begin(), found.end(), readingOrder);
    for (const auto& f : found) out.push_back(f.second);
}

Component* UiSystem::liveFocus() {
    Component* f = focused_.get();
    // The old focus is kept only while it could still be used: a control that has been disabled or
    // covered by a dialogue since the last step fails here. The replacement is the first button in
    // reading order with focusFirst set, or else the first control of all, or null when there is
    // none.
    if (f && f->isActiveAndEnabled() && focusableKind(*f) && receiverAt(centreOf(*f)) == f) return f;
    std::vector<Component*> all;
    focusables(all);
    const auto first = std::find_if(all.begin(), all.end(), [](const Component* c) {
        const auto* b = dynamic_cast<const Button*>(c);
        return b && b->focusFirst;
    });
    focused_ = first != all.end() ? *first : (all.empty() ? nullptr : all.front());
    return focused_.get();
}

void UiSystem::setFocus(Component* control, bool visible) {
    focused_ = control;
    focusVisible_ = visible && control;
}

void UiSystem::navigate(Direction direction) {
    // Read before focusVisible_ is overwritten below: a step made while the focus is not showing
    // only brings it into view and moves nothing.
    const bool wasVisible = focusVisible();
    Component* from = liveFocus();
    focusVisible_ = from != nullptr;
    if (!from || !wasVisible) return;
    // Left and Right are used up by a focused slider whichever way it is drawn, so only Up, Down
    // or focusNext leave it.
    if (auto* slider = dynamic_cast<Slider*>(from);
        slider && (direction == Direction::Left || direction == Direction::Right)) {
        stepSlider(*slider, direction == Direction::Left ? -1.0f : 1.0f);
        return;
    }
    const Vector2 dir = direction == Direction::Up     ? Vector2{0, 1}
                        : direction == Direction::Down ? Vector2{0, -1}
                        : direction == Direction::Left ? Vector2{-1, 0}
                                                       : Vector2{1, 0};
    const Vector2 origin = centreOf(*from);
    std::vector<Component*> all;
    focusables(all);
    Component* best = nullptr;
    float bestScore = 0.0f;
    for (Component* c : all) {
        if (c == from) continue;
        const Vector2 d = centreOf(*c) - origin;
        const float along = Vector2::Dot(d, dir);
        // Drops controls behind or level with the origin, which are not in the direction asked.
        if (along <= 1.0f) continue;
        const float across = std::fabs(dir.x != 0.0f ? d.y : d.x);
        // Within about 60 degrees of the way asked, nearest first, straight ahead preferred.
        if (across > along * 1.8f) continue;
        // A control 100 ahead and 60 aside scores 220 and loses to one 200 straight ahead, which
        // scores 200.
        const float score = along + across * 2.0f;
        if (!best || score < bestScore) {
            best = c;
            bestScore = score;
        }
    }
    // With no candidate the focus stays put; unlike focusNext, this does not wrap round.
    if (best) focused_ = best;
}

void UiSystem::focusNext(bool backwards) {
    const bool wasVisible = focusVisible();
    Component* from = liveFocus();
    focusVisible_ = from != nullptr;
    if (!from || !wasVisible) return;
    std::vector<Component*> all;
    focusables(all);
    auto it = std::find(all.begin(), all.end(), from);
    if (it == all.end()) return;
    const auto n = static_cast<std::ptrdiff_t>(all.size());
    // Going back adds n - 1 so the index never turns negative: with four controls, index 0 becomes
    // 3 % 4 = 3, the last one.
    const std::ptrdiff_t i = (it - all.begin() + (backwards ? n - 1 : 1)) % n;
    focused_ = all[static_cast<std::size_t>(i)];
}

void UiSystem::submit() {
    const bool wasVisible = focusVisible();
    Component* f = liveFocus();
    focusVisible_ = f != nullptr;
    if (!f || !wasVisible) return;
    // On a slider this does nothing beyond showing the focus.
    if (auto* b = dynamic_cast<Button*>(f)) b->click();
}

void UiSystem::stepSlider(Slider& slider, float direction) {
    const float range = slider.maxValue() - slider.minValue();
    float step = range * kSliderStep;
    // For a whole number range of 0 to 4 the share is 0.2, which rounds to 0 and would never move
    // the slider, so at least 1 is used. For 0 to 100 it is 5.
    if (slider.wholeNumbers()) step = std::max(1.0f, std::round(step));
    slider.setValue(slider.value() + direction * step);
}

void UiSystem::stickStep(float value, float& heldFor, Direction negative, Direction positive, float dt) {
    // Less than half a push counts as let go; clearing the time makes the next push step at once.
    if (std::fabs(value) < 0.5f) {
        heldFor = 0.0f;
        return;
    }
    const float before = heldFor;
    heldFor += dt;
    const bool first = before == 0.0f;
    // Steps at repeatDelay, then every repeatInterval after it.
    const auto steps = [](float t) {
        return t < repeatDelay ? 0 : 1 + static_cast<int>((t - repeatDelay) / repeatInterval);
    };
    // Counts the steps that fell due during this frame, so a slow frame catches up. If repeatDelay
    // were 0.4 and repeatInterval 0.1, going from 0.35 to 0.65 seconds would give 3 - 0 = 3 steps.
    int count = (first ? 1 : 0) + steps(heldFor) - steps(before);
    for (; count > 0; --count) navigate(value < 0.0f ? negative : positive);
}

void UiSystem::readNavigationInput(float unscaledDeltaTime) {
    if (Input::getButtonDown("UI Up")) navigate(Direction::Up);
    if (Input::getButtonDown("UI Down")) navigate(Direction::Down);
    if (Input::getButtonDown("UI Left")) navigate(Direction::Left);
    if (Input::getButtonDown("UI Right")) navigate(Direction::Right);
    if (Input::getButtonDown("UI Next")) focusNext(false);
    if (Input::getButtonDown("UI Previous")) focusNext(true);
    stickStep(Input::getAxisRaw("UI Horizontal"), stickXHeld_, Direction::Left, Direction::Right, unscaledDeltaTime);
    stickStep(Input::getAxisRaw("UI Vertical"), stickYHeld_, Direction::Down, Direction::Up, unscaledDeltaTime);
    // Comes after the moves, so a press in the same frame acts on the control just reached.
    if (Input::getButtonDown("UI Submit")) submit();
    if (Input::getButtonDown("UI Cancel") && Cursor::lockState() != CursorLockMode::Locked)
        if (InputState* in = InputState::current()) in->pressBackKey();
}

}  // namespace pd
