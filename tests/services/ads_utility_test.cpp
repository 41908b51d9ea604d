// The ads gateway: the interstitial rotation, rewarded completions routed to
// the screen that asked, the large banner's geometry and consent extra, and
// the addresses it opens.

#include "services/ads_utility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/player_prefs.h"
#include "platform/services/ads_service.h"
#include "platform/services/banner_service.h"
#include "platform/services/open_url.h"
#include "platform/ui/screen.h"

namespace {

using pd::PlayerPrefs;
// One frame at the rate of 60 a second that run() also counts by, so the two must change together.
constexpr double kFrame = 1.0 / 60.0;

// Stands in for a screen that can be rewarded, and counts how often it was.
class Screenish : public pd::Component, public RewardedVideoListenrer {
public:
    int rewards = 0;
    void RewardedVideoComplete() override { ++rewards; }
};

// A component without the listener interface, for the case where the caller cannot take a reward.
class NotAListener : public pd::Component {};

class AdsUtilityTest : public ::testing::Test {
protected:
    // The rotation count, the listener and the preferences are static and outlive a test, so each
    // test starts by clearing them. Without this a leftover count would shift which request is the
    // third.
    AdsUtilityTest() {
        AdsUtility::CPCheck = 0;
        AdsUtility::RewardedcallbackObj = nullptr;
        PlayerPrefs::DeleteAll();
        pd::setHeadless(true);
    }
    ~AdsUtilityTest() override {
        PlayerPrefs::DeleteAll();
        pd::Screen::setSize(pd::Screen::defaultWidth, pd::Screen::defaultHeight);
        pd::Screen::setDpi(pd::Screen::defaultDpi);
    }
    // Rounds to whole frames instead of cutting off, so run(kFrame) is exactly one frame and 0.2
    // seconds is 12, even when the product falls a hair short of a whole number.
    void run(double seconds) {
        const long n = std::lround(seconds * 60.0);
        for (long i = 0; i < n; ++i) world.frame(kFrame);
    }
    // Starts the service and waits out both its delays, with a tenth of a second to spare. Tests
    // that leave this out see the service refuse requests, and some depend on that.
    void initialise() {
        pd::AdService::current().init(true);
        run(pd::AdService::initDelay + pd::AdService::loadDelay + 0.1);
        ASSERT_TRUE(pd::AdService::current().isInitialized());
    }
    // The placements the service was asked for, in order, from its request lines.
    std::vector<int> interstitialsAsked() const {
        std::vector<int> out;
        // Matches the line logged for a refused request, so this list fills only while the service
        // has not been started. The number follows the mark directly and stoi stops at the
        // bracket: "showInterstitial(5): not initialised" yields 5.
        const std::string mark = "ads: ignored showInterstitial(";
        for (const pd::LogLine& l : log.lines())
            if (l.text.rfind(mark, 0) == 0) out.push_back(std::stoi(l.text.substr(mark.size())));
        return out;
    }
    template <class T>
    T* make(const char* name) {
        // The object is active from the start, so a component that acts on being enabled has
        // already done so when this returns.
        return pd::GameObject::create(name)->addComponent<T>();
    }

    pd::World world;
    pd::LogCapture log;
};

TEST_F(AdsUtilityTest, InterstitialRotationSendsEveryThirdRequestToPlacementZero) {
    struct Case {
        std::vector<int> asked;
        std::vector<int> requested;
    };
    // In the third case the third request, a 2, and the sixth, a 3, both become 0, while the
    // others keep their placement. The last case asks for 0 throughout, so there only the log
    // count below tells a rotated request from a plain one.
    const std::vector<Case> cases = {
        {{5, 5, 5}, {5, 5, 0}},
        {{5, 5, 5, 5}, {5, 5, 0, 5}},
        {{2, 3, 2, 3, 2, 3}, {2, 3, 0, 3, 2, 0}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Four requests end partway through a round of three, so without this the next case would
        // start in the middle of one.
        AdsUtility::CPCheck = 0;
        log.clear();
        for (int index : c.asked) AdsUtility::showAd(index);
        EXPECT_EQ(interstitialsAsked(), c.requested);
        // Whole division gives the number of full rounds: four requests make one.
        EXPECT_EQ(log.count("TarvelUtilities : Showing CP"), static_cast<int>(c.asked.size() / 3));
    }
}

TEST_F(AdsUtilityTest, RequestsBeforeTheServiceStartsAreLeftToIt) {
    // The request is still passed on; it is the service that turns it down, and the gateway logs
    // its own line all the same.
    AdsUtility::showAd(5);
    EXPECT_TRUE(log.contains("ads: ignored showInterstitial(5): not initialised"));
    EXPECT_TRUE(log.contains("TarvelUtilities : Showing Normal Ad from Mediation."));
}

TEST_F(AdsUtilityTest, ExitRequestShowsTheDialogueAndCountsTowardTheRotation) {
    AdsUtility::showAd(5);
    AdsUtility::showAd(5);
    // The third request of the round, so it goes to placement 0 and the count returns to 0.
    AdsUtility::showExitAd();
    EXPECT_TRUE(log.contains("native bridge: exit dialog shown"));
    EXPECT_EQ(interstitialsAsked(), (std::vector<int>{5, 5, 0}));
    EXPECT_EQ(AdsUtility::CPCheck, 0);
}

TEST_F(AdsUtilityTest, NegativePlacementIsAnErrorAndNoRequest) {
    AdsUtility::showAd(-1);
    EXPECT_TRUE(interstitialsAsked().empty());
    // A refused placement must not use up a turn in the rotation.
    EXPECT_EQ(AdsUtility::CPCheck, 0);
}

TEST_F(AdsUtilityTest, RewardedCompletionReachesTheScreenThatAsked) {
    initialise();
    Screenish* first = make<Screenish>("Store");
    Screenish* asking = make<Screenish>("WeaponScreen");
    AdsUtility::showRewardedVideo(first);
    pd::AdService::current().onRewardedVideoClosed.invoke(0);  // another placement's close changes nothing
    run(pd::AdService::rewardedDuration + 0.2);
    ASSERT_EQ(first->rewards, 1);
    // The next video has to load after the first was shown, so the second request waits for it.
    run(pd::AdService::loadDelay + 0.1);
    AdsUtility::showRewardedVideo(asking);
    run(pd::AdService::rewardedDuration + 0.2);
    EXPECT_EQ(asking->rewards, 1);
    EXPECT_EQ(first->rewards, 1) << "the completion is subscribed once and goes to the newest caller only";
    // Two videos, two lines. A second subscription made by the second request would log a third
    // line and reward the asking screen twice.
    EXPECT_EQ(log.count("TarvelUtilities : Rewarded Video Complete User Shall be rewarded"), 2);
}

TEST_F(AdsUtilityTest, CallerThatIsNoListenerClearsTheListener) {
    initialise();
    Screenish* earlier = make<Screenish>("Store");
    // Set by hand so that there is an old listener to lose. If the failed request left it in
    // place, this screen would be rewarded for a video it did not ask for.
    AdsUtility::RewardedcallbackObj = earlier;
    AdsUtility::showRewardedVideo(make<NotAListener>("Plain"));
    run(pd::AdService::rewardedDuration + 0.2);
    EXPECT_EQ(earlier->rewards, 0);
    EXPECT_TRUE(log.contains("TarvelUtilities : Call Back Object is Null, Cant Reward Users. Needs a Fix in Code."));
}

TEST_F(AdsUtilityTest, NoVideoAvailableToastsAndGrantsNothing) {
    Screenish* screen = make<Screenish>("Store");
    // The service was never started, so no video is ready. The listener must end up empty, and
    // running past a video's length shows that no reward arrives late either.
    AdsUtility::showRewardedVideo(screen);
    EXPECT_TRUE(log.contains("TarvelUtilities : Rewarded Button Clicked... NotRewardedVideoAvailable 4"));
    EXPECT_TRUE(log.contains("native bridge: toast \"No Video is Availble, Please Try Later.\""));
    EXPECT_FALSE(AdsUtility::RewardedcallbackObj);
    run(pd::AdService::rewardedDuration + 0.2);
    EXPECT_EQ(screen->rewards, 0);
}

TEST_F(AdsUtilityTest, LargeBannerGeometryFollowsTheScreen) {
    struct Case {
        int w, h;
        float dpi;
        BigBannerPosition side;
        const char* line;
    };
    // Sizes are in units of 1/160 inch: at 480 dpi three pixels make one, so 1920x1080 becomes
    // 640x360, and at 160 dpi the size stays as it is. The width is a third of the screen, 640 / 3
    // = 213. The right side mirrors the left margin of 32: 640 - 213 - 32 = 395. The value 7 is
    // neither side and gives position 0, 0.
    const Case cases[] = {
        {1920, 1080, 480.0f, BigBannerPosition::Left,
         "TarvelUtilities : Call Sent to Show BigBanner with :640 Height Is: 360  213X163:::32::114"},
        {1920, 1080, 480.0f, BigBannerPosition::Right,
         "TarvelUtilities : Call Sent to Show BigBanner with :640 Height Is: 360  213X163:::395::114"},
        {1920, 1080, 480.0f, static_cast<BigBannerPosition>(7),
         "TarvelUtilities : Call Sent to Show BigBanner with :640 Height Is: 360  213X163:::0::0"},
        {1280, 720, 160.0f, BigBannerPosition::Left,
         "TarvelUtilities : Call Sent to Show BigBanner with :1280 Height Is: 720  426X327:::64::212"},
    };
    for (const Case& c : cases) {
        // Size and density must be set before the banner is shown, as the line is logged during
        // that call.
        pd::Screen::setSize(c.w, c.h);
        pd::Screen::setDpi(c.dpi);
        log.clear();
        AdsUtility::showBigBanner(c.side);
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
}

TEST_F(AdsUtilityTest, LargeBannerAsksForNonPersonalisedAdsOnlyWhenDeclined) {
    // The order matters: 2 comes after 1, which shows that the extra does not linger from the
    // request before.
    for (int consent : {0, 1, 2}) {
        PlayerPrefs::SetInt("ConsentValue", consent);
        AdsUtility::showBigBanner(BigBannerPosition::Left);
        // One frame passes before the request is read.
        run(kFrame);
        const auto& sent = pd::BannerService::current().lastRequest();
        ASSERT_TRUE(sent.has_value());
        if (consent == 1) {
            EXPECT_EQ(sent->extras, (std::map<std::string, std::string>{{"npa", "1"}}));
        } else {
            EXPECT_TRUE(sent->extras.empty()) << consent;
        }
    }
}

TEST_F(AdsUtilityTest, OneLargeBannerAtATimeAndItsFailureIsLoggedOnce) {
    // Must be set before the banners are requested. Two are asked for but the first is destroyed
    // by the second, so a single failure is reported after the frame.
    pd::BannerService::current().setFailLoads(true, "No fill");
    AdsUtility::showBigBanner(BigBannerPosition::Left);
    AdsUtility::showBigBanner(BigBannerPosition::Right);
    EXPECT_EQ(log.count("banner: destroyed"), 1);
    run(kFrame);
    EXPECT_EQ(log.count("HandleBannerFailedToReceiveAd event received with message: No fill"), 1);
    AdsUtility::hideBigBanner();
    EXPECT_FALSE(AdsUtility::BigbannerView());
    EXPECT_FALSE(pd::BannerService::current().hasBanner());
    // With the log emptied, hiding again must leave no trace: there is no banner left to destroy.
    log.clear();
    AdsUtility::hideBigBanner();
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AdsUtilityTest, EscapingForAddresses) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A space becomes %20 and not a plus, and a real plus is escaped as %2B. Text is escaped byte
    // by byte, so a letter of two UTF-8 bytes gives two escapes.
    const Case cases[] = {
        {"Please Type Your Feedback Below", "Please%20Type%20Your%20Feedback%20Below"},
        {"a+b", "a%2Bb"},
        {"Issues With: X", "Issues%20With%3A%20X"},
        {"?&=/#", "%3F%26%3D%2F%23"},
        {"\xC3\xA9", "%C3%A9"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AdsUtility::MyEscapeURL(c.in), c.out) << c.in;
}

TEST_F(AdsUtilityTest, FeedbackMailIsPrefilledAndOnlyToAPlainAddress) {
    AdsUtility::sendFeedbackEmail("help@paradrop.example");
    // Subject and body are escaped while the address is used as it stands, which is why its form
    // is checked first.
    EXPECT_TRUE(log.contains("open url: mailto:help@paradrop.example?subject=Issues%20With%3A%20Paradrop%20Platform%3A%20"
                             "LinuxPlayer&body=Please%20Type%20Your%20Feedback%20Below"));
    // The first carries a query of its own that would add a recipient; the others have no at sign,
    // a space, and nothing before the at sign.
    for (const char* bad : {"help@x.example?cc=all@x.example", "no-at-sign", "a b@x.example", "@x.example"}) {
        // Drops the line of the address opened before, which the search below would otherwise
        // find.
        log.clear();
        AdsUtility::sendFeedbackEmail(bad);
        bool opened = false;
        for (const pd::LogLine& l : log.lines()) opened = opened || l.text.rfind("open url:", 0) == 0;
        EXPECT_FALSE(opened) << bad;
    }
}

TEST_F(AdsUtilityTest, RateOpensTheStorePageOfThisApplication) {
    AdsUtility::openRateApp();
    EXPECT_TRUE(log.contains("open url: market://details?id=com.paradrop.game"));
}

TEST_F(AdsUtilityTest, BannercallShowsTheBannerWhileItsObjectIsActive) {
    initialise();
    // The banner is called for while the object is being made, and hidden as soon as it is
    // switched off; no frame runs in between.
    pd::GameObject* screen = &make<Bannercall>("LevelSelection")->gameObject();
    EXPECT_TRUE(log.contains("TarvelUtilities : Call sent for Banner..."));
    EXPECT_TRUE(pd::AdService::current().isBannerShowing());
    screen->setActive(false);
    EXPECT_TRUE(log.contains("Hiding Banner in Utils."));
    EXPECT_FALSE(pd::AdService::current().isBannerShowing());
}

}  // namespace
