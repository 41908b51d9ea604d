#pragma once
// The player body: its hit points, the damage it takes (a red flash and a
// hint pointing at whoever hurt it), its death, and the pause switches.
// Movement, look and weapons read their input through controls(), so one
// flag (paused, restarting, dead, or this component switched off) stops
// them all. The tactical pack's soldiers hurt it as a PlayerDamageReceiver.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/kit/player_input.h"
#include "platform/tactical/player_damage_receiver.h"

namespace pd {

class Camera;
class FpsMouseLook;
class FpsMovement;
class Image;
class ScreenFade;
class WeaponEffects;
class WeaponList;

class FpsPlayer : public Component, public PlayerDamageReceiver {
public:
    float hitPoints = 100.0f;
    float maxHitPoints = 100.0f;
    // The pause sets it: no input, no movement.
    bool paused = false;
    // Set while the level restarts: no input, and no more damage.
    bool restarting = false;

    // The red flash: its strongest alpha and how long it takes to fade.
    float flashAlpha = 0.6f;
    float flashTime = 0.5f;
    // The hint arrow: how long it shows, and how far from the screen centre
    // (canvas units) it sits on the side the attacker is on.
    float hintTime = 1.0f;
    float hintRadius = 140.0f;

    // The rig's parts. Left empty, they are looked up on the body and below
    // it when the player wakes and starts.
    Ref<WeaponEffects> weaponEffects;
    Ref<WeaponList> weaponList;
    Ref<Camera> camera;
    Ref<FpsMouseLook> look;
    Ref<FpsMovement> movement;
    Ref<ScreenFade> screenFade;
    // Full-screen red image for the flash, and the arrow towards the attacker
    // (it points up at no rotation).
    Ref<Image> painFlash;
    Ref<Image> hitHint;

    // Lowers the hit points (never below 0), flashes the screen and points
    // the hint at the attacker. At 0 the player dies: KitHooks::playerDied
    // once (without a hook, the screen fades to black). Nothing while dead
    // or restarting.
    void applyDamage(float amount, Transform* attacker, bool melee) override;
    // Up to the maximum; nothing while dead.
    void heal(float amount);
    bool isDead() const { return dead_; }
    // After a pause: the look input and the look's smoothing start from rest.
    void resetLookInput();

    // This frame's input: all zero while paused, restarting, dead or switched
    // off, or when the body has no PlayerInputSource.
    const PlayerInputFields& controls() const;
    // The game's input mapping component on the body; nullptr when there is none.
    PlayerInputSource* inputSource() const;
    // Where enemies aim: the middle of the body, lower while crouching.
    Vector3 aimPoint() const;

    // What the flash and the hint show now (alpha 0..1), and the hint's turn
    // in degrees: 0 ahead, 90 to the right.
    float flashLevel() const { return flash_; }
    float hintLevel() const { return hint_; }
    float hintAngle() const { return hintAngle_; }

    void awake() override;
    void start() override;
    void update() override;

    static void describe(TypeBuilder<FpsPlayer>& t);

private:
    void findParts();
    void showFlash();
    void showHint();
    void die();

    float flash_ = 0.0f;
    float flashPeak_ = 0.0f;
    float hint_ = 0.0f;
    float hintAngle_ = 0.0f;
    bool dead_ = false;
};

}  // namespace pd
