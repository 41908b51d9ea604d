/*
 * Runs interstitials, rewarded videos and a banner that are drawn as UI objects, all paced by
 * real-time deadlines that poll checks. init starts the service, poll makes it ready and loads the
 * slots, show uses up a loaded slot, and closeOverlay ends the ad, starts the slot's next load and
 * raises the events. showing_ holds the one full-screen ad at a time; the banner has its own wish
 * and object. Nothing is built while the world is building a scene, so poll must keep being called
 * to catch up.
 */
#include "platform/services/ads_service.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/services/ads_service_hook.h"
#include "platform/services/ads_service_ui.h"
#include "platform/services/ads_settings.h"
#include "platform/core/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pd {
namespace {

using namespace service_detail;

const char* nameOf(bool interstitial) { return interstitial ? "interstitial" : "rewarded video"; }

std::string countdownText(float remaining) {
    // Rounds up, so the count stays at a number until that second is over. The slack is taken off
    // first: a remainder of 3 plus less than the slack still reads 3, not 4. It does not go below
    // 1, even in the moment before poll completes the ad.
    const int seconds = std::max(1, static_cast<int>(std::ceil(remaining - kClockSlack)));
    return "Reward in " + std::to_string(seconds) + " s";
}

}  // namespace

AdService& AdService::current() { return perWorld<AdService>(World::current()); }
// For callers that only want to look: without a world, or before the service has been made for it,
// this gives nullptr instead of making one.
AdService* AdService::currentIfUsed() {
    World* world = World::currentOrNull();
    return world ? perWorldIfMade<AdService>(*world) : nullptr;
}

void AdService::init(bool userConsent) {
    // Only the first successful call counts. A missing app key returns before the phase changes,
    // so init can be tried again after that failure.
    if (phase_ != Phase::Off) {
        Log::info(std::string("ads: ignored init: ") +
                  (phase_ == Phase::Ready ? "already initialised" : "already starting"));
        return;
    }
    const AdSettings& settings = AdSettings::current();
    if (settings.mediationAppKey.empty()) {
        Log::error("ads: init failed: the settings have no mediation app key");
        return;
    }
    slots_.clear();
    // A number listed under both kinds gets two slots, which is why find compares the kind as
    // well.
    for (int p : settings.interstitialPlacements) slots_.push_back({p, Kind::Interstitial});
    for (int p : settings.rewardedPlacements) slots_.push_back({p, Kind::Rewarded});
    bannerPlacement_ = settings.bannerPlacement;
    consent_ = userConsent;
    phase_ = Phase::Starting;
    // Only sets the deadline. Until poll sees it pass, requests to load or show an ad are refused,
    // while a wish for the banner is remembered.
    initAt_ = realNow() + initDelay;
    Log::info(std::string("ads: init requested (consent: ") + (userConsent ? "yes" : "no") + ")");
}

void AdService::setUserConsent(bool userConsent) {
    if (consent_ == userConsent) return;
    // Can be called in any phase, but init stores its own argument here, replacing an answer given
    // before it.
    consent_ = userConsent;
    Log::info(std::string("ads: consent changed to ") + (userConsent ? "yes" : "no"));
}

// Starts no load itself. Slots fill on their own in poll, so this only checks the placement and
// reports how far it is.
void AdService::loadRewardedVideo(int placement) {
    const std::string arg = std::to_string(placement);
    if (!accepts("loadRewardedVideo", arg)) return;
    const Slot* slot = find(placement, Kind::Rewarded);
    if (!slot) {
        Log::info("ads: ignored loadRewardedVideo(" + arg + "): not a rewarded placement");
        return;
    }
    Log::info("ads: rewarded video " + arg + (slot->loaded ? " already loaded" : " loading"));
}

const AdService::Slot* AdService::find(int placement, Kind kind) const {
    for (const Slot& s : slots_)
        if (s.placement == placement && s.kind == kind) return &s;
    return nullptr;
}

AdService::Slot* AdService::find(int placement, Kind kind) {
    // Reuses the const search. Casting const away is allowed because the slots belong to this
    // object, which is not const here.
    return const_cast<Slot*>(std::as_const(*this).find(placement, kind));
}

bool AdService::isInterstitialReady(int placement) const {
    const Slot* s = find(placement, Kind::Interstitial);
    // No placement counts as ready while an ad of either kind is showing, even if its slot is
    // loaded.
    return isInitialized() && !showing_ && s && s->loaded;
}

bool AdService::isRewardedVideoAvailable(int placement) const {
    const Slot* s = find(placement, Kind::Rewarded);
    return isInitialized() && !showing_ && s && s->loaded;
}

bool AdService::accepts(const char* request, const std::string& argument) const {
    if (isInitialized()) return true;
    Log::info(std::string("ads: ignored ") + request + "(" + argument + "): not initialised");
    return false;
}

void AdService::showInterstitial(int placement) { show(Kind::Interstitial, placement); }
void AdService::showRewardedVideo(int placement) { show(Kind::Rewarded, placement); }

void AdService::show(Kind kind, int placement) {
    const bool interstitial = kind == Kind::Interstitial;
    const char* request = interstitial ? "showInterstitial" : "showRewardedVideo";
    const std::string arg = std::to_string(placement);
    if (!accepts(request, arg)) return;
    Slot* slot = find(placement, kind);
    const char* problem = nullptr;
    // The missing slot must be tested first, as the last branch reads through the pointer. Only
    // the first problem found is logged.
    if (!slot) {
        problem = interstitial ? "not an interstitial placement" : "not a rewarded placement";
    } else if (showing_) {
        problem = "an ad is showing";
    } else if (!slot->loaded) {
        problem = interstitial ? "not ready" : "not available";
    }
    if (problem) {
        Log::info(std::string("ads: ignored ") + request + "(" + arg + "): " + problem);
        return;
    }
    // The ad is used up as soon as it is shown, not when it closes, so leaving early costs it too.
    slot->loaded = false;
    // Time counts from this request, even if a scene build delays the overlay. `built` stays false
    // until buildOverlay has run, which tells poll that there is still something to make.
    showing_ = Showing{kind, placement, realNow()};
    Log::info(std::string("ads: ") + nameOf(interstitial) + " " + arg + " shown");
    // Objects made during a scene build would wait for that scene; the poll makes them instead.
    if (!World::current().building()) buildOverlay();
}

void AdService::buildOverlay() {
    // Needs showing_ to be set; both callers make sure of that. The reference lets the handles
    // made below be stored in it.
    Showing& s = *showing_;
    const bool rewarded = s.kind == Kind::Rewarded;
    GameObject& root = makeScreenRoot("AdOverlay", kAdOverlaySortingOrder);
    addImage(root, "Dim", UiBox::fill(), Color(0.0f, 0.0f, 0.0f, 0.85f));
    Text& title = addText(root, "Title", UiBox::at({0.5f, 0.9f}, {800.0f, 50.0f}), "Advertisement", 26);
    title.color = Color(0.75f, 0.78f, 0.76f, 1.0f);
    // The game's own promotion, on a card in its colours.
    if (const HouseAd* ad = nextHouseAd()) {
        GameObject& card = addImage(root, "Card", UiBox::at({0.5f, 0.5f}, {780.0f, 440.0f}), Color(0.149f, 0.188f, 0.165f, 1.0f));
        auto* panel = card.getComponent<Image>();
        panel->sprite = "rounded";
        panel->type = ImageType::Sliced;
        GameObject& rim = addImage(card, "Rim", UiBox::fill(), Color(0.878f, 0.753f, 0.478f, 0.9f));
        rim.getComponent<Image>()->sprite = "outline";
        rim.getComponent<Image>()->type = ImageType::Sliced;
        // The rim spans the whole card but is only decoration, so it must not catch pointer input.
        rim.getComponent<Image>()->raycastTarget = false;
        addPromotion(card, *ad, PromoShape::Card);
    }
    if (rewarded) {
        // An overlay built 2 s after the request, with a duration of 15 s, starts its countdown at
        // 13.
        s.countdown = &addText(root, "Countdown", UiBox::at({0.5f, 0.12f}, {600.0f, 60.0f}),
                               countdownText(s.shownAt + rewardedDuration - realNow()), 32);
    }
    // Leaving by the button passes false, so it never earns the reward; only poll passes true,
    // when the full time has run.
    Button& close = addButton(root, "Close", UiBox::at({1.0f, 1.0f}, {140.0f, 64.0f}, {-90.0f, -52.0f}), "Close",
                              [this] { closeOverlay(false); });
    s.root = &root;
    s.close = &close.gameObject();
    s.built = true;
    // A rewarded video may be left at any time; an interstitial only after a while.
    s.closeShown = rewarded;
    close.interactable = s.closeShown;
    close.gameObject().setActive(s.closeShown);
}

void AdService::closeOverlay(bool completed) {
    if (!showing_) return;
    // A copy, because the reset below destroys the original. showing_ is cleared before the events
    // so that a listener can ask for another ad right away.
    const Showing s = *showing_;
    // An interstitial cannot be left before its close button has appeared. A completed video is
    // not held back by this.
    if (!completed && !s.closeShown) return;
    showing_.reset();
    // show has already cleared `loaded`, so the slot becomes available again once loadDelay has
    // passed from now.
    if (Slot* slot = find(s.placement, s.kind)) slot->loadedAt = realNow() + loadDelay;
    if (GameObject* root = s.root.get()) World::current().destroy(root);
    const std::string arg = std::to_string(s.placement);
    if (s.kind == Kind::Interstitial) {
        Log::info("ads: interstitial " + arg + " closed");
        onInterstitialClosed.invoke(s.placement);
    } else if (completed) {
        Log::info("ads: rewarded video " + arg + " completed");
        // A finished video raises completed first and closed second; one left early raises only
        // closed. A reward must therefore hang on completed.
        onRewardedVideoCompleted.invoke(s.placement);
        onRewardedVideoClosed.invoke(s.placement);
    } else {
        Log::info("ads: rewarded video " + arg + " closed early");
        onRewardedVideoClosed.invoke(s.placement);
    }
}

void AdService::showBanner() {
    bannerWanted_ = true;
    // A banner is a state, not a single ad: asked for while the service
    // starts (the menu opens before the consent answer takes effect), it
    // shows once the service is ready.
    if (!isInitialized()) {
        Log::info("ads: banner wanted; shown once initialised");
        return;
    }
    Log::info("ads: banner " + std::to_string(bannerPlacement_) + " shown");
    // A repeated call keeps the strip that is up. During a scene build the wish stays set and poll
    // builds the strip afterwards.
    if (!banner_ && !World::current().building()) buildBanner();
}

void AdService::hideBanner() {
    if (!isInitialized()) {
        // Before the service is ready there is no strip to remove; withdrawing the wish keeps poll
        // from building one later.
        bannerWanted_ = false;
        Log::info("ads: banner not wanted");
        return;
    }
    bannerWanted_ = false;
    Log::info("ads: banner " + std::to_string(bannerPlacement_) + " hidden");
    if (GameObject* b = banner_.get()) World::current().destroy(b);
    // Cleared at once, so that a showBanner straight after this builds a new strip instead of
    // relying on the one being destroyed.
    banner_ = nullptr;
}

void AdService::buildBanner() {
    GameObject& root = makeScreenRoot("AdBanner", kBannerSortingOrder);
    // Anchored along the whole bottom edge, 50 high with its middle 25 up, so it fills 0 to 50.
    // bannerRect finds it by the name "Strip", so the two must change together.
    GameObject& strip = addImage(root, "Strip", {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 50.0f}, {0.0f, 25.0f}},
                                 Color(0.11f, 0.14f, 0.125f, 0.97f));
    addImage(strip, "Edge", {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 2.0f}, {0.0f, -1.0f}}, Color(0.878f, 0.753f, 0.478f, 1.0f));
    // Every ad is marked as one.
    GameObject& mark = addImage(strip, "Mark", UiBox::at({0.0f, 0.5f}, {34.0f, 22.0f}, {24.0f, 0.0f}),
                                Color(0.878f, 0.753f, 0.478f, 1.0f));
    mark.getComponent<Image>()->sprite = "rounded";
    mark.getComponent<Image>()->type = ImageType::Sliced;
    // Same box as the mark and added after it, so the text lies on top of the mark.
    Text& label = addText(strip, "Label", UiBox::at({0.0f, 0.5f}, {34.0f, 22.0f}, {24.0f, 0.0f}), "Ad", 14);
    label.bold = true;
    label.color = Color(0.12f, 0.14f, 0.13f, 1.0f);
    if (const HouseAd* ad = nextHouseAd()) addPromotion(strip, *ad, PromoShape::Strip);
    banner_ = &root;
}

std::optional<Rect> AdService::bannerRect() const {
    const GameObject* root = banner_.get();
    // There is no rectangle while the banner is unwanted, not built yet or inactive. AdClearance
    // then sees no ad here and lets its content slide back.
    if (!bannerWanted_ || !root || !root->activeInHierarchy()) return std::nullopt;
    const Transform* strip = root->transform().find("Strip");
    const auto* rt = strip ? strip->gameObject().getComponent<RectTransform>() : nullptr;
    if (!rt) return std::nullopt;
    return rt->screenRect();
}

// The order matters: becoming ready comes first, then loading, then the banner and the overlay, so
// a service that turns ready here can put up a wanted banner in the same call.
void AdService::poll() {
    if (phase_ == Phase::Starting && realtimeReached(initAt_)) {
        phase_ = Phase::Ready;
        // Loading starts only when the service is ready, and the deadlines are set before the
        // event, so a listener finds no slot loaded yet.
        for (Slot& s : slots_) s.loadedAt = realNow() + loadDelay;
        Log::info("ads: initialised");
        onInitialized.invoke();
    }
    // The slot of the ad on screen still has its old, passed deadline and would load again at once
    // without the last test. That test compares only the placement, so a slot of the other kind
    // with the same number waits too.
    for (Slot& s : slots_)
        if (!s.loaded && isInitialized() && realtimeReached(s.loadedAt) &&
            !(showing_ && showing_->placement == s.placement))
            s.loaded = true;

    const bool building = World::current().building();
    if (bannerWanted_ && isInitialized() && !banner_ && !building) buildBanner();
    if (!showing_) return;
    if (!showing_->built) {
        if (!building) buildOverlay();
        return;
    }
    Showing& s = *showing_;
    if (!s.root) {
        // Someone else took the overlay down: that counts as leaving the ad.
        s.closeShown = true;
        // closeShown had to be set first: closeOverlay would refuse to end an interstitial still
        // within its delay, and showing_ would go on blocking other ads.
        closeOverlay(false);
        return;
    }
    if (s.kind == Kind::Interstitial) {
        // Happens once per ad. The handle is tested because the button may be gone although the
        // overlay's root still exists.
        if (!s.closeShown && realtimeReached(s.shownAt + interstitialCloseDelay)) {
            s.closeShown = true;
            if (GameObject* close = s.close.get()) {
                close->setActive(true);
                if (auto* b = close->getComponent<Button>()) b->interactable = true;
            }
        }
    } else if (realtimeReached(s.shownAt + rewardedDuration)) {
        // This resets showing_, which `s` refers to, so nothing may use `s` after the call.
        closeOverlay(true);
    } else if (Text* label = s.countdown.get()) {
        label->setText(countdownText(s.shownAt + rewardedDuration - realNow()));
    }
}

}  // namespace pd
