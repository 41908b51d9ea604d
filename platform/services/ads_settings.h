#pragma once
// The settings of the ad and native services, read from data/ads.json:
//
//   {
//     "nativeUtilityClass": "com.paradrop.game.NativeUtils",
//     "mediation": {"appKey": "...", "interstitialPlacements": [1, 2, 3, 5],
//                   "rewardedPlacements": [4], "bannerPlacement": 0},
//     "banner": {"appId": "...", "adUnitId": "..."},
//     "storePagePrefix": "market://details?id=",
//     "houseAds": [{"title": "DOUBLE HEALTH", "text": "...", "picture": "heart",
//                   "badge": "x2", "action": "GET IT IN THE STORE", "color": "#E8533F"}]
//   }
//
// Keys and ad-unit ids live only in that file and never appear in the log.
// The house ads (optional) are the game's own promotions the ad screens show
// in turn: a title, a line of text, a picture (a UI sprite name, drawn in
// `color`, with an optional `badge` on it) and a call to action.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace pd {

struct HouseAd {
    std::string title;
    std::string text;
    std::string picture;
    std::string badge;
    std::string action;
    Color color{0.88f, 0.75f, 0.48f, 1.0f};
};

struct AdSettings {
    std::string nativeUtilityClass;
    std::string mediationAppKey;
    std::vector<int> interstitialPlacements;
    std::vector<int> rewardedPlacements;
    int bannerPlacement = -1;
    std::string bannerAppId;
    std::string bannerAdUnitId;
    // The store page of an application is this followed by its identifier (optional key "storePagePrefix").
    std::string storePagePrefix = "market://details?id=";
    // Shown in turn by the interstitials, the banner strip and the large banner.
    std::vector<HouseAd> houseAds;

    // Reads ads.json from `dataRoot`, all or nothing: a missing or broken file
    // is an error line and the settings stay as they were (empty at first).
    static bool load(const std::filesystem::path& dataRoot);
    // Without a load, the source tree's data folder is read on first use.
    static const AdSettings& current();
};

}  // namespace pd
