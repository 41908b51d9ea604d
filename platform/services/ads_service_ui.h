#pragma once
// Building blocks of the screens the platform services put over the game
// (ads, the banner, the quit dialogue, toasts). They are ordinary UI objects,
// so a renderer draws them and the script driver clicks them by path. Each
// screen is a root object with its own canvas, kept across scene loads.

#include <functional>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/services/ads_settings.h"

namespace pd {
class Button;
class Text;
}  // namespace pd

namespace pd::service_detail {

// Above every canvas of the game; a toast stays readable over everything else.
inline constexpr int kBannerSortingOrder = 29000;
inline constexpr int kAdOverlaySortingOrder = 30000;
inline constexpr int kDialogSortingOrder = 31000;
inline constexpr int kToastSortingOrder = 32000;

// Where an element sits in its parent (canvas units; see RectTransform).
struct UiBox {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 size{};
    Vector2 position{};

    static UiBox fill() { return {{0.0f, 0.0f}, {1.0f, 1.0f}, {}, {}}; }
    static UiBox at(Vector2 anchor, Vector2 size, Vector2 position = {}) { return {anchor, anchor, size, position}; }
};

// A root object with a screen-space canvas covering the screen, moved to the
// objects that survive scene loads. Call outside a scene build only.
GameObject& makeScreenRoot(const std::string& name, int sortingOrder);
GameObject& addImage(GameObject& parent, const std::string& name, const UiBox& box, Color color);
Text& addText(GameObject& parent, const std::string& name, const UiBox& box, const std::string& text, int fontSize);
// A button with an image behind it and a child "Label" with the text.
Button& addButton(GameObject& parent, const std::string& name, const UiBox& box, const std::string& label,
                  std::function<void()> onClick);

// The house ads: the game's own promotions (AdSettings::houseAds), drawn in
// its style, each with its picture, title, line of text and call to action.
enum class PromoShape {
    Card,   // the middle of a full-screen ad
    Strip,  // the banner strip along the bottom
    Tile,   // the large banner beside a dialogue (sized by fitTile)
};
// The next house ad in turn (one rotation for every ad screen of the
// process); nullptr when the settings have none.
const HouseAd* nextHouseAd();
// Fills `parent` with "Promo": "Glow", "Picture" (with its "Badge"),
// "Headline", "Body" and "Action" (with its "Label").
GameObject& addPromotion(GameObject& parent, const HouseAd& ad, PromoShape shape);
// Sizes a Tile's picture and its lettering to a view of `size` canvas units.
void fitTile(GameObject& promo, Vector2 size);

}  // namespace pd::service_detail
