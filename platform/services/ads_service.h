#pragma once
// House-ads mediation: interstitials, rewarded videos and a banner, shown as
// in-game screens over everything else. Placements are numbers from
// data/ads.json (see AdSettings); the game asks by number.
//
// Every request leaves exactly one log line ("ads: interstitial 3 shown",
// "ads: ignored showInterstitial(3): not initialised"); queries (isReady,
// isAvailable) leave none. Events are raised from the frame poll (late frame)
// or from the overlay's buttons, always on the main thread.
//
// All waits are real time: the ads run the same while the game is held still
// (time scale 1e-7), and they never touch the time scale themselves.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/ui/rect.h"

namespace pd {

class Text;

class AdService {
public:
    // The service of the current World, made on first use.
    static AdService& current();
    // The same, or nullptr when nothing in the current World has used it.
    static AdService* currentIfUsed();

    // Real-time seconds.
    static constexpr float initDelay = 0.5f;               // init() until onInitialized
    static constexpr float loadDelay = 1.0f;               // after init, and after each show, until an ad is ready
    static constexpr float interstitialCloseDelay = 2.0f;  // until "AdOverlay/Close" appears
    static constexpr float rewardedDuration = 5.0f;        // the video's countdown

    // Starts the service; onInitialized follows initDelay later (never inside
    // the call). Until then every request is ignored.
    void init(bool userConsent);
    bool isInitialized() const { return phase_ == Phase::Ready; }
    // init() has been called (it may still be starting).
    bool isStarted() const { return phase_ != Phase::Off; }
    // What the player answered; house ads are never personalised either way.
    bool userConsent() const { return consent_; }
    // A later answer of the player, without starting the service again.
    void setUserConsent(bool userConsent);

    // Ready: initialised, loaded, and no ad on screen.
    bool isInterstitialReady(int placement) const;
    // A full-screen "AdOverlay"; its "AdOverlay/Close" button appears after
    // interstitialCloseDelay and raises onInterstitialClosed.
    void showInterstitial(int placement);

    bool isRewardedVideoAvailable(int placement) const;
    // Asks for the next video of that placement; house videos load by
    // themselves after a while, so this only says where it stands.
    void loadRewardedVideo(int placement);
    // An "AdOverlay" with a countdown ("AdOverlay/Countdown"). When it runs
    // out: onRewardedVideoCompleted, the overlay closes, onRewardedVideoClosed.
    // "AdOverlay/Close" works at once and grants nothing: onRewardedVideoClosed only.
    void showRewardedVideo(int placement);

    // A strip along the bottom of the screen ("AdBanner/Strip").
    void showBanner();
    void hideBanner();
    bool isBannerShowing() const { return bannerWanted_; }
    // Where the banner strip is on the screen (pixels), while it is there.
    std::optional<Rect> bannerRect() const;
    bool isShowingAd() const { return showing_.has_value(); }

    Event onInitialized;
    EventT<int> onInterstitialClosed;
    EventT<int> onRewardedVideoCompleted;
    EventT<int> onRewardedVideoClosed;

    // Run by the World's frame (see service_detail::perWorld).
    static constexpr FrameHook pollAt = FrameHook::LateFrame;
    void poll();

private:
    enum class Kind { Interstitial, Rewarded };
    enum class Phase { Off, Starting, Ready };
    struct Slot {
        int placement;
        Kind kind;
        bool loaded = false;
        float loadedAt = 0.0f;  // while not loaded
    };
    struct Showing {
        Kind kind;
        int placement;
        float shownAt;
        bool built = false;
        bool closeShown = false;
        Ref<GameObject> root;
        Ref<GameObject> close;
        Ref<Text> countdown;
    };

    bool accepts(const char* request, const std::string& argument) const;
    const Slot* find(int placement, Kind kind) const;
    Slot* find(int placement, Kind kind);
    void show(Kind kind, int placement);
    void buildOverlay();
    void closeOverlay(bool completed);
    void buildBanner();

    Phase phase_ = Phase::Off;
    bool consent_ = false;
    float initAt_ = 0.0f;
    std::vector<Slot> slots_;
    std::optional<Showing> showing_;
    bool bannerWanted_ = false;
    int bannerPlacement_ = -1;
    Ref<GameObject> banner_;
};

}  // namespace pd
