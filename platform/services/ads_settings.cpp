/*
 * Reads the ad settings from JSON into a fresh copy and puts that copy in place only when every
 * check has passed. A small reader fetches and checks the fields and remembers the first problem;
 * after that its remaining calls do nothing, so the loading code runs straight down and tests for
 * failure at the end. The settings live in one process-wide state, filled by an explicit load or,
 * failing that, by the first request for them.
 */
#include "platform/services/ads_settings.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace pd {
namespace {

using Json = nlohmann::json;

// The flag records that a load was tried, not that it succeeded.
struct State {
    AdSettings settings;
    bool read = false;
};

// Built on first call, so it is ready even for code that runs during static initialisation.
State& state() {
    static State s;
    return s;
}

// Reads the fields one by one; the first problem names the key (never its value).
class Reader {
public:
    explicit Reader(std::string where) : where_(std::move(where)) {}
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Returns nullptr after any failure, and the field readers accept a null parent, so a missing
    // section is reported once and its fields are passed over.
    const Json* object(const Json& parent, const char* key) {
        const Json* j = find(parent, key);
        if (j && !j->is_object()) fail(key, "should be an object");
        return ok() ? j : nullptr;
    }
    // A required key: absent, not a string and empty are all errors, and `into` then keeps its
    // value.
    void text(const Json* parent, const char* key, std::string& into) {
        const Json* j = parent ? find(*parent, key) : nullptr;
        if (!j) return;
        if (!j->is_string() || j->get_ref<const std::string&>().empty())
            return fail(key, "should be a non-empty string");
        into = j->get<std::string>();
    }
    void placement(const Json* parent, const char* key, int& into) {
        const Json* j = parent ? find(*parent, key) : nullptr;
        if (!j) return;
        if (!isPlacement(*j)) return fail(key, "should be a placement number (0 or more)");
        into = j->get<int>();
    }
    // An empty list passes, which leaves that kind of ad without placements.
    void placements(const Json* parent, const char* key, std::vector<int>& into) {
        const Json* j = parent ? find(*parent, key) : nullptr;
        if (!j) return;
        if (!j->is_array() || !std::all_of(j->begin(), j->end(), isPlacement))
            return fail(key, "should be a list of placement numbers (0 or more)");
        into = j->get<std::vector<int>>();
    }
    // Only absence is forgiven; a key that is present must still hold a non-empty string.
    void optionalText(const Json& parent, const char* key, std::string& into) {
        if (ok() && parent.contains(key)) text(&parent, key, into);
    }
    void colour(const Json& parent, const char* key, Color& into) {
        // The presence test must come first: operator[] on a const Json needs the key to exist.
        // Without the key, the colour keeps its default.
        if (!ok() || !parent.contains(key)) return;
        const Json& j = parent[key];
        unsigned rgb = 0;
        // sscanf alone would take a sign, blanks or fewer digits, so the length and the character
        // set are checked as well: "#FFF" and "#-12345" are both refused.
        const bool hex = j.is_string() && j.get_ref<const std::string&>().size() == 7 &&
                         j.get_ref<const std::string&>()[0] == '#' &&
                         std::sscanf(j.get_ref<const std::string&>().c_str() + 1, "%6x", &rgb) == 1 &&
                         j.get_ref<const std::string&>().find_first_not_of("0123456789abcdefABCDEF", 1) ==
                             std::string::npos;
        if (!hex) return fail(key, "should be a colour \"#RRGGBB\"");
        // Each byte becomes a fraction of 255: "#E8533F" gives 232, 83 and 63, about 0.91, 0.33
        // and 0.25. Alpha is always 1.
        into = Color(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f);
    }
    // Stops at the first bad entry. The list may then hold a half-filled ad, which is harmless
    // because load() drops the whole copy on failure.
    void houseAds(const Json& parent, const char* key, std::vector<HouseAd>& into) {
        if (!ok() || !parent.contains(key)) return;
        const Json& list = parent[key];
        if (!list.is_array()) return fail(key, "should be a list of house ads");
        const std::string outer = prefix_;
        for (std::size_t i = 0; i < list.size() && ok(); ++i) {
            const std::string entry = std::string(key) + "[" + std::to_string(i) + "]";
            const Json& j = list[i];
            if (!j.is_object()) {
                fail(entry, "should be an object");
                break;
            }
            // Set after the object check, so problems read "houseAds[1] should be an object" or
            // "houseAds[1].title is missing".
            setPrefix(outer + entry + ".");
            HouseAd ad;
            text(&j, "title", ad.title);
            text(&j, "text", ad.text);
            text(&j, "picture", ad.picture);
            text(&j, "action", ad.action);
            optionalText(j, "badge", ad.badge);
            colour(j, "color", ad.color);
            into.push_back(std::move(ad));
        }
        // Later keys must not be reported under the last entry's name.
        setPrefix(outer);
    }
    void fail(const std::string& key, const std::string& problem) {
        // The first problem wins; later ones often just follow from it.
        if (ok()) error_ = where_ + ": " + prefix_ + key + " " + problem;
    }
    void setPrefix(std::string prefix) { prefix_ = std::move(prefix); }

private:
    // The type test comes first because get() throws on a non-number. A fraction such as 3.0 is
    // refused, and the upper limit keeps the value within an int.
    static bool isPlacement(const Json& j) {
        return j.is_number_integer() && j.get<long long>() >= 0 && j.get<long long>() <= 1'000'000;
    }
    // Every required lookup passes through here, which is what makes the readers idle after a
    // failure. The parent must be a JSON object.
    const Json* find(const Json& parent, const char* key) {
        if (!ok()) return nullptr;
        auto it = parent.find(key);
        if (it == parent.end()) {
            fail(key, "is missing");
            return nullptr;
        }
        return &*it;
    }

    std::string where_;
    std::string prefix_;
    std::string error_;
};

}  // namespace

bool AdSettings::load(const std::filesystem::path& dataRoot) {
    // Set before anything can fail, so current() doesn't retry a broken file, and log it again, on
    // every call.
    state().read = true;
    const std::filesystem::path path = dataRoot / "ads.json";
    std::ifstream in(path);
    if (!in) {
        Log::error("ads settings: " + path.string() + " can't be read; the settings stay as they were");
        return false;
    }
    // With exceptions off, a syntax error yields a discarded value, which is not an object, so the
    // next check covers both cases.
    const Json json = Json::parse(in, nullptr, false);
    if (!json.is_object()) {
        Log::error("ads settings: " + path.string() + " is not a JSON object; the settings stay as they were");
        return false;
    }
    AdSettings s;
    Reader r(path.string());
    r.text(&json, "nativeUtilityClass", s.nativeUtilityClass);
    const Json* mediation = r.object(json, "mediation");
    r.setPrefix("mediation.");
    r.text(mediation, "appKey", s.mediationAppKey);
    r.placements(mediation, "interstitialPlacements", s.interstitialPlacements);
    r.placements(mediation, "rewardedPlacements", s.rewardedPlacements);
    r.placement(mediation, "bannerPlacement", s.bannerPlacement);
    if (r.ok()) {
        // A full-screen placement is either an interstitial or a rewarded video,
        // never both. The banner strip has a call of its own, so its number may
        // also name an interstitial (the game's interstitial rotation uses 0).
        std::vector<int> all = s.interstitialPlacements;
        all.insert(all.end(), s.rewardedPlacements.begin(), s.rewardedPlacements.end());
        std::sort(all.begin(), all.end());
        // Sorting puts equal numbers side by side. {1, 2, 3, 5} with {4} passes, {1, 2, 3, 5} with
        // {3} reports 3, and a repeat within one list is caught too.
        if (auto twice = std::adjacent_find(all.begin(), all.end()); twice != all.end())
            r.fail("placements", "should each be used once (" + std::to_string(*twice) + " appears twice)");
    }
    // Cleared before "banner" is looked up, as that key sits at the top level.
    r.setPrefix("");
    const Json* banner = r.object(json, "banner");
    r.setPrefix("banner.");
    r.text(banner, "appId", s.bannerAppId);
    r.text(banner, "adUnitId", s.bannerAdUnitId);
    r.setPrefix("");
    if (json.contains("storePagePrefix")) r.text(&json, "storePagePrefix", s.storePagePrefix);
    r.houseAds(json, "houseAds", s.houseAds);
    if (!r.ok()) {
        Log::error("ads settings: " + r.error() + "; the settings stay as they were");
        return false;
    }
    // Replaces the contents in place: references from current() stay valid, but pointers into the
    // old lists do not.
    state().settings = std::move(s);
    return true;
}

// If the load fails, the caller gets the defaults: empty lists and a banner placement of -1.
const AdSettings& AdSettings::current() {
    if (!state().read) load(std::filesystem::path(PD_SOURCE_DIR) / "data");
    return state().settings;
}

}  // namespace pd
