#pragma once
// A banner ad view in the style of the big ad networks: create it with a size
// and a screen position, load an ad into it with a request (extras such as
// {"npa": "1"} for non-personalised ads), then hide, show or destroy it. The
// ad-unit id comes from data/ads.json (AdSettings::bannerAdUnitId).
//
// Loads finish in the next frame poll, never inside loadAd: onAdLoaded, or
// onAdFailedToLoad with the network's message. Each call leaves one log line.
// The view is "BannerAd/View", sized in density-independent pixels.

#include <map>
#include <optional>
#include <string>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/rect.h"

namespace pd {

class Canvas;
class RectTransform;

enum class AdSize {
    Banner,           // 320x50
    LargeBanner,      // 320x100
    MediumRectangle,  // 300x250
    SmartBanner,      // the screen's width; 32, 50 or 90 high by the screen's height
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct AdRequest {
    std::map<std::string, std::string> extras;
};

class BannerService {
public:
    // The service of the current World, made on first use.
    static BannerService& current();
    // The same, or nullptr when nothing in the current World has used it.
    static BannerService* currentIfUsed();

    // Density-independent pixels at the current screen size.
    static Vector2 sizeInDp(AdSize size);

    // Replaces any banner there was. The view stays out of sight until an ad is loaded.
    void createBanner(AdSize size, AdPosition position);
    // A banner of any size, its top-left corner `topLeftDp` from the screen's top-left corner.
    void createBanner(Vector2 sizeDp, Vector2 topLeftDp);
    void loadAd(const AdRequest& request);
    void hide();
    void show();
    void destroy();

    bool hasBanner() const { return created_; }
    bool isLoaded() const { return loaded_; }
    // Loaded and not hidden.
    bool isVisible() const { return created_ && loaded_ && !hidden_; }
    // Where the view is on the screen (pixels), while it is visible.
    std::optional<Rect> viewRect() const;
    // The request the most recent load was made with (set when the load runs).
    const std::optional<AdRequest>& lastRequest() const { return lastRequest_; }

    // Makes every following load fail with `message` (tests, and playing without a network).
    void setFailLoads(bool fail, std::string message = "No fill");

    Event onAdLoaded;
    EventT<std::string> onAdFailedToLoad;

    // Run by the World's frame (see service_detail::perWorld).
    static constexpr FrameHook pollAt = FrameHook::LateFrame;
    void poll();

private:
    bool needsBanner(const char* request) const;
    // Drops the old view and any pending load before a new banner is made.
    void startOver();
    void buildView();
    void layOut();
    void load(const AdRequest& request);

    bool created_ = false;
    bool loaded_ = false;
    bool hidden_ = false;
    AdSize size_ = AdSize::Banner;
    AdPosition position_ = AdPosition::Bottom;
    struct Placed {
        Vector2 size;
        Vector2 topLeft;
    };
    std::optional<Placed> placed_;
    std::optional<AdRequest> pending_;
    std::optional<AdRequest> lastRequest_;
    bool failLoads_ = false;
    std::string failMessage_;
    Ref<GameObject> view_;
    Ref<Canvas> canvas_;
    Ref<RectTransform> rect_;
    Ref<GameObject> promo_;
};

}  // namespace pd
