#pragma once
// The character (robot) shop of the menu: four playable characters shown one
// at a time with four ability bars and a price. The first is free, the others
// are bought once with cash; a rewarded video pays 400 cash; the chosen one
// is stored for the missions. The main menu opens it through rsh.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "services/ads_utility.h"

class RobotSelectionHandler : public pd::Component, public RewardedVideoListenrer {
public:
    // The robot screen of the menu scene now loaded; empty elsewhere.
    static inline pd::Ref<RobotSelectionHandler> rsh;

    int currentRobot = 0;
    int totalCoins = 0;
    pd::Ref<pd::Image> stamina;
    pd::Ref<pd::Image> health;
    pd::Ref<pd::Image> energy;
    pd::Ref<pd::Image> power;
    pd::Ref<pd::Text> cost;
    std::vector<float> staminaDetails;
    std::vector<float> healthDetails;
    std::vector<float> energyDetails;
    std::vector<float> powerDetails;
    std::vector<int> costDetails;
    pd::Ref<pd::Text> totalCoinsText;
    pd::Ref<pd::GameObject> selectButton;
    pd::Ref<pd::GameObject> buyButton;
    pd::Ref<pd::GameObject> rightArrow;
    pd::Ref<pd::GameObject> leftArrow;
    pd::Ref<pd::GameObject> backButton;
    pd::Ref<pd::GameObject> yesButton;
    pd::Ref<pd::GameObject> noButton;
    pd::Ref<pd::GameObject> okButton;
    pd::Ref<pd::GameObject> watchVideoButton;
    // The characters themselves, index = character (3D bodies on the menu's stage).
    std::vector<pd::Ref<pd::GameObject>> robotSprites;
    pd::Ref<pd::GameObject> confirmationDialogue;
    pd::Ref<pd::GameObject> purchaseSuccessfulDialogue;
    pd::Ref<pd::GameObject> notEnoughCoinsDialogue;
    pd::Ref<pd::GameObject> selectedImage;
    pd::Ref<pd::Text> ConfirmationText;
    pd::Ref<pd::Text> PurchaseText;
    int charnumber = 0;

    static constexpr int characterCount = 4;
    static constexpr int videoReward = 400;

    void ArrowClicked(bool isLeft);
    void BuyClicked();
    void YesClicked();
    void NoClicked();
    void OkButtonClicked(bool isNotEnoughCoinsDialogue);
    void SelectClicked();
    void BackClicked();
    void watchVideoToGetCoins();
    // Grants the video's cash.
    void RewardedVideoComplete() override;
    // Moves to the most expensive character the balance covers.
    void OntoSpecificCharacter();
    void SetTotalCoins();
    void ShowDetailsofGun(int index);
    void SwitchButtons(int index);
    void ManageArrowButtons();

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void describe(pd::TypeBuilder<RobotSelectionHandler>& t);

private:
    void clickSound() const;
    void hideAllPictures();
    void refresh();
    void setCanvasMode(bool overlay);
};
