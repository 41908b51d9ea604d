#pragma once
// The character-skin screen of the menu: skins shown on a 3D preview through
// one shared character material. Skin 0 is free; every other skin is
// unlocked for good by one rewarded video. The chosen skin lasts as long as
// the game runs (it lives in the material); choosing goes on to level selection.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/look/shared_material.h"
#include "services/ads_utility.h"

class CharacterSelectionScript : public pd::Component, public RewardedVideoListenrer {
public:
    pd::Ref<pd::GameObject> selectButton;
    pd::Ref<pd::GameObject> watchvideoButton;
    pd::Ref<pd::GameObject> lockedImage;
    pd::Ref<pd::GameObject> characterSelection;
    // The skins, index = skin number.
    std::vector<pd::TextureLook> characterTexture;
    pd::SharedMaterialRef SelectionMat;

    void ChangeTexture(int textureno);
    void watchVideoButtonClicked();
    // Unlocks the skin shown when the video ends.
    void RewardedVideoComplete() override;
    void GetCharcter();
    void CheckUNlockedCharacter();
    void SelectButtonClicked();
    void backButtonPressed();

    void onEnable() override;

    static void describe(pd::TypeBuilder<CharacterSelectionScript>& t);

private:
    void clickSound() const;
    void showSkin(int textureno);
};
