/*
 * Loads ad settings from an ads.json in a data folder and checks what ends up in the shared
 * current settings. The shipped data shows the expected values. Broken files written to a
 * temporary folder must make the load fail with one log line that points at the faulty key. Since
 * the loaded settings are static and outlive a test, the tests that load something else finish by
 * loading the shipped data again. The log is captured after any load whose lines should not be
 * counted.
 */
#include "platform/services/ads_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/core/log.h"

namespace pd {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(PD_TEST_DIR) / "platform/services/fixtures";
const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";

// A data folder of its own holding the ads.json given.
class TempData {
public:
    // The folder name holds just the process id, so two of these alive at once in one process
    // would share a folder and overwrite each other's ads.json. Let one go out of scope before
    // making the next.
    explicit TempData(const std::string& json)
        : dir_(std::filesystem::temp_directory_path() / ("pd_ads_settings_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and a load that follows reads it whole.
        std::ofstream(dir_ / "ads.json") << json;
    }
    ~TempData() {
        // The overload taking an error code doesn't throw, which matters in a destructor: an
        // exception leaving it would end the test program.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
};

TEST(AdSettings, TheShippedFileHasEveryPlacementAndKey) {
    ASSERT_TRUE(AdSettings::load(kData));
    const AdSettings& s = AdSettings::current();
    EXPECT_EQ(s.interstitialPlacements, (std::vector<int>{0, 1, 2, 3, 5}));
    EXPECT_EQ(s.rewardedPlacements, std::vector<int>{4});
    // 0 is also in the interstitial list above, and the file still loads. The rule that a
    // placement is used once therefore covers the interstitial and rewarded lists but not the
    // banner.
    EXPECT_EQ(s.bannerPlacement, 0);
    EXPECT_EQ(s.nativeUtilityClass, "com.paradrop.game.NativeUtils");
    EXPECT_FALSE(s.mediationAppKey.empty());
    EXPECT_FALSE(s.bannerAppId.empty());
    EXPECT_FALSE(s.bannerAdUnitId.empty());
}

TEST(AdSettings, ABrokenFileIsOneErrorLineThatNamesTheKeyButNotTheValues) {
    // Every broken file below carries this key, which must stay out of the log.
    const std::string key = R"("appKey": "SECRET-KEY-9931")";
    // The banner is pasted in as raw JSON, so a case can give it the wrong type, such as a list.
    // The first argument has to start with a comma because it follows the app key inside the
    // mediation object.
    auto file = [&](const std::string& mediationRest, const std::string& banner) {
        return R"({"nativeUtilityClass": "com.paradrop.game.NativeUtils", "mediation": {)" + key + mediationRest +
               R"(}, "banner": )" + banner + "}";
    };
    // The ids share the word SECRET with the app key, so a single search of the log line below
    // finds a leak of any of them.
    const std::string goodBanner = R"({"appId": "SECRET-APP-5521", "adUnitId": "SECRET-UNIT-7781"})";
    const std::string goodPlacements =
        R"(, "interstitialPlacements": [1, 2], "rewardedPlacements": [4], "bannerPlacement": 0)";
    struct Case {
        std::string json;
        const char* fragment;
    };
    // The first entry isn't JSON at all, which checks that a parse error doesn't quote the text it
    // stopped at. Duplicates are caught across lists as well as within one: 4 is in both the
    // interstitial and the rewarded list, while 1 is twice in the interstitial list. A negative
    // number, a number in quotes and a fraction such as 1.5 are not placement numbers.
    const Case cases[] = {
        {"{\"mediation\": " + key, "is not a JSON object"},
        {file(goodPlacements, R"({"appId": "SECRET-APP-5521", "adUnitId": ""})"),
         "banner.adUnitId should be a non-empty string"},
        {file(goodPlacements, R"({"appId": "SECRET-APP-5521"})"), "banner.adUnitId is missing"},
        {file(goodPlacements, "[]"), "banner should be an object"},
        {file(R"(, "interstitialPlacements": [1, "2"], "rewardedPlacements": [4], "bannerPlacement": 0)", goodBanner),
         "mediation.interstitialPlacements should be a list of placement numbers"},
        {file(R"(, "interstitialPlacements": [1, -2], "rewardedPlacements": [4], "bannerPlacement": 0)", goodBanner),
         "mediation.interstitialPlacements should be a list of placement numbers"},
        {file(R"(, "interstitialPlacements": [1, 4], "rewardedPlacements": [4], "bannerPlacement": 0)", goodBanner),
         "mediation.placements should each be used once (4 appears twice)"},
        {file(R"(, "interstitialPlacements": [1, 1], "rewardedPlacements": [4], "bannerPlacement": 0)", goodBanner),
         "mediation.placements should each be used once (1 appears twice)"},
        {file(R"(, "interstitialPlacements": [1], "rewardedPlacements": [4], "bannerPlacement": 1.5)", goodBanner),
         "mediation.bannerPlacement should be a placement number"},
        {file(R"(, "interstitialPlacements": [1], "bannerPlacement": 0)", goodBanner),
         "mediation.rewardedPlacements is missing"},
    };
    for (const Case& c : cases) {
        // Puts known values in place before the broken load, so that a half-applied file would
        // show up as a difference below.
        ASSERT_TRUE(AdSettings::load(kFixtures));
        TempData broken(c.json);
        // Made after the fixture load, so the count of one line concerns the broken file.
        LogCapture log;
        EXPECT_FALSE(AdSettings::load(broken.path())) << c.json;
        ASSERT_EQ(log.lines().size(), 1u) << c.json;
        const std::string& line = log.lines()[0].text;
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        EXPECT_NE(line.find(c.fragment), std::string::npos) << line;
        EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        // All or nothing: the fixture's values are all still there.
        const AdSettings& s = AdSettings::current();
        EXPECT_EQ(s.mediationAppKey, "fixture-app-key-7f3a");
        EXPECT_EQ(s.bannerAdUnitId, "fixture-banner-unit-0042");
        EXPECT_EQ(s.interstitialPlacements, (std::vector<int>{1, 2, 3, 5}));
    }
    AdSettings::load(kData);
}

TEST(AdSettings, TheShippedHouseAdsPromoteTheStoreTheNextMissionAndAWeapon) {
    ASSERT_TRUE(AdSettings::load(kData));
    const std::vector<HouseAd>& ads = AdSettings::current().houseAds;
    ASSERT_EQ(ads.size(), 4u);
    std::vector<std::string> pictures;
    for (const HouseAd& ad : ads) {
        EXPECT_FALSE(ad.title.empty() || ad.text.empty() || ad.action.empty());
        pictures.push_back(ad.picture);
    }
    EXPECT_EQ(pictures, (std::vector<std::string>{"heart", "grenade", "parachute", "rifle"}));
    EXPECT_EQ(ads[0].badge, "x2");
    // Colour channels run from 0 to 1: 0xE8 is 232, and 232 / 255 is about 0.910. Likewise 0x3F is
    // 63, which gives about 0.247.
    EXPECT_NEAR(ads[0].color.r, 0xE8 / 255.0f, 1e-6f);
    EXPECT_NEAR(ads[0].color.b, 0x3F / 255.0f, 1e-6f);
}

TEST(AdSettings, HouseAdsAreOptionalAndABrokenOneNamesItsPlace) {
    // Left without its closing brace so that a case can add a houseAds key before closing the
    // object.
    const std::string base =
        R"({"nativeUtilityClass": "c", "mediation": {"appKey": "k", "interstitialPlacements": [1],)"
        R"( "rewardedPlacements": [4], "bannerPlacement": 0}, "banner": {"appId": "a", "adUnitId": "u"})";
    {
        // This sits in a block of its own so that its folder is gone before the cases below write
        // to the same path.
        TempData none(base + "}");
        ASSERT_TRUE(AdSettings::load(none.path()));
        EXPECT_TRUE(AdSettings::current().houseAds.empty());
    }
    const std::string good = R"({"title": "T", "text": "X", "picture": "heart", "action": "A"})";
    struct Case {
        std::string houseAds;
        const char* fragment;
    };
    // The index in the message counts from 0 and belongs to the broken ad: with a good ad first,
    // the faulty second one is houseAds[1]. A colour has to be written in hex, so the word red is
    // refused, and so is #12345G, which has the right length but ends in a letter that is no hex
    // digit.
    const Case cases[] = {
        {"{}", "houseAds should be a list of house ads"},
        {"[" + good + ", 3]", "houseAds[1] should be an object"},
        {"[" + good + R"(, {"text": "X", "picture": "heart", "action": "A"}])", "houseAds[1].title is missing"},
        {"[" + good + R"(, {"title": "T", "text": "X", "picture": "", "action": "A"}])",
         "houseAds[1].picture should be a non-empty string"},
        {R"([{"title": "T", "text": "X", "picture": "heart", "action": "A", "color": "red"}])",
         "houseAds[0].color should be a colour"},
        {R"([{"title": "T", "text": "X", "picture": "heart", "action": "A", "color": "#12345G"}])",
         "houseAds[0].color should be a colour"},
    };
    for (const Case& c : cases) {
        TempData broken(base + R"(, "houseAds": )" + c.houseAds + "}");
        LogCapture log;
        EXPECT_FALSE(AdSettings::load(broken.path())) << c.houseAds;
        ASSERT_EQ(log.lines().size(), 1u) << c.houseAds;
        EXPECT_NE(log.lines()[0].text.find(c.fragment), std::string::npos) << log.lines()[0].text;
    }
    // This ad has neither badge nor colour and must still load, so both keys are optional.
    TempData plain(base + R"(, "houseAds": [)" + good + "]}");
    ASSERT_TRUE(AdSettings::load(plain.path()));
    ASSERT_EQ(AdSettings::current().houseAds.size(), 1u);
    EXPECT_TRUE(AdSettings::current().houseAds[0].badge.empty()) << "no badge unless one is given";
    AdSettings::load(kData);
}

}  // namespace
}  // namespace pd
