#pragma once
// The store panel of the menu: double health and a pack of three grenades for
// cash, and two rewarded videos, one for 200 cash and one for a grenade. The
// missions read what it writes: the grenades carried into a mission and the
// player's health factor.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/ui/text.h"
#include "services/ads_utility.h"

class StoreHandlerScript : public pd::Component, public RewardedVideoListenrer {
public:
    // Rewards are granted at once, without a video.
    bool testing = false;
    int priceOfHealth = 0;
    int priceOfGernades = 0;
    pd::Ref<pd::GameObject> DoubleHealthBtn;
    pd::Ref<pd::Text> WarningText;
    pd::Ref<pd::GameObject> TextDialogue;
    pd::Ref<pd::Text> cashText;
    pd::Ref<pd::Text> gernadeText;
    // Which reward the pending video pays.
    bool forCash = false;
    bool forGernade = false;

    static constexpr int videoCash = 200;

    void DoubleHealth();
    void Buy3Gernades();
    void WatchVideoClickedForCash();
    void WatchVideoClickedForGernades();
    void RewardedVideoComplete() override;
    void WarningDialogue(int temp);
    void Disable();
    void Add200Cash();
    void Add1Gernades();

    void onEnable() override;

    static void describe(pd::TypeBuilder<StoreHandlerScript>& t);

private:
    void clickSound() const;
    void showCash(int amount);
    void showGrenades();
};
