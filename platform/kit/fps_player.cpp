/*
 * Keeps the player's hit points and turns each accepted blow into a flash, a hint when the
 * attacker is known, and death once nothing is left. applyDamage sets the levels flash_ and hint_,
 * update wears them down frame by frame, and showFlash and showHint copy them to the images, which
 * may be missing. The dead_ flag is set in die and not cleared here, so from then on damage and
 * healing are refused and controls() answers with empty input.
 */
#include "platform/kit/fps_player.h"

#include <cmath>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/kit/fps_mouse_look.h"
#include "platform/kit/fps_movement.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/screen_fade.h"
#include "platform/kit/weapon_effects.h"
#include "platform/kit/weapon_list.h"
#include "platform/look/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace pd {

void FpsPlayer::describe(TypeBuilder<FpsPlayer>& t) {
    t.field("hitPoints", &FpsPlayer::hitPoints)
        .field("maxHitPoints", &FpsPlayer::maxHitPoints)
        .field("paused", &FpsPlayer::paused)
        .field("restarting", &FpsPlayer::restarting)
        .field("flashAlpha", &FpsPlayer::flashAlpha)
        .field("flashTime", &FpsPlayer::flashTime)
        .field("hintTime", &FpsPlayer::hintTime)
        .field("hintRadius", &FpsPlayer::hintRadius)
        .field("weaponEffects", &FpsPlayer::weaponEffects)
        .field("weaponList", &FpsPlayer::weaponList)
        .field("camera", &FpsPlayer::camera)
        .field("look", &FpsPlayer::look)
        .field("movement", &FpsPlayer::movement)
        .field("screenFade", &FpsPlayer::screenFade)
        .field("painFlash", &FpsPlayer::painFlash)
        .field("hitHint", &FpsPlayer::hitHint)
        .op("Heal", &FpsPlayer::heal)
        .op("ResetLookInput", &FpsPlayer::resetLookInput);
}
PD_COMPONENT(FpsPlayer)

void FpsPlayer::awake() {
    // Scaled here and not in findParts, which runs again from start and would multiply twice. Both
    // values grow together, so a factor of 2 turns 100 of 100 into 200 of 200.
    if (KitHooks::healthFactor) {
        const int factor = KitHooks::healthFactor();
        if (factor >= 1) {
            hitPoints *= static_cast<float>(factor);
            maxHitPoints *= static_cast<float>(factor);
        } else {
            Log::error("FpsPlayer: health factor " + std::to_string(factor) + " is below 1; hit points unchanged");
        }
    }
    findParts();
}

// Looks again for what awake did not find, such as parts added in between; references already set
// are kept.
void FpsPlayer::start() { findParts(); }

void FpsPlayer::findParts() {
    GameObject& body = gameObject();
    if (!movement) movement = body.getComponent<FpsMovement>();
    if (!look) look = body.getComponent<FpsMouseLook>();
    if (!camera) camera = body.getComponentInChildren<Camera>(true);
    if (!weaponList) weaponList = body.getComponentInChildren<WeaponList>(true);
    if (!weaponEffects) weaponEffects = body.getComponentInChildren<WeaponEffects>(true);
    if (!screenFade) screenFade = body.getComponentInChildren<ScreenFade>(true);
}

PlayerInputSource* FpsPlayer::inputSource() const { return gameObject().getComponent<PlayerInputSource>(); }

const PlayerInputFields& FpsPlayer::controls() const {
    // Static, because callers get a reference that must outlive the call.
    static const PlayerInputFields none{};
    if (paused || restarting || dead_ || !isActiveAndEnabled()) return none;
    const PlayerInputSource* source = inputSource();
    return source ? source->playerInput() : none;
}

Vector3 FpsPlayer::aimPoint() const {
    const FpsMovement* m = movement.get();
    const float h = m ? m->currentHeight() : 1.8f;
    // Standing at 1.8 this is 1.17 above the feet; crouched at 1.1 it is 0.715.
    return transform().position() + Vector3::up() * (h * 0.65f);
}

void FpsPlayer::resetLookInput() {
    // Both must be cleared: the source may still hold a look value, and the smoothing keeps its
    // own state.
    if (PlayerInputSource* source = inputSource()) source->setLook(0.0f, 0.0f);
    if (FpsMouseLook* l = look.get()) l->resetSmoothing();
}

void FpsPlayer::applyDamage(float amount, Transform* attacker, bool melee) {
    // Written as a negated comparison so that a NaN amount is refused along with zero and negative
    // ones.
    if (dead_ || restarting || !(amount > 0.0f)) return;
    hitPoints = Mathf::Max(0.0f, hitPoints - amount);
    // A blow at arm's length is felt harder than a round from afar.
    flashPeak_ = melee ? 1.0f : Mathf::Clamp01(flashAlpha);
    flash_ = flashPeak_;
    showFlash();
    if (attacker) {
        Vector3 to = attacker->position() - transform().position();
        // Both directions are flattened, so a height difference does not affect the angle.
        to.y = 0.0f;
        Vector3 ahead = transform().forward();
        ahead.y = 0.0f;
        // With the attacker straight above or below there is no side to point at, so the previous
        // hint is left as it is.
        if (to.sqrMagnitude() > 1e-6f && ahead.sqrMagnitude() > 1e-6f) {
            hintAngle_ = Vector3::SignedAngle(ahead, to, Vector3::up());
            hint_ = 1.0f;
            showHint();
        }
    }
    if (!(hitPoints > 0.0f)) die();
}

void FpsPlayer::heal(float amount) {
    if (dead_ || !(amount > 0.0f)) return;
    hitPoints = Mathf::Min(maxHitPoints, hitPoints + amount);
}

void FpsPlayer::die() {
    dead_ = true;
    if (KitHooks::playerDied) {
        KitHooks::playerDied();
    } else if (ScreenFade* fade = screenFade.get()) {
        fade->fade(Color::black(), 1.5f, false);
    }
}

void FpsPlayer::update() {
    const float dt = Time::deltaTime();
    if (flash_ > 0.0f) {
        // Dropping by a share of the peak makes every flash last flashTime, whatever its strength:
        // from 0.6 over 0.5 s, a 0.1 s frame takes off 0.12 and five frames end it. A time of zero
        // or less ends it at once and avoids the division.
        flash_ = flashTime > 0.0f ? Mathf::Max(0.0f, flash_ - flashPeak_ * dt / flashTime) : 0.0f;
        showFlash();
    }
    if (hint_ > 0.0f) {
        hint_ = hintTime > 0.0f ? Mathf::Max(0.0f, hint_ - dt / hintTime) : 0.0f;
        showHint();
    }
}

void FpsPlayer::showFlash() {
    if (Image* image = painFlash.get()) image->color.a = flash_;
}

void FpsPlayer::showHint() {
    Image* image = hitHint.get();
    if (!image) return;
    image->color.a = hint_;
    // On the ring around the screen centre, on the attacker's side, pointing out.
    const float radians = hintAngle_ * Mathf::Deg2Rad;
    // An attacker on the right, at 90 degrees, puts the arrow at (140, 0) with the default radius;
    // one straight ahead puts it at (0, 140).
    if (auto* rect = image->getComponent<RectTransform>())
        rect->anchoredPosition = Vector2(Mathf::Sin(radians), Mathf::Cos(radians)) * hintRadius;
    // Negated because a positive turn about z runs counter-clockwise, while hintAngle_ grows to
    // the right.
    image->transform().setLocalRotation(Quaternion::Euler(0.0f, 0.0f, -hintAngle_));
}

}  // namespace pd
