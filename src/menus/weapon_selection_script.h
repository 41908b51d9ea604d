#pragma once
// The weapon shop of the menu: the player browses the six weapons, buys
// locked ones with cash, picks a skin for each, can watch a rewarded video
// for cash, and selects the weapon that the next mission starts with. Level
// selection opens it for every level but the first.
//
// Weapons are numbered by screen index i from 0; the stored settings name a
// weapon by its number i + 2 (its slot in the player's weapon list).

#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/look/shared_material.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "services/ads_utility.h"

class Menus_Script_Handler;

class WeaponSelectionScript : public pd::Component, public RewardedVideoListenrer {
public:
    pd::Ref<pd::Text> TotalCashText;
    pd::Ref<pd::Text> PriceText;
    // The 3D model of each weapon; their parent is the weapon display root.
    std::vector<pd::Ref<pd::GameObject>> _weapons;
    std::vector<pd::Ref<pd::GameObject>> _weaponNames;
    std::vector<float> Accuracy;
    std::vector<float> Reload;
    std::vector<float> Stability;
    std::vector<float> Damage;
    // Bars in the order accuracy, damage, reload, stability.
    std::vector<pd::Ref<pd::Image>> StatsImages;
    // Per weapon the row of skin buttons; child s is skin s, whose child 0 is its lock overlay.
    std::vector<pd::Ref<pd::GameObject>> _skinsParents;
    std::vector<pd::SharedMaterialRef> _gunsMaterial;
    std::vector<int> _prices{0, 2200, 3100, 5000, 6200, 7400};
    pd::Ref<pd::GameObject> _loadingObject;
    pd::Ref<pd::GameObject> _lockedImage;
    pd::Ref<pd::GameObject> _buyImage;
    pd::Ref<pd::GameObject> _selectImage;
    pd::Ref<pd::GameObject> _dialogue;
    pd::Ref<pd::GameObject> _notEnoughCoins;
    pd::Ref<pd::GameObject> _storeDialogue;
    int _currentWeapon = 0;
    int maxWeapons = 6;
    int currentTexture = 0;
    std::vector<pd::TextureLook> _pistolTextures;
    std::vector<pd::TextureLook> _rifleTextures;
    std::vector<pd::TextureLook> _thompsonTextures;
    std::vector<pd::TextureLook> _SMG42Textures;
    std::vector<pd::TextureLook> _MG42Textures;
    std::vector<pd::TextureLook> _SniperTextures;
    pd::Ref<Menus_Script_Handler> menuScript;
    int StatNumber = 0;
    // A badge shown while the weapon shown is the one the next mission starts with.
    pd::Ref<pd::GameObject> equippedBadge;
    // Raised after a completed video has paid its cash; the scene binds it to
    // VideoShown, so a video watched for a skin also unlocks that skin.
    pd::Event onVideoRewarded;

    static constexpr int firstWeaponNumber = 2;
    static constexpr int skinsPerWeapon = 3;
    static constexpr int videoReward = 200;

    void RightButtonPressed();
    void LeftButtonPressed();
    void BuyWeapon();
    void SelectButtonPressed();
    void TextureChange(int temp);
    void WatchVideoForSkin(int temp);
    void WatchVideoForCoins();
    void VideoShown();
    void onStoreClick(int temp);
    // Every completed video started here pays the same cash.
    void RewardedVideoComplete() override;
    void ChangeCurrentWeapon();
    void GunStats();
    void SetPrices();
    void SetTextures();
    void UnlockingSkin(int temp);

    void onEnable() override;
    void onDisable() override;

    static void describe(pd::TypeBuilder<WeaponSelectionScript>& t);

private:
    void clickSound() const;
    void refresh();
    int weaponNumber() const { return _currentWeapon + firstWeaponNumber; }
    // The skin set of screen index i; nullptr past the six.
    const std::vector<pd::TextureLook>* textureSet(int i) const;
    pd::GameObject* displayRoot() const;
    void showCash(int amount);
};
