/*
 * Turns the game's ad and link requests into calls on the platform's services and settles what
 * each call needs first. Interstitials go through a shared counter that swaps the placement on
 * each third call. The large banner and the rewarded video also hold listeners: their ids live in
 * a per-world record, and an old listener is removed before a new one is added, so one event is
 * handled once. A rewarded completion comes back through internalRewardedComplete to the component
 * remembered at request time. The rating and mail links are opened only after their identifier or
 * address passes a check.
 */
#include "services/ads_utility.h"

#include <cmath>
#include <limits>
#include <optional>

#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/player_prefs.h"
#include "platform/services/ads_service.h"
#include "platform/services/ads_service_hook.h"
#include "platform/services/ads_settings.h"
#include "platform/services/device.h"
#include "platform/ui/screen.h"
#include "platform/services/native_bridge.h"
#include "platform/services/open_url.h"

namespace {

// The gateway's subscriptions belong to the services of one World; kept with
// that World so a listener id is never removed from another World's service.
struct Subscriptions {
    pd::ListenerId rewardedCompleted = 0;
    pd::ListenerId bigBannerFailed = 0;
    bool bigBanner = false;

    static constexpr pd::FrameHook pollAt = pd::FrameHook::LateFrame;
    void poll() {}
};

Subscriptions& subscriptions() { return pd::service_detail::perWorld<Subscriptions>(pd::World::current()); }

// Android's baseline density: one density-independent pixel is one pixel at 160 dpi.
constexpr double kBaselineDpi = 160.0;

// Converting a double outside int's range is undefined behaviour, so such values, infinities and
// NaN give no result. Others lose their fraction: 245.45 becomes 245.
std::optional<int> truncated(double value) {
    if (!std::isfinite(value) || value < static_cast<double>(std::numeric_limits<int>::min()) ||
        value > static_cast<double>(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(value);
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

// An address whose characters cannot change the meaning of the mailto address
// they are put into: one '@', no separators, spaces or control characters.
bool isPlainEmail(std::string_view email) {
    const auto at = email.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == email.size() ||
        email.find('@', at + 1) != std::string_view::npos)
        return false;
    for (unsigned char c : email)
        if (!(isUnreserved(c) || c == '@' || c == '+')) return false;
    return true;
}

// The identifier is appended to the store link as it is, so characters such as '&', '/' and '#'
// must not get through.
bool isPackageIdentifier(std::string_view id) {
    if (id.empty()) return false;
    for (unsigned char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
            return false;
    return true;
}

}  // namespace

void AdsUtility::log(std::string_view msg) { pd::Log::info("TarvelUtilities : " + std::string(msg)); }

const std::string& AdsUtility::fullClassName() { return pd::AdSettings::current().nativeUtilityClass; }

void AdsUtility::showAd(int index) {
    if (index < 0) {
        pd::Log::error("TarvelUtilities : showAd: placement " + std::to_string(index) + " is not a placement");
        return;
    }
    // Two calls show the placement asked for; the third shows exitPlacement instead and sets the
    // count back to 0. A refused index does not count, while showExitAd does, as it comes through
    // here.
    CPCheck += 1;
    if (CPCheck != 3) {
        pd::AdService::current().showInterstitial(index);
        log("Showing Normal Ad from Mediation.");
        return;
    }
    pd::AdService::current().showInterstitial(exitPlacement);
    log("Showing CP");
    CPCheck = 0;
}

void AdsUtility::showExitAd() {
    pd::NativeBridge::callStatic(fullClassName(), "showExitDialog");
    showAd(exitPlacement);
}

void AdsUtility::showBanner() {
    pd::AdService::current().showBanner();
    log("Call sent for Banner...");
}

void AdsUtility::hideBanner() {
    pd::Log::info("Hiding Banner in Utils.");
    pd::AdService::current().hideBanner();
}

void AdsUtility::showBigBanner(BigBannerPosition bigBannerPosition) {
    const double scale = static_cast<double>(pd::Screen::dpi()) / kBaselineDpi;
    const std::optional<int> widthDp = truncated(pd::Screen::width() / scale);
    const std::optional<int> heightDp = truncated(pd::Screen::height() / scale);
    // A density of 0 makes the divisions infinite or NaN, which truncated turns into no value, so
    // the test can follow them. It must come before the values are read below.
    if (!(scale > 0.0) || !widthDp || !heightDp) {
        pd::Log::error("TarvelUtilities : showBigBanner: the screen's size or density is not usable");
        return;
    }
    // For 1920 x 1080 pixels at 320 dpi the scale is 2 and the screen 960 x 540: the banner is 320
    // x 245, posX is 48 on the left or 960 - 48 - 320 = 592 on the right, and posY is 270 - 122 +
    // 15 = 163.
    const int bannerWidth = static_cast<int>(*widthDp / 3.0);
    const int bannerHeight = static_cast<int>(*heightDp / 2.2);
    int posX = 0;
    int posY = 0;
    if (bigBannerPosition == BigBannerPosition::Left || bigBannerPosition == BigBannerPosition::Right) {
        posX = bigBannerPosition == BigBannerPosition::Left ? *widthDp / 20 : *widthDp - *widthDp / 20 - bannerWidth;
        posY = *heightDp / 2 - bannerHeight / 2 + 15;
    }
    ShowLargeBanner(bannerWidth, bannerHeight, posX, posY);
    log("Call Sent to Show BigBanner with :" + std::to_string(*widthDp) + " Height Is: " + std::to_string(*heightDp) +
        "  " + std::to_string(bannerWidth) + "X" + std::to_string(bannerHeight) + ":::" + std::to_string(posX) +
        "::" + std::to_string(posY));
}

void AdsUtility::ShowLargeBanner(int width, int height, int posX, int posY) {
    pd::BannerService& banners = pd::BannerService::current();
    Subscriptions& subs = subscriptions();
    // A banner still held is dropped first, together with its listener, so this code holds at most
    // one large banner and one failure listener per world.
    if (subs.bigBanner) {
        banners.onAdFailedToLoad.removeListener(subs.bigBannerFailed);
        banners.destroy();
    }
    banners.createBanner(pd::Vector2{static_cast<float>(width), static_cast<float>(height)},
                         pd::Vector2{static_cast<float>(posX), static_cast<float>(posY)});
    subs.bigBanner = true;
    subs.bigBannerFailed = banners.onAdFailedToLoad.addListener(
        [](std::string message) { HandleOnBigBannerAdFailedToLoad(message); });
    pd::AdRequest request;
    // 1 is the value Consent stores for declined, so only a refusal asks for non-personalised ads;
    // an unanswered 0 or accepted 2 adds nothing. The request starts empty each time, so an
    // earlier refusal does not linger.
    if (pd::PlayerPrefs::GetInt(consentKey, 0) == 1) request.extras["npa"] = "1";
    bigBannerView_request = request;
    banners.loadAd(bigBannerView_request);
}

bool AdsUtility::BigbannerView() { return subscriptions().bigBanner; }

void AdsUtility::hideBigBanner() {
    Subscriptions& subs = subscriptions();
    if (!subs.bigBanner) return;
    pd::BannerService& banners = pd::BannerService::current();
    banners.onAdFailedToLoad.removeListener(subs.bigBannerFailed);
    banners.hide();
    banners.destroy();
    subs.bigBanner = false;
}

void AdsUtility::HandleOnBigBannerAdFailedToLoad(const std::string& message) {
    pd::Log::info("HandleBannerFailedToReceiveAd event received with message: " + message);
}

void AdsUtility::showRewardedVideo(pd::Component* callingScript) {
    log("Rewarded Button Clicked... showRewardedVideo");
    pd::AdService& ads = pd::AdService::current();
    if (!ads.isRewardedVideoAvailable(rewardedPlacement)) {
        // House ads load the next video by themselves once initialised; there is no load call to make.
        log("Rewarded Button Clicked... NotRewardedVideoAvailable 4");
        pd::NativeBridge::callStatic(fullClassName(), "showToast", noVideoToast);
        return;
    }
    // A caller that cannot be rewarded clears the listener, so no earlier screen is rewarded in its place.
    RewardedcallbackObj = dynamic_cast<RewardedVideoListenrer*>(callingScript) ? callingScript : nullptr;
    Subscriptions& subs = subscriptions();
    // The old id must be used before it is overwritten, or two listeners would answer one
    // completion and the reward would be granted twice.
    ads.onRewardedVideoCompleted.removeListener(subs.rewardedCompleted);
    subs.rewardedCompleted = ads.onRewardedVideoCompleted.addListener([](int placement) {
        if (placement == rewardedPlacement) internalRewardedComplete();
    });
    ads.showRewardedVideo(rewardedPlacement);
}

void AdsUtility::internalRewardedComplete() {
    log("Rewarded Video Complete User Shall be rewarded");
    // Cast again at completion: the reference may have emptied while the video played, and a null
    // pointer casts to null, so both cases end in the log line.
    auto* listener = dynamic_cast<RewardedVideoListenrer*>(RewardedcallbackObj.get());
    if (!listener) {
        log("Call Back Object is Null, Cant Reward Users. Needs a Fix in Code.");
        return;
    }
    listener->RewardedVideoComplete();
}

void AdsUtility::openRateApp() {
    const std::string& id = pd::Device::applicationIdentifier();
    if (!isPackageIdentifier(id)) {
        pd::Log::error("TarvelUtilities : openRateApp: the application identifier is not a package name");
        return;
    }
    pd::openUrl(pd::AdSettings::current().storePagePrefix + id);
}

void AdsUtility::sendFeedbackEmail(const std::string& supportEmail) {
    if (!isPlainEmail(supportEmail)) {
        // The refused address is escaped, so control characters in it cannot break up the log
        // line.
        pd::Log::error("TarvelUtilities : sendFeedbackEmail: \"" + MyEscapeURL(supportEmail) +
                       "\" is not a plain e-mail address");
        return;
    }
    // The product name may hold '&', '#' or spaces, which would end or split the subject field if
    // left raw.
    const std::string subject = MyEscapeURL("Issues With: " + pd::Device::productName() +
                                            " Platform: " + std::string(pd::Device::runtimePlatform()));
    const std::string body = MyEscapeURL("Please Type Your Feedback Below");
    pd::openUrl("mailto:" + supportEmail + "?subject=" + subject + "&body=" + body);
}

std::string AdsUtility::MyEscapeURL(std::string_view url) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : url) {
        // A plain char may be signed; without the cast a byte above 127 would be negative and
        // index outside hex.
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += "%20";
        } else if (isUnreserved(c)) {
            out += ch;
        } else {
            // The high and low four bits each pick a digit: ':' is 0x3A and becomes "%3A", and a
            // two-byte UTF-8 letter becomes two such groups.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

void AdsUtility::setTime1ForAds() { Time1ForAds = std::chrono::system_clock::now(); }

bool AdsUtility::isDealayCompleteForAds() { return true; }

void Bannercall::onEnable() { AdsUtility::showBanner(); }

void Bannercall::onDisable() { AdsUtility::hideBanner(); }

void Bannercall::describe(pd::TypeBuilder<Bannercall>& /*t*/) {}
PD_COMPONENT(Bannercall)
