#pragma once
// The one gateway through which the game asks for ads and for the phone's
// native dialogues: interstitials with a fixed rotation, the standard banner,
// the large banner beside the mission-end dialogue, rewarded videos whose
// completion goes back to the screen that asked, the store page and the
// feedback mail. All state is static and lives for the whole process.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/services/banner_service.h"

// Every screen that offers a rewarded video grants its own reward here.
class RewardedVideoListenrer {
public:
    virtual void RewardedVideoComplete() = 0;

protected:
    ~RewardedVideoListenrer() = default;
};

enum class BigBannerPosition { Left = 0, Right = 1 };

class AdsUtility {
public:
    AdsUtility() = delete;

    static constexpr int exitPlacement = 0;
    static constexpr int rewardedPlacement = 4;
    static constexpr int bannerPlacement = 0;
    static constexpr std::string_view consentKey = "ConsentValue";
    static constexpr std::string_view noVideoToast = "No Video is Availble, Please Try Later.";

    static void showAd(int index);
    static void showExitAd();
    static void showBanner();
    static void hideBanner();
    static void showBigBanner(BigBannerPosition bigBannerPosition);
    static void ShowLargeBanner(int width, int height, int posX, int posY);
    static void hideBigBanner();
    static void HandleOnBigBannerAdFailedToLoad(const std::string& message);
    // `callingScript` receives the completion when it implements RewardedVideoListenrer.
    static void showRewardedVideo(pd::Component* callingScript);
    static void internalRewardedComplete();
    static void openRateApp();
    static void sendFeedbackEmail(const std::string& supportEmail);
    static std::string MyEscapeURL(std::string_view url);
    static void setTime1ForAds();
    static bool isDealayCompleteForAds();
    static void log(std::string_view msg);

    // The native utility class's fully qualified name, from the ad settings.
    static const std::string& fullClassName();

    // A large banner is held (in the current world's banner service).
    static bool BigbannerView();
    static inline pd::AdRequest bigBannerView_request;
    static inline int CPCheck = 0;
    static inline pd::Ref<pd::Component> RewardedcallbackObj;
    static inline std::chrono::system_clock::time_point Time1ForAds{};
};

// Shows the standard banner while its object is active.
class Bannercall : public pd::Component {
public:
    void onEnable() override;
    void onDisable() override;

    static void describe(pd::TypeBuilder<Bannercall>& t);
};
