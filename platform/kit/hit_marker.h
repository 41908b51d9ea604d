#pragma once
// Hit feedback at the cross-hair: when one of the player's shots or stabs
// strikes an enemy, `hitImage` shows for a moment; when it brings one down,
// `killImage` shows instead, for longer. Both fade out as they go. They
// follow the counts of the player's WeaponList, so a shotgun blast that lands
// five pellets is one hit, and a shot into a body already down is none.
//
// The player is the FpsPlayer on an active object, found again whenever the
// one it had leaves play. Fades run in real time, so a marker never stays up
// while the game is held still.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class FpsPlayer;
class Image;

class HitMarker : public Component {
public:
    Ref<Image> hitImage;
    Ref<Image> killImage;
    // Seconds each stays up.
    float hitTime = 0.25f;
    float killTime = 0.6f;

    bool showingHit() const;
    bool showingKill() const;

    void start() override;
    void lateUpdate() override;

    static void describe(TypeBuilder<HitMarker>& t);

private:
    FpsPlayer* findPlayer();
    static void show(const Ref<Image>& image, float left, float total, float alpha);

    Ref<FpsPlayer> player_;
    int seenHits_ = 0;
    int seenKills_ = 0;
    float hitLeft_ = 0.0f;
    float killLeft_ = 0.0f;
    // Each image's alpha as the scene gives it; the fade scales it.
    float hitAlpha_ = 1.0f;
    float killAlpha_ = 1.0f;
};

}  // namespace pd
