#pragma once
// The settings of the ad and native services, read from data/ads.json:
//
//   {
//     "nativeUtilityClass": "com.paradrop.game.NativeUtils",
//     "mediation": {"appKey": "...", "interstitialPlacements": [1, 2, 3, 5],
//                   "rewardedPlacements": [4], "bannerPlacement": 0},
//     "banner": {"appId": "...", "adUnitId": "..."},
//     "storePagePrefix": "market://details?id="
//   }
//
// Keys and ad-unit ids live only in that file and never appear in the log.

#include <filesystem>
#include <string>
#include <vector>

namespace pd {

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

    // Reads ads.json from `dataRoot`, all or nothing: a missing or broken file
    // is an error line and the settings stay as they were (empty at first).
    static bool load(const std::filesystem::path& dataRoot);
    // Without a load, the source tree's data folder is read on first use.
    static const AdSettings& current();
};

}  // namespace pd
