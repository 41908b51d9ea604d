/*
 * Keeps the state of one banner per World and mirrors it into a small tree of UI objects.
 * createBanner resets the state, loadAd only stores the request, and poll builds a view that is
 * still missing, runs the stored load and lays the view out again. Whether the banner shows
 * follows from created_, loaded_ and hidden_ together, and layOut turns that answer into an active
 * or inactive root. During a scene build createBanner, hide and show leave building and layout to
 * a later poll.
 */
#include "platform/services/banner_service.h"

#include "platform/core/log.h"
#include "platform/services/ads_service_hook.h"
#include "platform/services/ads_service_ui.h"
#include "platform/services/ads_settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/screen.h"

namespace pd {
namespace {

using namespace service_detail;

// Android's baseline density: one density-independent pixel is one pixel at 160 dpi.
constexpr float kBaselineDpi = 160.0f;

// Divides pixels by the pixels in one dp: 1080x1920 at 320 dpi has two pixels to the dp, so the
// result is 540x960. The dpi must be above zero.
Vector2 screenInDp() {
    const float perDp = Screen::dpi() / kBaselineDpi;
    return {static_cast<float>(Screen::width()) / perDp, static_cast<float>(Screen::height()) / perDp};
}

const char* sizeName(AdSize size) {
    switch (size) {
        case AdSize::Banner: return "Banner";
        case AdSize::LargeBanner: return "LargeBanner";
        case AdSize::MediumRectangle: return "MediumRectangle";
        case AdSize::SmartBanner: return "SmartBanner";
    }
    // Reached only by a value outside the enumerators; the log line still gets a valid string.
    return "?";
}

const char* positionName(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return "Top";
        case AdPosition::Bottom: return "Bottom";
        case AdPosition::TopLeft: return "TopLeft";
        case AdPosition::TopRight: return "TopRight";
        case AdPosition::BottomLeft: return "BottomLeft";
        case AdPosition::BottomRight: return "BottomRight";
        case AdPosition::Center: return "Center";
    }
    return "?";
}

// The point of the screen the banner is pinned to, also used as its pivot so
// it sits inside the edge.
Vector2 anchorOf(AdPosition p) {
    switch (p) {
        // y runs upward here, so 1 is the top edge and 0 the bottom.
        case AdPosition::Top: return {0.5f, 1.0f};
        case AdPosition::Bottom: return {0.5f, 0.0f};
        case AdPosition::TopLeft: return {0.0f, 1.0f};
        case AdPosition::TopRight: return {1.0f, 1.0f};
        case AdPosition::BottomLeft: return {0.0f, 0.0f};
        case AdPosition::BottomRight: return {1.0f, 0.0f};
        case AdPosition::Center: return {0.5f, 0.5f};
    }
    return {0.5f, 0.0f};
}

}  // namespace

BannerService& BannerService::current() { return perWorld<BannerService>(World::current()); }
// Asking this way never makes a service, and it also gives nullptr when there is no World at all.
BannerService* BannerService::currentIfUsed() {
    World* world = World::currentOrNull();
    return world ? perWorldIfMade<BannerService>(*world) : nullptr;
}

Vector2 BannerService::sizeInDp(AdSize size) {
    switch (size) {
        case AdSize::Banner: return {320.0f, 50.0f};
        case AdSize::LargeBanner: return {320.0f, 100.0f};
        case AdSize::MediumRectangle: return {300.0f, 250.0f};
        // Full width, with the height stepped by the screen's height in dp. Both limits belong to
        // the lower step: 400 gives 32 and 720 gives 50. A 1280x720 screen at 96 dpi has 0.6
        // pixels to the dp, so it is 1200 dp high and gets 90.
        case AdSize::SmartBanner: {
            const Vector2 screen = screenInDp();
            return {screen.x, screen.y <= 400.0f ? 32.0f : screen.y <= 720.0f ? 50.0f : 90.0f};
        }
    }
    return {};
}

// created_ becomes true here, while loaded_ goes back to false so that the new banner stays out of
// sight until its own load succeeds. lastRequest_ and the forced-failure setting survive.
void BannerService::startOver() {
    if (GameObject* old = view_.get()) World::current().destroy(old);
    view_ = nullptr;
    created_ = true;
    loaded_ = false;
    hidden_ = false;
    pending_.reset();
}

void BannerService::createBanner(AdSize size, AdPosition position) {
    startOver();
    size_ = size;
    position_ = position;
    // layOut prefers placed_ to size_, so a leftover value would give this banner the size and
    // place of the earlier one.
    placed_.reset();
    const Vector2 dp = sizeInDp(size);
    Log::info(std::string("banner: created ") + sizeName(size) + " (" + std::to_string(static_cast<int>(dp.x)) + "x" +
              std::to_string(static_cast<int>(dp.y)) + " dp) at " + positionName(position));
    if (!World::current().building()) buildView();
}

void BannerService::createBanner(Vector2 sizeDp, Vector2 topLeftDp) {
    startOver();
    // TopLeft makes the anchor and the pivot the top-left corner, which is where topLeftDp is
    // measured from. size_ keeps its old value, as layOut sizes the view from placed_ instead.
    position_ = AdPosition::TopLeft;
    placed_ = Placed{sizeDp, topLeftDp};
    Log::info("banner: created " + std::to_string(static_cast<int>(sizeDp.x)) + "x" +
              std::to_string(static_cast<int>(sizeDp.y)) + " dp at " + std::to_string(static_cast<int>(topLeftDp.x)) +
              "," + std::to_string(static_cast<int>(topLeftDp.y)) + " dp");
    if (!World::current().building()) buildView();
}

// Guards the calls that need a banner: before createBanner, or after destroy, they log one line
// and change nothing.
bool BannerService::needsBanner(const char* request) const {
    if (created_) return true;
    Log::info(std::string("banner: ignored ") + request + ": no banner created");
    return false;
}

// One request waits at a time: a second call before the next poll replaces the first, and one load
// runs. The log line gets the keys of the extras but not their values.
void BannerService::loadAd(const AdRequest& request) {
    if (!needsBanner("loadAd")) return;
    std::string keys;
    for (const auto& [key, value] : request.extras) keys += (keys.empty() ? "" : ", ") + key;
    pending_ = request;
    Log::info("banner: load requested (extras: " + (keys.empty() ? std::string("none") : keys) + ")");
}

void BannerService::hide() {
    if (!needsBanner("hide")) return;
    // Loading does not clear this flag, so an ad that loads while hidden stays out of sight until
    // show or a new createBanner.
    hidden_ = true;
    if (!World::current().building()) layOut();
    Log::info("banner: hidden");
}

void BannerService::show() {
    if (!needsBanner("show")) return;
    hidden_ = false;
    if (!World::current().building()) layOut();
    Log::info("banner: shown");
}

void BannerService::destroy() {
    if (!needsBanner("destroy")) return;
    if (GameObject* v = view_.get()) World::current().destroy(v);
    view_ = nullptr;
    created_ = loaded_ = hidden_ = false;
    // Drops a request that has not run yet, so neither load event fires for it.
    pending_.reset();
    Log::info("banner: destroyed");
}

// Read when a load runs, not when it is requested, so it also affects a request already waiting.
// It lasts across banners until called again.
void BannerService::setFailLoads(bool fail, std::string message) {
    failLoads_ = fail;
    failMessage_ = std::move(message);
}

void BannerService::buildView() {
    GameObject& root = makeScreenRoot("BannerAd", kBannerSortingOrder);
    const Vector2 anchor = anchorOf(position_);
    // The empty size is only a start; layOut sets the real one below.
    GameObject& view = addImage(root, "View", UiBox::at(anchor, {}), Color(0.149f, 0.188f, 0.165f, 1.0f));
    view.getComponent<Image>()->sprite = "rounded";
    view.getComponent<Image>()->type = ImageType::Sliced;
    GameObject& rim = addImage(view, "Rim", UiBox::fill(), Color(0.878f, 0.753f, 0.478f, 0.9f));
    rim.getComponent<Image>()->sprite = "outline";
    rim.getComponent<Image>()->type = ImageType::Sliced;
    // With no house ad to show, the view is just the frame and its label.
    if (const HouseAd* ad = nextHouseAd()) promo_ = &addPromotion(view, *ad, PromoShape::Tile);
    // Every ad is marked as one.
    Text& label = addText(view, "Label", UiBox::at({0.0f, 1.0f}, {30.0f, 16.0f}, {22.0f, -14.0f}), "Ad", 11);
    label.bold = true;
    label.color = Color(0.878f, 0.753f, 0.478f, 1.0f);
    // view_ holds the screen root, the object that is switched on and off and destroyed, while
    // rect_ belongs to the child that is placed. The three references must be set before layOut,
    // which returns at once if one is null.
    view_ = &root;
    canvas_ = root.getComponent<Canvas>();
    rect_ = view.getComponent<RectTransform>();
    layOut();
}

// One canvas unit is one density-independent pixel; redone every frame so a
// resized screen or a new dpi keeps the banner at its true size.
void BannerService::layOut() {
    Canvas* canvas = canvas_.get();
    RectTransform* rt = rect_.get();
    GameObject* root = view_.get();
    if (!canvas || !rt || !root) return;
    const Vector2 screen = screenInDp();
    canvas->referenceResolution = screen;
    canvas->matchWidthOrHeight = 0.0f;
    const Vector2 anchor = anchorOf(position_);
    const Vector2 dp = sizeInDp(size_);
    rt->pivot = anchor;
    if (placed_) {
        rt->anchorMin = rt->anchorMax = anchor;
        rt->sizeDelta = placed_->size;
        // topLeft counts downward from the top edge but y runs upward, so the sign flips: {16, 24}
        // becomes {16, -24}.
        rt->anchoredPosition = {placed_->topLeft.x, -placed_->topLeft.y};
    } else if (size_ == AdSize::SmartBanner) {
        // The anchors span the whole width, so sizeDelta.x is what to add to that span: zero keeps
        // it exactly as wide as the screen.
        rt->anchorMin = {0.0f, anchor.y};
        rt->anchorMax = {1.0f, anchor.y};
        rt->sizeDelta = {0.0f, dp.y};
    } else {
        rt->anchorMin = rt->anchorMax = anchor;
        rt->sizeDelta = dp;
    }
    if (root->activeSelf() != isVisible()) root->setActive(isVisible());
    if (GameObject* promo = promo_.get()) {
        // A smart banner has a sizeDelta.x of 0, so the screen's width stands in for it: on a
        // 540x960 dp screen the tile is fitted to 540x90.
        const Vector2 size = placed_ ? placed_->size : rt->sizeDelta;
        fitTile(*promo, {size.x > 0.0f ? size.x : screen.x, size.y});
    }
}

std::optional<Rect> BannerService::viewRect() const {
    const RectTransform* rt = rect_.get();
    // isVisible tells only what the state asks for. The root may still be inactive, as when show
    // is called during a scene build and no layout has followed.
    if (!isVisible() || !rt || !rt->gameObject().activeInHierarchy()) return std::nullopt;
    return rt->screenRect();
}

void BannerService::load(const AdRequest& request) {
    // The request as the network's load call receives it: what the game asked for, extras included.
    lastRequest_ = request;
    const bool noAdUnit = AdSettings::current().bannerAdUnitId.empty();
    // A missing ad-unit id wins over the forced failure and its message. loaded_ is left alone on
    // failure, so an ad loaded earlier stays on screen.
    if (noAdUnit || failLoads_) {
        const std::string message = noAdUnit ? "no banner ad-unit id in the settings" : failMessage_;
        Log::info("banner: ad failed to load: " + message);
        onAdFailedToLoad.invoke(message);
        return;
    }
    loaded_ = true;
    // Laid out before the event, so a handler finds a built view already switched on if the banner
    // is not hidden.
    layOut();
    Log::info("banner: ad loaded");
    onAdLoaded.invoke();
}

void BannerService::poll() {
    if (!created_) return;
    if (!view_ && !World::current().building()) buildView();
    if (pending_) {
        // Taken out and cleared before the load runs, because a handler may call loadAd again.
        // That new request then waits for the next poll instead of being wiped here.
        const AdRequest request = std::move(*pending_);
        pending_.reset();
        load(request);
    }
    layOut();
}

}  // namespace pd
