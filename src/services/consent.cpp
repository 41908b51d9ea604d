/*
 * Decides whether the consent panel is needed and passes the player's answer to the ad service.
 * start reads the stored value once: 2 hides the panel and goes straight to
 * InitEveryThingAfterConsent, other values leave the panel up for a button. A button stores the
 * answer, hides the panel and calls the same method, so both paths meet there. That method starts
 * the service or updates its flag and then registers the listener that asks for a rewarded video
 * once the service reports that it is initialised.
 */
#include "services/consent.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/core/game_object.h"
#include "platform/prefs/player_prefs.h"
#include "platform/services/ads_service.h"
#include "platform/services/device.h"
#include "platform/services/open_url.h"
#include "platform/services/web_text.h"
#include "services/ads_utility.h"

using pd::PlayerPrefs;

namespace {

void setActive(const pd::Ref<pd::GameObject>& object, bool active) {
    if (pd::GameObject* g = object.get()) g->setActive(active);
}

// An HTML page instead of the plain policy text, whatever the case of its tags.
bool looksLikeMarkup(std::string_view text) {
    static constexpr std::array<std::string_view, 4> marks = {"head", "div", "element", "script"};
    std::string lower(text);
    // Lowering a copy lets the lower-case marks match "<HEAD>" too. The lambda takes unsigned char
    // because tolower is undefined for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(marks.begin(), marks.end(),
                       [&](std::string_view m) { return lower.find(m) != std::string::npos; });
}

}  // namespace

void Consent::describe(pd::TypeBuilder<Consent>& t) {
    t.field("appPackage", &Consent::appPackage)
        .field("privacyLink", &Consent::privacyLink)
        .field("privacyTextLink", &Consent::privacyTextLink)
        .field("AcceptButton", &Consent::AcceptButton)
        .field("DeclineButton", &Consent::DeclineButton)
        .field("PrivacyPolicyButton", &Consent::PrivacyPolicyButton)
        .field("PolicyText", &Consent::PolicyText)
        .field("mText", &Consent::mText)
        .field("Heading", &Consent::Heading)
        .field("fetchPolicyText", &Consent::fetchPolicyText)
        .op("ConsentAccepted", &Consent::ConsentAccepted)
        .op("ConsentDeclined", &Consent::ConsentDeclined)
        .op("PrivacyPolicy", &Consent::PrivacyPolicy)
        .op("getTextFromWeb", &Consent::getTextFromWeb)
        .op("setContentValue", &Consent::setContentValue)
        .op("InitEveryThingAfterConsent", &Consent::InitEveryThingAfterConsent)
        .op("initializeThirdParties", &Consent::initializeThirdParties)
        .op("onMediationInitialized", &Consent::onMediationInitialized);
}
PD_COMPONENT(Consent)

void Consent::start() {
    if (pd::Text* h = Heading.get()) h->setText("Consent Required!");
    appPackage = pd::Device::applicationIdentifier();
    // 0 and 1 both lead to the panel below, so a player who declined is asked again at each start,
    // while 2 also takes the block that hides it.
    const int value = getConsentValue();
    // An unanswered question is asked again rather than left on screen without its buttons.
    if (firstRunOnly || value != accepted) {
        firstRunOnly = false;
        // Shown at once with the built-in text, so the buttons do not wait for the download.
        showPolicy();
        // Headless runs stay off the network, so the same script and seed
        // always give the same run.
        if (fetchPolicyText && !pd::isHeadless()) getTextFromWeb();
    }
    if (value == accepted) {
        gameObject().setActive(false);
        InitEveryThingAfterConsent(accepted);
    }
}

void Consent::showPolicy() {
    if (pd::Text* t = mText.get()) t->setText(PolicyText);
    setActive(AcceptButton, true);
    setActive(DeclineButton, true);
    setActive(PrivacyPolicyButton, true);
}

int Consent::getConsentValue() {
    const int value = PlayerPrefs::GetInt(key, 0);
    AdsUtility::log("Consent Value is " + std::to_string(value));
    return value;
}

void Consent::setContentValue(int status) {
    PlayerPrefs::SetInt(key, status);
    AdsUtility::log("Consent Set to Status.");
}

void Consent::ConsentAccepted() {
    setContentValue(accepted);
    gameObject().setActive(false);
    InitEveryThingAfterConsent(accepted);
    AdsUtility::log("Consent Accepted.");
}

void Consent::ConsentDeclined() {
    setContentValue(declined);
    gameObject().setActive(false);
    // A refusal still starts the ad service, only with consent false.
    InitEveryThingAfterConsent(declined);
    AdsUtility::log("Consent Declined.");
}

void Consent::PrivacyPolicy() { pd::openUrl(privacyLink); }

void Consent::InitEveryThingAfterConsent(int ConsentValue) {
    AdsUtility::log("InitEveryThingAfterConsent");
    // A value that is neither answer leaves the service alone, but the listener is still
    // registered afterwards.
    if (ConsentValue == accepted || ConsentValue == declined) {
        const bool consent = ConsentValue == accepted;
        pd::AdService& ads = pd::AdService::current();
        // The menu scene comes back after every mission: the service starts
        // once a run, and a later answer only changes its consent flag.
        if (ads.isStarted()) {
            ads.setUserConsent(consent);
        } else {
            ads.init(consent);
        }
        AdsUtility::log(consent ? "Status is True" : "Status is False");
    }
    initializeThirdParties();
    AdsUtility::log("Init with Value: " + std::to_string(ConsentValue));
}

void Consent::initializeThirdParties() {
    pd::AdService& ads = pd::AdService::current();
    // Repeated calls replace the listener, so one initialised event loads one video.
    if (listening_) ads.onInitialized.removeListener(initializedListener_);
    // The listener holds a Ref and not this, as the service can outlast the panel; once the
    // component is gone, get gives null and nothing runs.
    const pd::Ref<Consent> self(this);
    initializedListener_ = ads.onInitialized.addListener([self] {
        if (Consent* c = self.get()) c->onMediationInitialized();
    });
    listening_ = true;
}

void Consent::onMediationInitialized() { pd::AdService::current().loadRewardedVideo(rewardedPlacement); }

void Consent::onDestroy() {
    // listening_ guards the id, which means nothing until a listener has been added.
    if (listening_) pd::AdService::current().onInitialized.removeListener(initializedListener_);
    listening_ = false;
}

void Consent::onApplicationQuit() {
    // The flag is static and would otherwise stay false if another run began in the same process.
    firstRunOnly = true;
    AdsUtility::log("Consent Destroyed.");
}

void Consent::getTextFromWeb() { startCoroutine(GetTextFromWWW()); }

pd::Routine Consent::GetTextFromWWW() {
    pd::WebRequest request = pd::WebText::get(privacyTextLink);
    co_await request.wait();
    // A failed request or a page of markup leaves PolicyText as it was, and showPolicy then puts
    // that text back with all three buttons.
    if (!request.ok()) {
        AdsUtility::log("There was");
    } else if (!looksLikeMarkup(request.text())) {
        PolicyText = request.text();
    }
    showPolicy();
}
