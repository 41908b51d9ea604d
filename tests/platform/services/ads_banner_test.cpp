/*
 * Exercises BannerService from creation to destruction and checks the view objects, events, log
 * lines and screen rectangles that come of it. createBanner fixes size and place, loadAd only
 * queues a request, and the next world.frame() delivers it as loaded or failed, so each test steps
 * a frame between a request and its result. Ad settings and screen metrics are shared state, which
 * the fixture sets up and puts back around each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/log.h"
#include "platform/services/ads_settings.h"
#include "platform/services/banner_service.h"
#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/screen.h"

namespace pd {
namespace {

// Two sets of settings: the fixtures carry recognisable ids that the log test searches for, while
// the data directory holds the house ads that the promotion test needs.
const std::filesystem::path kFixtures = std::filesystem::path(PD_TEST_DIR) / "platform/services/fixtures";
const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";

class BannerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AdSettings::load(kFixtures)); }
    // Settings and screen metrics outlive a test, and tests here change the dpi, so both are put
    // back for whatever runs next in the same process.
    void TearDown() override {
        AdSettings::load(kData);
        Screen::setSize(Screen::defaultWidth, Screen::defaultHeight);
        Screen::setDpi(Screen::defaultDpi);
    }
    BannerService& banner() { return BannerService::current(); }
    void frame() { world.frame(1.0 / 60.0); }
    GameObject* view() { return world.findByPath("BannerAd/View"); }
    // False both when the banner's root does not exist and when it exists but is inactive, so
    // hidden, failed and destroyed banners read alike.
    bool onScreen() {
        GameObject* root = world.findByPath("BannerAd");
        return root && root->activeInHierarchy();
    }

    World world;
    LogCapture log;
};

TEST_F(BannerTest, ExtrasReachTheLoadCall) {
    int loaded = 0;
    banner().onAdLoaded.addListener([&] { ++loaded; });
    banner().createBanner(AdSize::Banner, AdPosition::Bottom);
    const AdRequest request{{{"npa", "1"}, {"max_ad_content_rating", "T"}}};
    banner().loadAd(request);
    // The load runs in the frame poll, not inside loadAd.
    EXPECT_EQ(loaded, 0);
    // lastRequest records what has been sent, not what has been asked for, so it stays empty until
    // the frame runs the load.
    EXPECT_FALSE(banner().lastRequest().has_value());
    EXPECT_FALSE(onScreen());

    frame();
    EXPECT_EQ(loaded, 1);
    ASSERT_TRUE(banner().lastRequest().has_value());
    EXPECT_EQ(banner().lastRequest()->extras, request.extras);
    EXPECT_TRUE(banner().isVisible());
    EXPECT_TRUE(onScreen());
    // A further frame raises nothing: the queued request was used up by the first one.
    frame();
    EXPECT_EQ(loaded, 1);

    // The same banner takes a second request without another createBanner. Its extras replace the
    // earlier ones instead of merging with them, hence the empty map below.
    banner().loadAd(AdRequest{});
    frame();
    EXPECT_EQ(loaded, 2);
    EXPECT_TRUE(banner().lastRequest()->extras.empty());
}

TEST_F(BannerTest, LoadFailureRaisesTheEventWithTheMessage) {
    std::vector<std::string> failures;
    int loaded = 0;
    banner().onAdFailedToLoad.addListener([&](std::string m) { failures.push_back(std::move(m)); });
    banner().onAdLoaded.addListener([&] { ++loaded; });
    // The switch is set before the frame that runs the load, which is when success or failure is
    // decided.
    banner().setFailLoads(true, "No fill");
    banner().createBanner(AdSize::SmartBanner, AdPosition::Top);
    banner().loadAd(AdRequest{{{"npa", "1"}}});
    EXPECT_TRUE(failures.empty());
    frame();
    EXPECT_EQ(failures, std::vector<std::string>{"No fill"});
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(banner().isLoaded());
    EXPECT_FALSE(onScreen());
    EXPECT_TRUE(log.contains("banner: ad failed to load: No fill"));
    // A failed load still went out with the game's extras.
    EXPECT_EQ(banner().lastRequest()->extras.at("npa"), "1");

    // A failure leaves the banner created, so a plain loadAd is enough to try again; the failure
    // count stays at one.
    banner().setFailLoads(false);
    banner().loadAd(AdRequest{});
    frame();
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_TRUE(onScreen());
}

TEST_F(BannerTest, EachCallLeavesOneLogLine) {
    struct Case {
        std::function<void(BannerService&)> call;
        const char* line;
        bool onScreenAfter;
    };
    // The rows are one continuous story on a single banner and cannot be reordered: each starts
    // from the state the row before left. The second createBanner, for example, replaces a visible
    // banner, which is why nothing is on screen until its own load has run.
    const Case cases[] = {
        {[](BannerService& b) { b.loadAd(AdRequest{}); }, "banner: ignored loadAd: no banner created", false},
        {[](BannerService& b) { b.show(); }, "banner: ignored show: no banner created", false},
        {[](BannerService& b) { b.createBanner(AdSize::Banner, AdPosition::Bottom); },
         "banner: created Banner (320x50 dp) at Bottom", false},
        {[](BannerService& b) {
             // The log line names the key of an extra but not its value: npa, without the 1.
             b.loadAd(AdRequest{{{"npa", "1"}}});
         },
         "banner: load requested (extras: npa)", true},
        {[](BannerService& b) { b.hide(); }, "banner: hidden", false},
        {[](BannerService& b) { b.show(); }, "banner: shown", true},
        {[](BannerService& b) { b.createBanner(AdSize::MediumRectangle, AdPosition::TopLeft); },
         "banner: created MediumRectangle (300x250 dp) at TopLeft", false},
        {[](BannerService& b) { b.loadAd(AdRequest{}); }, "banner: load requested (extras: none)", true},
        {[](BannerService& b) { b.destroy(); }, "banner: destroyed", false},
        {[](BannerService& b) { b.hide(); }, "banner: ignored hide: no banner created", false},
    };
    for (const Case& c : cases) {
        log.clear();
        c.call(banner());
        // Counted before any frame runs, so only the call's own line is measured and not what the
        // load may log later.
        ASSERT_EQ(log.lines().size(), 1u) << c.line;
        EXPECT_EQ(log.lines()[0].text, c.line);
        frame();
        frame();
        EXPECT_EQ(onScreen(), c.onScreenAfter) << c.line;
    }
    // Neither the ad-unit id nor the app id is ever written out.
    banner().createBanner(AdSize::Banner, AdPosition::Top);
    // A failing load is used so that the failure message is searched for ids as well.
    banner().setFailLoads(true, "No fill");
    banner().loadAd(AdRequest{});
    frame();
    // The log was last cleared before the table's final row, so this covers that row's line, the
    // creation, the request and the failure.
    for (const LogLine& l : log.lines()) {
        EXPECT_EQ(l.text.find("fixture-banner-unit-0042"), std::string::npos) << l.text;
        EXPECT_EQ(l.text.find("fixture-app-id-0042"), std::string::npos) << l.text;
    }
}

// Sizes scale by dpi / 160. A 320x50 dp banner at 96 dpi is 320 * 0.6 = 192 by 50 * 0.6 = 30
// pixels, and centring gives x = (1280 - 192) / 2 = 544. At the top right, 300x250 dp becomes
// 180x150, placed at 1280 - 180 = 1100 and 720 - 150 = 570.
TEST_F(BannerTest, ViewIsSizedInDensityIndependentPixels) {
    struct Case {
        AdSize size;
        AdPosition position;
        float dpi;
        Rect expected;  // screen pixels, origin bottom-left
    };
    // 96 dpi: 0.6 px a dp; 320 dpi: 2 px a dp. The screen is 1280x720 px.
    const Case cases[] = {
        {AdSize::Banner, AdPosition::Bottom, 96.0f, {544.0f, 0.0f, 192.0f, 30.0f}},
        {AdSize::LargeBanner, AdPosition::Center, 96.0f, {544.0f, 330.0f, 192.0f, 60.0f}},
        {AdSize::MediumRectangle, AdPosition::TopRight, 96.0f, {1100.0f, 570.0f, 180.0f, 150.0f}},
        {AdSize::Banner, AdPosition::BottomLeft, 320.0f, {0.0f, 0.0f, 640.0f, 100.0f}},
        // 1200 dp tall: the tall smart banner (90 dp); 360 dp tall: the short one (32 dp).
        {AdSize::SmartBanner, AdPosition::Top, 96.0f, {0.0f, 666.0f, 1280.0f, 54.0f}},
        {AdSize::SmartBanner, AdPosition::Bottom, 320.0f, {0.0f, 0.0f, 1280.0f, 64.0f}},
    };
    for (const Case& c : cases) {
        // Packs both enum values into one number, so that a failure tells which row it came from.
        SCOPED_TRACE(static_cast<int>(c.size) * 10 + static_cast<int>(c.position));
        Screen::setDpi(c.dpi);
        // No destroy comes between the rows: creating again has to replace the previous view, size
        // and place included.
        banner().createBanner(c.size, c.position);
        banner().loadAd(AdRequest{});
        frame();
        ASSERT_NE(view(), nullptr);
        const Rect r = view()->getComponent<RectTransform>()->screenRect();
        EXPECT_NEAR(r.x, c.expected.x, 0.01f);
        EXPECT_NEAR(r.y, c.expected.y, 0.01f);
        EXPECT_NEAR(r.width, c.expected.width, 0.01f);
        EXPECT_NEAR(r.height, c.expected.height, 0.01f);
    }
}

TEST_F(BannerTest, TheLargeBannerPromotesAHouseAdSizedToTheView) {
    ASSERT_TRUE(AdSettings::load(kData));
    // At 160 dpi one dp is one pixel, so the sizes below can be compared with screen rectangles
    // directly.
    Screen::setDpi(160.0f);
    // The large banner of a mission's end at 1280 x 720: a third of the width, a 2.2nd of the height.
    for (const Vector2 size : {Vector2{426.0f, 327.0f}, Vector2{300.0f, 250.0f}}) {
        SCOPED_TRACE(size.x);
        banner().createBanner(size, Vector2{64.0f, 212.0f});
        banner().loadAd(AdRequest{});
        frame();
        ASSERT_NE(view(), nullptr);
        GameObject* promo = world.findByPath("BannerAd/View/Promo");
        ASSERT_NE(promo, nullptr);
        const Rect outer = view()->getComponent<RectTransform>()->screenRect();
        ASSERT_TRUE(banner().viewRect().has_value());
        EXPECT_EQ(*banner().viewRect(), outer);
        std::vector<RectTransform*> parts;
        promo->getComponentsInChildren<RectTransform>(parts);
        for (const RectTransform* rt : parts) {
            // Each part is held to the view's edges with half a pixel of slack for rounding.
            const Rect r = rt->screenRect();
            EXPECT_GE(r.xMin(), outer.xMin() - 0.5f) << rt->gameObject().path();
            EXPECT_LE(r.xMax(), outer.xMax() + 0.5f) << rt->gameObject().path();
            EXPECT_GE(r.yMin(), outer.yMin() - 0.5f) << rt->gameObject().path();
            EXPECT_LE(r.yMax(), outer.yMax() + 0.5f) << rt->gameObject().path();
        }
        // The picture stays square; the lettering grows with the view.
        const Rect picture = world.findByPath("BannerAd/View/Promo/Picture")->getComponent<RectTransform>()->screenRect();
        EXPECT_NEAR(picture.width, picture.height, 0.5f);
        EXPECT_NEAR(picture.height, 0.42f * size.y, 1.0f);
        const auto* headline = world.findByPath("BannerAd/View/Promo/Headline")->getComponent<Text>();
        // The font follows the view's height: 327 * 0.08 = 26.16 gives 26, and 250 * 0.08 gives
        // 20.
        EXPECT_EQ(headline->fontSize, Mathf::RoundToInt(size.y * 0.08f));
        EXPECT_EQ(world.findByPath("BannerAd/View/Label")->getComponent<Text>()->text(), "Ad");
        banner().destroy();
        frame();
        EXPECT_FALSE(banner().viewRect().has_value());
    }
}

}  // namespace
}  // namespace pd
