/*
 * Steps a World at 60 frames a second to take AdService through start-up, loading, showing and
 * closing, and checks the events, log lines and scene objects that result. init() completes only
 * after initDelay and placements need loadDelay on top, so most tests go through initialise()
 * before they show anything. A full-screen ad lives under "AdOverlay" and the strip under
 * "AdBanner", where the tests look them up by path. Showing an ad uses it up, so the same
 * placement has to load again before its next show. Placement 4 is the rewarded one here; 1, 2 and
 * 3 are shown as interstitials.
 */
#include "platform/services/ads_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/services/ads_settings.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace pd {
namespace {

// The fixture settings have no house ads, which keeps the screens plain; tests about promotions
// load the data directory over them.
const std::filesystem::path kFixtures = std::filesystem::path(PD_TEST_DIR) / "platform/services/fixtures";
const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";
constexpr double kFrame = 1.0 / 60.0;

class AdServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AdSettings::load(kFixtures)); }
    void TearDown() override { AdSettings::load(kData); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    // Rounds to the nearest whole frame, so a product that lands just below a whole number does
    // not lose one: 4.9 s is 294 frames.
    void run(double seconds) { frames(static_cast<int>(std::lround(seconds * 60.0))); }
    AdService& ads() { return AdService::current(); }
    // Waits out both delays with six frames to spare, so placements are loaded on return. The
    // lines logged meanwhile stay in the capture, so tests that count lines clear it first. A
    // failed ASSERT in here ends only this helper, not the calling test.
    void initialise() {
        ads().init(true);
        run(AdService::initDelay + AdService::loadDelay + 0.1);
        ASSERT_TRUE(ads().isInitialized());
    }
    GameObject* find(const char* path) { return world.findByPath(path); }
    std::string textAt(const char* path) {
        GameObject* g = find(path);
        Text* t = g ? g->getComponent<Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    // Looked up afresh on each call, because the overlay goes away when an ad closes and a kept
    // pointer would outlive it.
    Button* closeButton() {
        GameObject* g = find("AdOverlay/Close");
        return g ? g->getComponent<Button>() : nullptr;
    }

    World world;
    LogCapture log;
};

TEST_F(AdServiceTest, InitReportsSuccessLaterNotInsideTheCall) {
    int raised = 0;
    ads().onInitialized.addListener([&] { ++raised; });
    ads().init(false);
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(ads().isInitialized());
    EXPECT_TRUE(log.contains("ads: init requested (consent: no)"));
    // The consent is stored by the call itself, before start-up has finished.
    EXPECT_FALSE(ads().userConsent());

    // Stops six frames short of the delay; the 0.2 s after it then crosses the moment of
    // completion.
    run(AdService::initDelay - 0.1);
    EXPECT_EQ(raised, 0);
    run(0.2);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(ads().isInitialized());
    EXPECT_TRUE(log.contains("ads: initialised"));

    log.clear();
    // A second init raises no second event and leaves just the one line, even after another second
    // of frames.
    ads().init(true);
    run(1.0);
    EXPECT_EQ(raised, 1);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "ads: ignored init: already initialised");
}

TEST_F(AdServiceTest, RequestsBeforeInitialisationAreIgnoredWithOneLineEach) {
    struct Case {
        std::function<void(AdService&)> request;
        const char* line;
    };
    const Case cases[] = {
        {[](AdService& a) { a.showInterstitial(3); }, "ads: ignored showInterstitial(3): not initialised"},
        {[](AdService& a) { a.showRewardedVideo(4); }, "ads: ignored showRewardedVideo(4): not initialised"},
        {[](AdService& a) { a.showBanner(); }, "ads: banner wanted; shown once initialised"},
        {[](AdService& a) { a.hideBanner(); }, "ads: banner not wanted"},
    };
    // Before init, and while init is still under way.
    for (bool starting : {false, true}) {
        // The first pass runs with no init at all. The second begins right after init and spends
        // only four frames, about 0.07 s, so start-up is still pending for all its rows.
        if (starting) ads().init(true);
        for (const Case& c : cases) {
            log.clear();
            c.request(ads());
            // The frame comes before the count, so a line logged late would be caught too.
            frames(1);
            ASSERT_EQ(log.lines().size(), 1u) << c.line;
            EXPECT_EQ(log.lines()[0].text, c.line);
        }
    }
    // The last row withdrew the banner that the row before it had asked for, so not even a
    // remembered wish is left.
    EXPECT_EQ(find("AdOverlay"), nullptr);
    EXPECT_EQ(find("AdBanner"), nullptr);
    EXPECT_FALSE(ads().isInterstitialReady(3));
    EXPECT_FALSE(ads().isRewardedVideoAvailable(4));
}

TEST_F(AdServiceTest, ABannerWantedWhileTheServiceStartsShowsOnceItIsReady) {
    // Asked for before init: the wish is remembered and carried out when start-up completes.
    ads().showBanner();
    ads().init(false);
    run(AdService::initDelay * 0.5);
    EXPECT_EQ(find("AdBanner"), nullptr);
    run(AdService::initDelay);
    EXPECT_NE(find("AdBanner"), nullptr);

    // Hidden again once shown: it goes.
    ads().hideBanner();
    // Hiding takes effect in the scene by the next frame, so the lookup comes after one.
    frames(1);
    EXPECT_EQ(find("AdBanner"), nullptr);
}

TEST_F(AdServiceTest, ALaterAnswerChangesTheConsentWithoutStartingAgain) {
    EXPECT_FALSE(ads().isStarted());
    ads().init(false);
    // isStarted turns true inside init, whereas isInitialized waits for the delay to pass.
    EXPECT_TRUE(ads().isStarted());
    log.clear();
    ads().setUserConsent(true);
    EXPECT_TRUE(ads().userConsent());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "ads: consent changed to yes");
    run(1.0);
    log.clear();
    ads().loadRewardedVideo(4);
    ads().loadRewardedVideo(3);
    // Each call leaves one line: the first for placement 4, the second refusing placement 3.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[1].text, "ads: ignored loadRewardedVideo(3): not a rewarded placement");
}

TEST_F(AdServiceTest, InterstitialCloseAppearsOnlyAfterTwoSecondsOfRealTime) {
    initialise();
    // At this scale game time all but stands still: 2 s of it would take 20 million real seconds.
    // The button can appear in this test only if the delay counts real time.
    Time::setTimeScale(1e-7f);
    std::vector<int> closed;
    ads().onInterstitialClosed.addListener([&](int p) { closed.push_back(p); });
    ASSERT_TRUE(ads().isInterstitialReady(3));

    log.clear();
    ads().showInterstitial(3);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "ads: interstitial 3 shown");
    ASSERT_NE(find("AdOverlay"), nullptr);
    EXPECT_EQ(textAt("AdOverlay/Title"), "Advertisement");
    EXPECT_NE(find("AdOverlay/Dim")->getComponent<Image>(), nullptr);
    ASSERT_NE(closeButton(), nullptr);

    run(AdService::interstitialCloseDelay - 0.1);
    EXPECT_FALSE(find("AdOverlay/Close")->activeSelf());
    // The button exists from the start but is inactive, and a click on it then must neither close
    // the ad nor raise the event.
    closeButton()->click();
    frames(1);
    EXPECT_TRUE(closed.empty());
    ASSERT_NE(find("AdOverlay"), nullptr);

    // Six frames were left of the delay. The one above and these nine make ten, so the button has
    // been due for four frames.
    run(0.15);
    ASSERT_TRUE(find("AdOverlay/Close")->activeInHierarchy());
    EXPECT_TRUE(closeButton()->interactable);
    closeButton()->click();
    // The event is raised within the click, while the overlay itself is looked for only after a
    // frame.
    EXPECT_EQ(closed, std::vector<int>{3});
    EXPECT_TRUE(log.contains("ads: interstitial 3 closed"));
    frames(1);
    EXPECT_EQ(find("AdOverlay"), nullptr);
    EXPECT_EQ(closed, std::vector<int>{3});
    // Showing and closing the ad leaves the game's time scale as it was.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1e-7f);

    // Shown means used: the next one is ready after a reload.
    EXPECT_FALSE(ads().isInterstitialReady(3));
    run(AdService::loadDelay + 0.05);
    EXPECT_TRUE(ads().isInterstitialReady(3));
}

TEST_F(AdServiceTest, RewardedVideoCompletesOnceAfterTheFullRealTimeCountdown) {
    // Normal speed, almost frozen and fully stopped: the countdown has to take the same number of
    // frames in all three.
    for (float scale : {1.0f, 1e-7f, 0.0f}) {
        SCOPED_TRACE(scale);
        // Each scale gets its own World, log and init, and only this World is stepped; the
        // fixture's stays idle.
        World fresh;
        LogCapture lines;
        AdService& a = AdService::current();
        a.init(true);
        // Start-up and loading run for 2 s before the scale changes, so only the video itself is
        // tested under it.
        for (int i = 0; i < 120; ++i) fresh.frame(kFrame);
        Time::setTimeScale(scale);
        ASSERT_TRUE(a.isRewardedVideoAvailable(4));
        std::vector<int> completed, closed;
        a.onRewardedVideoCompleted.addListener([&](int p) { completed.push_back(p); });
        a.onRewardedVideoClosed.addListener([&](int p) { closed.push_back(p); });

        for (int round = 0; round < 2; ++round) {
            a.showRewardedVideo(4);
            EXPECT_EQ(lines.count("ads: rewarded video 4 shown"), round + 1);
            // Finds the label anew at each call, since the second round builds another overlay.
            auto countdown = [&] {
                GameObject* g = fresh.findByPath("AdOverlay/Countdown");
                return g ? g->getComponent<Text>()->text() : std::string("<none>");
            };
            EXPECT_EQ(countdown(), "Reward in 5 s");
            // After 299 frames about 0.017 s remain and the label still says 1, so the countdown
            // rounds up and does not show 0 before the end.
            for (int i = 0; i < 299; ++i) fresh.frame(kFrame);
            EXPECT_EQ(countdown(), "Reward in 1 s");
            EXPECT_EQ(completed.size(), static_cast<std::size_t>(round));
            fresh.frame(kFrame);  // 300 frames: 5 s of real time
            EXPECT_EQ(completed.size(), static_cast<std::size_t>(round + 1));
            // A video watched to its end closes by itself: both events come in the same frame,
            // without a click.
            EXPECT_EQ(closed.size(), static_cast<std::size_t>(round + 1));
            // Half a second more must bring no second completion. It also falls within the reload,
            // so the placement is still unavailable below.
            for (int i = 0; i < 30; ++i) fresh.frame(kFrame);
            EXPECT_EQ(completed.size(), static_cast<std::size_t>(round + 1));
            EXPECT_EQ(fresh.findByPath("AdOverlay"), nullptr);
            EXPECT_FLOAT_EQ(Time::timeScale(), scale);
            // It loads again for the next round.
            EXPECT_FALSE(a.isRewardedVideoAvailable(4));
            // With the 30 frames above this makes 100, about 1.67 s, enough for the reload to
            // finish.
            for (int i = 0; i < 70; ++i) fresh.frame(kFrame);
            ASSERT_TRUE(a.isRewardedVideoAvailable(4));
        }
        EXPECT_EQ(completed, (std::vector<int>{4, 4}));
        EXPECT_EQ(lines.count("ads: rewarded video 4 completed"), 2);
    }
}

TEST_F(AdServiceTest, ClosingARewardedVideoEarlyGrantsNothing) {
    initialise();
    Time::setTimeScale(1e-7f);
    std::vector<int> completed, closed;
    ads().onRewardedVideoCompleted.addListener([&](int p) { completed.push_back(p); });
    ads().onRewardedVideoClosed.addListener([&](int p) { closed.push_back(p); });
    ads().showRewardedVideo(4);
    ASSERT_NE(closeButton(), nullptr);
    // A rewarded video can be closed from the start, unlike an interstitial, whose button has to
    // wait.
    EXPECT_TRUE(find("AdOverlay/Close")->activeInHierarchy());
    // 294 of the 300 frames: the reward is still six frames away when the ad is closed.
    run(4.9);
    closeButton()->click();
    EXPECT_EQ(closed, std::vector<int>{4});
    EXPECT_TRUE(log.contains("ads: rewarded video 4 closed early"));
    // Runs well past the moment the countdown would have ended, so a timer that survived the close
    // would show up as a completion.
    run(AdService::rewardedDuration + 1.0);
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(closed, std::vector<int>{4});
    EXPECT_EQ(find("AdOverlay"), nullptr);
}

TEST_F(AdServiceTest, ShowsThatCannotHappenAreIgnoredWithOneLine) {
    ads().init(true);
    // Start-up is over but loading is not, which is the state the first table needs; a longer wait
    // here would make its placements ready.
    run(AdService::initDelay + 0.1);
    struct Case {
        std::function<void(AdService&)> request;
        const char* line;
    };
    const Case notYetLoaded[] = {
        {[](AdService& a) { a.showInterstitial(1); }, "ads: ignored showInterstitial(1): not ready"},
        {[](AdService& a) { a.showRewardedVideo(4); }, "ads: ignored showRewardedVideo(4): not available"},
    };
    const Case loaded[] = {
        {[](AdService& a) { a.showInterstitial(4); },
         "ads: ignored showInterstitial(4): not an interstitial placement"},
        {[](AdService& a) { a.showInterstitial(0); },
         "ads: ignored showInterstitial(0): not an interstitial placement"},
        {[](AdService& a) { a.showRewardedVideo(3); }, "ads: ignored showRewardedVideo(3): not a rewarded placement"},
        {[](AdService& a) { a.showRewardedVideo(-1); }, "ads: ignored showRewardedVideo(-1): not a rewarded placement"},
    };
    const Case whileShowing[] = {
        {[](AdService& a) { a.showRewardedVideo(4); }, "ads: ignored showRewardedVideo(4): an ad is showing"},
        {[](AdService& a) { a.showInterstitial(5); }, "ads: ignored showInterstitial(5): an ad is showing"},
    };
    // Takes the tables as const auto& so that each keeps its array type and length for the loop. A
    // failed ASSERT leaves only the lambda, so the tables after it are still checked.
    auto check = [&](const auto& cases) {
        for (const Case& c : cases) {
            log.clear();
            c.request(ads());
            // No frame runs first: a refusal has to be logged by the call itself.
            ASSERT_EQ(log.lines().size(), 1u) << c.line;
            EXPECT_EQ(log.lines()[0].text, c.line);
        }
    };
    check(notYetLoaded);
    run(AdService::loadDelay);
    check(loaded);
    // Shown outside the tables, so its own line is cleared before the refusals are counted.
    ads().showInterstitial(2);
    check(whileShowing);
    // Only the one overlay.
    int overlays = 0;
    // Goes through the roots of all loaded scenes, because a lookup by path yields a single object
    // and could not reveal a second overlay. Each match adds one, as true counts as 1.
    for (Scene* s : world.loadedScenes())
        for (GameObject* r : s->roots()) overlays += r->name() == "AdOverlay";
    EXPECT_EQ(overlays, 1);
}

TEST_F(AdServiceTest, OverlayCoversTheGameAndTakesItsTaps) {
    UiSystem ui;
    GameObject* hud = GameObject::create("Hud");
    // A high sorting order for the game's own canvas, so the overlay has to be placed above it to
    // win the tap.
    hud->addComponent<Canvas>()->sortingOrder = 100;
    GameObject* fire = GameObject::create("Fire", &hud->transform());
    auto* rt = fire->addComponent<RectTransform>();
    // Anchors at opposite corners with no extra size stretch the button over the whole canvas, so
    // the middle of the screen is sure to hit it.
    rt->anchorMin = {0.0f, 0.0f};
    rt->anchorMax = {1.0f, 1.0f};
    rt->sizeDelta = {};
    fire->addComponent<Image>();
    auto* fireButton = fire->addComponent<Button>();
    const Vector2 middle{Screen::width() * 0.5f, Screen::height() * 0.5f};
    // Confirms that the button does get the tap without an ad; otherwise the null receiver at the
    // end would prove nothing.
    ASSERT_EQ(ui.receiverAt(middle), fireButton);

    initialise();
    ads().showInterstitial(1);
    const Graphic* hit = ui.raycast(middle);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->transform().root().gameObject().name(), "AdOverlay");
    // The overlay's graphic is hit but has no receiver there, so the tap is swallowed and does not
    // fall through to the button below.
    EXPECT_EQ(ui.receiverAt(middle), nullptr);
}

TEST_F(AdServiceTest, AnAdAskedForDuringASceneBuildShowsAndWorksAfterIt) {
    initialise();
    world.setBuildList({"Reward"});
    // The loader runs while the scene is still being built, so the overlay and the strip are
    // created in the middle of that.
    world.setSceneLoader([&](Scene&) {
        ads().showRewardedVideo(4);
        ads().showBanner();
        return true;
    });
    ASSERT_TRUE(world.loadScene("Reward"));
    // loadScene only queues the load; this call runs the loader, and the ads with it.
    ASSERT_TRUE(world.applyPendingSceneLoad());
    frames(1);
    ASSERT_NE(closeButton(), nullptr);
    // Existing is not enough: objects made during the build must also have become active and
    // enabled afterwards, or the ad could not be closed.
    EXPECT_TRUE(closeButton()->isActiveAndEnabled());
    ASSERT_NE(find("AdBanner/Strip"), nullptr);
    EXPECT_TRUE(find("AdBanner")->getComponent<Canvas>()->isActiveAndEnabled());

    std::vector<int> closed;
    ads().onRewardedVideoClosed.addListener([&](int p) { closed.push_back(p); });
    closeButton()->click();
    EXPECT_EQ(closed, std::vector<int>{4});
}

TEST_F(AdServiceTest, BannerIsAStripAlongTheBottom) {
    initialise();
    log.clear();
    ads().showBanner();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "ads: banner 0 shown");
    GameObject* strip = find("AdBanner/Strip");
    ASSERT_NE(strip, nullptr);
    EXPECT_NE(strip->getComponent<Image>(), nullptr);
    EXPECT_EQ(textAt("AdBanner/Strip/Label"), "Ad");
    const Rect r = strip->getComponent<RectTransform>()->screenRect();
    // The origin is at the bottom left, so y = 0 puts the strip on the lower edge.
    EXPECT_FLOAT_EQ(r.y, 0.0f);
    EXPECT_FLOAT_EQ(r.x, 0.0f);
    EXPECT_FLOAT_EQ(r.width, static_cast<float>(Screen::width()));
    EXPECT_GT(r.height, 0.0f);
    EXPECT_LT(r.height, Screen::height() * 0.2f);

    // The banner survives scene loads; hiding takes it away.
    world.setBuildList({"Next"});
    ASSERT_TRUE(world.loadScene("Next"));
    // The frame carries out the queued load, after which the strip must still be there.
    frames(1);
    EXPECT_NE(find("AdBanner"), nullptr);
    log.clear();
    ads().hideBanner();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "ads: banner 0 hidden");
    frames(1);
    EXPECT_EQ(find("AdBanner"), nullptr);
    EXPECT_FALSE(ads().isBannerShowing());
}

// Every part of a promotion lies within the screen element it is drawn on.
void expectInside(GameObject& promo, const Rect& outer) {
    std::vector<RectTransform*> parts;
    promo.getComponentsInChildren<RectTransform>(parts);
    // An empty promotion would pass the loop below without a single check, so a minimum number of
    // parts is required first.
    ASSERT_GT(parts.size(), 5u);
    for (const RectTransform* rt : parts) {
        const Rect r = rt->screenRect();
        EXPECT_GE(r.xMin(), outer.xMin() - 0.5f) << rt->gameObject().path();
        EXPECT_LE(r.xMax(), outer.xMax() + 0.5f) << rt->gameObject().path();
        EXPECT_GE(r.yMin(), outer.yMin() - 0.5f) << rt->gameObject().path();
        EXPECT_LE(r.yMax(), outer.yMax() + 0.5f) << rt->gameObject().path();
    }
}

TEST_F(AdServiceTest, AFullScreenAdPromotesTheGamesOwnContentOneHouseAdAfterAnother) {
    // Replaces the fixture settings loaded in SetUp, which have no house ads, and has to come
    // before the first ad is shown.
    ASSERT_TRUE(AdSettings::load(kData));
    initialise();
    const std::vector<HouseAd>& houseAds = AdSettings::current().houseAds;
    ASSERT_EQ(houseAds.size(), 4u);
    std::vector<std::string> shown;
    // Five shows for four house ads: each appears once and the fifth starts the round again.
    for (int i = 0; i < 5; ++i) {
        ads().showInterstitial(2);
        frames(1);
        ASSERT_NE(find("AdOverlay/Card/Promo"), nullptr);
        const std::string title = textAt("AdOverlay/Card/Promo/Headline");
        shown.push_back(title);
        const HouseAd* ad = nullptr;
        // The headline tells which house ad is showing. This works only while titles differ, which
        // the comparison of the first four at the end also relies on.
        for (const HouseAd& h : houseAds)
            if (h.title == title) ad = &h;
        ASSERT_NE(ad, nullptr) << title;
        // Its picture, its line, its call to action, in the ad's own colour.
        EXPECT_EQ(textAt("AdOverlay/Card/Promo/Body"), ad->text);
        EXPECT_EQ(textAt("AdOverlay/Card/Promo/Action/Label"), ad->action);
        const Image* picture = find("AdOverlay/Card/Promo/Picture")->getComponent<Image>();
        EXPECT_EQ(picture->sprite, ad->picture);
        EXPECT_EQ(picture->color, ad->color);
        // Checked both ways: a badge object must be there when the ad has badge text, and must be
        // absent when it has none.
        EXPECT_EQ(find("AdOverlay/Card/Promo/Picture/Badge") != nullptr, !ad->badge.empty()) << title;
        if (!ad->badge.empty()) {
            EXPECT_EQ(textAt("AdOverlay/Card/Promo/Picture/Badge/Label"), ad->badge);
        }
        EXPECT_EQ(textAt("AdOverlay/Title"), "Advertisement") << "marked as an ad";
        expectInside(*find("AdOverlay/Card/Promo"), find("AdOverlay/Card")->getComponent<RectTransform>()->screenRect());
        run(AdService::interstitialCloseDelay + 0.1);
        closeButton()->click();
        // Placement 2 was used up by this show, so the next turn has to wait for its reload.
        run(AdService::loadDelay + 0.1);
    }
    // One after another, round again after the last.
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = i + 1; j < 4; ++j) EXPECT_NE(shown[i], shown[j]);
    EXPECT_EQ(shown[4], shown[0]);
}

TEST_F(AdServiceTest, TheBannerStripPromotesAHouseAdAndIsMarkedAsAnAd) {
    ASSERT_TRUE(AdSettings::load(kData));
    initialise();
    ads().showBanner();
    frames(1);
    GameObject* promo = find("AdBanner/Strip/Promo");
    ASSERT_NE(promo, nullptr);
    EXPECT_NE(textAt("AdBanner/Strip/Promo/Headline"), "<none>");
    EXPECT_NE(textAt("AdBanner/Strip/Promo/Action/Label"), "<none>");
    EXPECT_EQ(textAt("AdBanner/Strip/Label"), "Ad");
    const Rect strip = find("AdBanner/Strip")->getComponent<RectTransform>()->screenRect();
    expectInside(*promo, strip);
    ASSERT_TRUE(ads().bannerRect().has_value());
    // The rectangle the service reports must be exactly the one drawn; after hiding it must be
    // empty instead of keeping the last place.
    EXPECT_EQ(*ads().bannerRect(), strip);
    ads().hideBanner();
    frames(1);
    EXPECT_FALSE(ads().bannerRect().has_value());
}

// Relies on the fixture settings from SetUp: the ads still show and keep their title, only the
// promotional parts are left out.
TEST_F(AdServiceTest, WithoutHouseAdsTheScreensStayPlain) {
    initialise();
    ads().showInterstitial(2);
    ads().showBanner();
    frames(1);
    EXPECT_EQ(find("AdOverlay/Card"), nullptr);
    EXPECT_EQ(find("AdBanner/Strip/Promo"), nullptr);
    EXPECT_EQ(textAt("AdOverlay/Title"), "Advertisement");
}

TEST_F(AdServiceTest, TheAppKeyNeverReachesTheLog) {
    initialise();
    ads().showBanner();
    ads().showRewardedVideo(4);
    // The video plays to its end and closes by itself, so the interstitial can follow without a
    // click.
    run(AdService::rewardedDuration + 0.1);
    ads().showInterstitial(1);
    // Makes sure there is something to search. The log is not cleared in this test, so it runs
    // from init through the banner and the video to the interstitial.
    ASSERT_GT(log.lines().size(), 4u);
    for (const LogLine& l : log.lines()) EXPECT_EQ(l.text.find("fixture-app-key-7f3a"), std::string::npos) << l.text;
}

}  // namespace
}  // namespace pd
