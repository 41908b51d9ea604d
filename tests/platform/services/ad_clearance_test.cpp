// Dialogues step aside for banner ads: the free part of the screen, and a
// dialogue's content moving into it beside the large banner of a mission's
// end and above the strip at the bottom, and back when the banner goes.

#include "platform/services/ad_clearance.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/services/ads_service.h"
#include "platform/services/ads_settings.h"
#include "platform/services/banner_service.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"

namespace pd {
namespace {

const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";
constexpr double kFrame = 1.0 / 60.0;

bool overlaps(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

TEST(AdClearanceArea, TheLargestPartNoAdCoversThatTheContentFits) {
    const Rect screen{0, 0, 1280, 720};
    const Rect dialog{330, 120, 620, 480};
    struct Case {
        std::vector<Rect> ads;
        Rect free;
    };
    const Case cases[] = {
        {{}, screen},
        // The large banner on the left, and on the right.
        {{{64, 181, 426, 327}}, {506, 0, 774, 720}},
        {{{790, 181, 426, 327}}, {0, 0, 774, 720}},
        // The strip along the bottom.
        {{{0, 0, 1280, 50}}, {0, 66, 1280, 654}},
        // An ad away from the screen changes nothing.
        {{{2000, 0, 100, 100}}, screen},
        // Both at once.
        {{{64, 181, 426, 327}, {0, 0, 1280, 50}}, {506, 66, 774, 654}},
    };
    for (const Case& c : cases) {
        const Rect r = AdClearance::freeArea(screen, dialog, c.ads, 16.0f);
        EXPECT_EQ(r, c.free) << c.ads.size() << " ads; got " << r.x << "," << r.y << " " << r.width << "x" << r.height;
        for (const Rect& ad : c.ads) EXPECT_FALSE(overlaps(r, ad));
    }
}

// A 1280 x 720 screen at 160 dpi, a canvas and a dialogue with a window and two buttons, as the mission's end has.
class AdClearanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AdSettings::load(kData));
        Screen::setSize(1280, 720);
        Screen::setDpi(160.0f);
        GameObject* ui = GameObject::create("Canvas");
        ui->addComponent<RectTransform>();
        ui->addComponent<Canvas>()->matchWidthOrHeight = 0.5f;
        dialog = GameObject::create("Dialog", &ui->transform());
        dialog->setActive(false);
        auto* rt = dialog->addComponent<RectTransform>();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 1};
        rt->sizeDelta = {};
        dialog->addComponent<Image>()->color = {0, 0, 0, 0.6f};
        clearance = dialog->addComponent<AdClearance>();
        window = part("Window", {0, 0}, {620, 480});
        restart = part("RestartButton", {-130, -150}, {240, 76});
        home = part("HomeButton", {130, -150}, {240, 76});
    }
    void TearDown() override {
        Screen::setSize(Screen::defaultWidth, Screen::defaultHeight);
        Screen::setDpi(Screen::defaultDpi);
    }
    RectTransform* part(const char* name, Vector2 at, Vector2 size) {
        GameObject* g = GameObject::create(name, &dialog->transform());
        auto* rt = g->addComponent<RectTransform>();
        rt->anchoredPosition = at;
        rt->sizeDelta = size;
        g->addComponent<Image>();
        return rt;
    }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) world.frame(kFrame);
    }
    // The large banner as the mission's end asks for it (a third of the width, left).
    void showLargeBanner() {
        BannerService& b = BannerService::current();
        b.createBanner(Vector2{426, 327}, Vector2{64, 212});
        b.loadAd(AdRequest{});
        world.frame(kFrame);
    }
    std::vector<RectTransform*> parts() const { return {window, restart, home}; }
    void expectClearOf(const Rect& ad) {
        for (const RectTransform* p : parts()) {
            const Rect r = p->screenRect();
            EXPECT_FALSE(overlaps(r, ad)) << p->gameObject().name();
            EXPECT_GE(r.xMin(), 0.0f) << p->gameObject().name();
            EXPECT_LE(r.xMax(), 1280.0f) << p->gameObject().name();
        }
    }

    World world;
    GameObject* dialog = nullptr;
    AdClearance* clearance = nullptr;
    RectTransform* window = nullptr;
    RectTransform* restart = nullptr;
    RectTransform* home = nullptr;
};

TEST_F(AdClearanceTest, WithoutAdsTheDialogueStaysWhereTheSceneHasIt) {
    dialog->setActive(true);
    run(0.5);
    EXPECT_EQ(clearance->shift(), Vector2{});
    EXPECT_EQ(restart->anchoredPosition, (Vector2{-130, -150}));
}

TEST_F(AdClearanceTest, TheContentSlidesBesideALargeBannerAndComesBackWhenItGoes) {
    dialog->setActive(true);
    world.frame(kFrame);
    const Rect before = restart->screenRect();
    showLargeBanner();
    const std::optional<Rect> ad = BannerService::current().viewRect();
    ASSERT_TRUE(ad.has_value());
    EXPECT_TRUE(overlaps(before, *ad)) << "the banner lands on the button";
    world.frame(kFrame);
    EXPECT_GT(clearance->shift().x, 0.0f);
    EXPECT_LT(clearance->shift().x, 100.0f) << "a slide, not a jump";
    run(1.0);
    expectClearOf(*ad);
    // The whole content moved as one, and the backdrop did not move at all.
    EXPECT_EQ(restart->anchoredPosition - Vector2(-130, -150), window->anchoredPosition);
    EXPECT_EQ(dialog->getComponent<RectTransform>()->screenRect(), (Rect{0, 0, 1280, 720}));
    BannerService::current().destroy();
    run(1.0);
    EXPECT_EQ(clearance->shift(), Vector2{});
    EXPECT_EQ(restart->screenRect(), before);
}

TEST_F(AdClearanceTest, ADialogueOpenedBesideABannerIsInPlaceAtOnceAndLeavesTheSceneLayoutWhole) {
    showLargeBanner();
    dialog->setActive(true);
    expectClearOf(*BannerService::current().viewRect());
    run(0.5);
    expectClearOf(*BannerService::current().viewRect());
    dialog->setActive(false);
    EXPECT_EQ(restart->anchoredPosition, (Vector2{-130, -150}));
    EXPECT_EQ(window->anchoredPosition, Vector2{});
}

TEST_F(AdClearanceTest, ADialogueLowOnTheScreenRisesAboveTheStrip) {
    AdService::current().init(true);
    run(AdService::initDelay + 0.1);
    AdService::current().showBanner();
    restart->anchoredPosition = {-130, -320};
    home->anchoredPosition = {130, -320};
    dialog->setActive(true);
    run(1.0);
    const std::optional<Rect> strip = AdService::current().bannerRect();
    ASSERT_TRUE(strip.has_value());
    expectClearOf(*strip);
    EXPECT_GT(clearance->shift().y, 0.0f);
    EXPECT_EQ(clearance->shift().x, 0.0f);
}

}  // namespace
}  // namespace pd
