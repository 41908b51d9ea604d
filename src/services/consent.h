#pragma once
// The privacy-consent panel shown over the menu at start-up. It asks the
// player to accept or decline tracking and personalised advertising, stores
// the answer, and only then starts the ad service with it. The panel can show
// a privacy-policy text fetched from the web and open the full policy page.

#include <string>

#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/ui/text.h"

class Consent : public pd::Component {
public:
    std::string appPackage;
    std::string privacyLink;
    std::string privacyTextLink;
    // True when the game starts and again when it quits: the first panel of a
    // run asks a player who has not answered.
    static inline bool firstRunOnly = true;
    pd::Ref<pd::GameObject> AcceptButton;
    pd::Ref<pd::GameObject> DeclineButton;
    pd::Ref<pd::GameObject> PrivacyPolicyButton;
    std::string PolicyText =
        "To make this game more fun to you we track how to play it. For example we track when you complete or Fail a "
        "specific level /tWe also want to show you some personalized Advertisements but we need yout consent for it. "
        "Please make a choice.";
    pd::Ref<pd::Text> mText;
    pd::Ref<pd::Text> Heading;
    // Fetch the policy text from privacyTextLink whenever the panel asks
    // (windowed runs; headless ones keep the built-in text).
    bool fetchPolicyText = false;

    static constexpr std::string_view key = "ConsentValue";
    static constexpr int declined = 1;
    static constexpr int accepted = 2;
    static constexpr int rewardedPlacement = 4;

    void ConsentAccepted();
    void ConsentDeclined();
    void PrivacyPolicy();
    void getTextFromWeb();
    // The stored answer: 0 not asked, 1 declined, 2 accepted.
    int getConsentValue();
    void setContentValue(int status);
    void InitEveryThingAfterConsent(int ConsentValue);
    void initializeThirdParties();
    void onMediationInitialized();

    void start() override;
    void onDestroy() override;
    void onApplicationQuit() override;

    static void describe(pd::TypeBuilder<Consent>& t);

private:
    pd::Routine GetTextFromWWW();
    void showPolicy();
    pd::ListenerId initializedListener_ = 0;
    bool listening_ = false;
};
