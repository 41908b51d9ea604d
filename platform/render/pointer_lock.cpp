/*
 * Decides anew at each call, keeping no state, whether the pointer should be held. Checks on the
 * world and the time scale come first, then a walk over the components looks for a playable player
 * and a covering canvas. The UI raycast of dialogueUp runs only if those leave the answer open.
 */
#include "platform/render/pointer_lock.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/kit/fps_mouse_look.h"
#include "platform/kit/fps_player.h"
#include "platform/services/ads_service_ui.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/screen.h"
#include "platform/ui/ui_system.h"

namespace pd::render {
namespace {

// Below this the game is held still (the pause sets the time scale to almost 0).
constexpr float kRunningTimeScale = 0.01f;
// A panel at the middle at least this share of the screen's height is a dialogue.
constexpr float kDialogueShare = 0.25f;

bool dialogueUp() {
    const UiSystem* ui = UiSystem::current();
    if (!ui) return false;
    const Vector2 middle{static_cast<float>(Screen::width()) * 0.5f, static_cast<float>(Screen::height()) * 0.5f};
    const Graphic* hit = ui->raycast(middle);
    if (!hit) return false;
    // A pointer handler at the middle of the screen is taken for a control, not a dialogue,
    // whatever its size.
    if (dynamic_cast<PointerHandler*>(ui->receiverAt(middle))) return false;
    Rect r;
    if (!hit->screenRect(r)) return false;
    // On a screen 1080 high both sides must reach 270.
    const float least = static_cast<float>(Screen::height()) * kDialogueShare;
    return std::fabs(r.width) >= least && std::fabs(r.height) >= least;
}

}  // namespace

bool wantsPointerLock() {
    World* world = World::currentOrNull();
    if (!world || Time::timeScale() < kRunningTimeScale) return false;
    bool playing = false, overlay = false;
    world->forEachComponent([&](Component& c) {
        if (!c.isActiveAndEnabled()) return true;
        if (auto* p = dynamic_cast<FpsPlayer*>(&c)) {
            const auto* look = p->gameObject().getComponentInChildren<FpsMouseLook>();
            if (!p->paused && !p->restarting && p->hitPoints > 0.0f && look && look->isActiveAndEnabled())
                playing = true;
        } else if (auto* cv = dynamic_cast<Canvas*>(&c); cv && cv->isRootCanvas()) {
            const int order = cv->sortingOrder;
            // The range is half open: a root canvas at the toast order or above does not free the
            // pointer.
            if (order >= service_detail::kAdOverlaySortingOrder && order < service_detail::kToastSortingOrder)
                overlay = true;
        }
        // One overlay settles the answer, so later components no longer matter.
        return !overlay;
    });
    return playing && !overlay && !dialogueUp();
}

}  // namespace pd::render
