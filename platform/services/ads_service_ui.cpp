/*
 * Builds canvases, images, texts and buttons from a name and a box, and composes them into a
 * house-ad promotion. Each object made here goes through one placing step that turns its box into
 * anchors, size and offset. An ad taken from the rotation is laid out under a parent in one of
 * three shapes, and a tile can then be fitted to the size of its view. That fitting finds children
 * by path, so the names given while building and the paths used while fitting must change
 * together.
 */
#include "platform/services/ads_service_ui.h"

#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/core/transform.h"

namespace pd::service_detail {
namespace {

// Anchors are fractions of the parent, and size is added to the span between them. UiBox::fill()
// has zero size and so matches the parent, while UiBox::at() has equal anchors, so its size is the
// whole extent.
void place(GameObject& g, const UiBox& box) {
    auto* rt = g.addComponent<RectTransform>();
    rt->anchorMin = box.anchorMin;
    rt->anchorMax = box.anchorMax;
    rt->sizeDelta = box.size;
    rt->anchoredPosition = box.position;
}

}  // namespace

GameObject& makeScreenRoot(const std::string& name, int sortingOrder) {
    GameObject* root = GameObject::create(name);
    auto* canvas = root->addComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    place(*root, UiBox::fill());
    World::current().dontDestroyOnLoad(*root);
    return *root;
}

GameObject& addImage(GameObject& parent, const std::string& name, const UiBox& box, Color color) {
    GameObject* g = GameObject::create(name, &parent.transform());
    place(*g, box);
    g->addComponent<Image>()->color = color;
    return *g;
}

Text& addText(GameObject& parent, const std::string& name, const UiBox& box, const std::string& text, int fontSize) {
    GameObject* g = GameObject::create(name, &parent.transform());
    place(*g, box);
    auto* label = g->addComponent<Text>();
    label->setText(text);
    label->fontSize = fontSize;
    // A default that suits button labels; lettering() sets its own alignment afterwards.
    label->alignment = TextAnchor::MiddleCenter;
    return *label;
}

Button& addButton(GameObject& parent, const std::string& name, const UiBox& box, const std::string& label,
                  std::function<void()> onClick) {
    GameObject& g = addImage(parent, name, box, Color(0.2f, 0.2f, 0.2f, 0.9f));
    // addImage() has just added the Image, so the lookup finds one.
    g.getComponent<Image>()->sprite = "rounded";
    addText(g, "Label", UiBox::fill(), label, 24);
    auto* button = g.addComponent<Button>();
    button->onClick.addListener(std::move(onClick));
    return *button;
}

namespace {

// The game's colours: dark field green, brass lettering, the orange of its buttons.
constexpr Color kHeadline{0.878f, 0.753f, 0.478f, 1.0f};
constexpr Color kBodyText{0.84f, 0.87f, 0.85f, 1.0f};
constexpr Color kAction{0.784f, 0.529f, 0.18f, 1.0f};
constexpr Color kBadgeText{0.12f, 0.14f, 0.13f, 1.0f};

// With zero size the box is exactly the area between the two corners: {0.44, 0.1} to {0.9, 0.3}
// covers 46% of the parent's width and 20% of its height.
UiBox span(Vector2 min, Vector2 max) { return {min, max, {}, {}}; }

Text& lettering(GameObject& parent, const std::string& name, const UiBox& box, const std::string& text, int size,
                bool bold, Color color, TextAnchor alignment) {
    Text& t = addText(parent, name, box, text, size);
    t.bold = bold;
    t.color = color;
    t.alignment = alignment;
    // Keeps the words from catching presses, which can then reach what lies beneath; picture()
    // does the same for its images.
    t.raycastTarget = false;
    return t;
}

Image& picture(GameObject& parent, const std::string& name, const UiBox& box, const std::string& sprite, Color color) {
    auto* image = addImage(parent, name, box, color).getComponent<Image>();
    image->sprite = sprite;
    image->raycastTarget = false;
    return *image;
}

}  // namespace

// The turn is taken modulo the present list size, so it stays in range even if a later load
// changes the number of ads: with three ads the turns give 0, 1, 2, 0. An empty list uses up no
// turn. The pointer leads into the current settings, so use it before another load replaces them.
const HouseAd* nextHouseAd() {
    const std::vector<HouseAd>& ads = AdSettings::current().houseAds;
    if (ads.empty()) return nullptr;
    static std::size_t turn = 0;
    return &ads[turn++ % ads.size()];
}

// The shape decides the proportions, the font sizes and which parts exist, while the child names
// stay the same for each shape. Returns the new "Promo" object, which fitTile() expects.
GameObject& addPromotion(GameObject& parent, const HouseAd& ad, PromoShape shape) {
    GameObject* promo = GameObject::create("Promo", &parent.transform());
    place(*promo, UiBox::fill());
    const Color glow{ad.color.r, ad.color.g, ad.color.b, 0.18f};
    const bool card = shape == PromoShape::Card, strip = shape == PromoShape::Strip;
    // Tiles are sized by fitTile; these are their proportions at a 300 x 250 view.
    const Vector2 pictureAt = card ? Vector2{0.22f, 0.5f} : strip ? Vector2{0.0f, 0.5f} : Vector2{0.5f, 0.64f};
    // The tile's 105 is 0.42 of the shorter side of a 300 x 250 view, the same fraction fitTile()
    // applies.
    const float side = card ? 230.0f : strip ? 40.0f : 105.0f;
    // The strip's picture is anchored to the left edge, so it needs this shift to move inwards.
    const Vector2 offset = strip ? Vector2{70.0f, 0.0f} : Vector2{};
    // The halo is 1.3 times the picture, 299 units for a card, and is created first so that it
    // comes before the picture among the children.
    if (!strip) picture(*promo, "Glow", UiBox::at(pictureAt, {side * 1.3f, side * 1.3f}, offset), "circle", glow);
    Image& pic = picture(*promo, "Picture", UiBox::at(pictureAt, {side, side}, offset), ad.picture, ad.color);
    // The badge is a child of the picture and follows it when it moves. A strip leaves it out even
    // if the ad has one.
    if (!ad.badge.empty() && !strip) {
        Image& badge = picture(pic.gameObject(), "Badge", UiBox::at({0.88f, 0.88f}, {side * 0.38f, side * 0.38f}),
                               "circle", kHeadline);
        lettering(badge.gameObject(), "Label", UiBox::fill(), ad.badge, card ? 34 : 16, true, kBadgeText,
                  TextAnchor::MiddleCenter);
    }
    if (card) {
        lettering(*promo, "Headline", span({0.44f, 0.64f}, {0.96f, 0.88f}), ad.title, 46, true, kHeadline,
                  TextAnchor::MiddleLeft);
        lettering(*promo, "Body", span({0.44f, 0.36f}, {0.96f, 0.62f}), ad.text, 28, false, kBodyText,
                  TextAnchor::MiddleLeft);
    } else if (strip) {
        lettering(*promo, "Headline", span({0.085f, 0.0f}, {0.36f, 1.0f}), ad.title, 24, true, kHeadline,
                  TextAnchor::MiddleLeft);
        lettering(*promo, "Body", span({0.36f, 0.0f}, {0.76f, 1.0f}), ad.text, 18, false, kBodyText,
                  TextAnchor::MiddleLeft);
    } else {
        lettering(*promo, "Headline", span({0.05f, 0.28f}, {0.95f, 0.42f}), ad.title, 20, true, kHeadline,
                  TextAnchor::MiddleCenter);
        lettering(*promo, "Body", span({0.06f, 0.17f}, {0.94f, 0.29f}), ad.text, 12, false, kBodyText,
                  TextAnchor::MiddleCenter);
    }
    // The bottom of the card and tile, or the right end of the strip, left free by the headline
    // and body boxes above.
    const UiBox actionBox = card    ? span({0.44f, 0.1f}, {0.9f, 0.3f})
                            : strip ? span({0.78f, 0.12f}, {0.985f, 0.88f})
                                    : span({0.12f, 0.03f}, {0.88f, 0.15f});
    Image& action = picture(*promo, "Action", actionBox, "rounded", kAction);
    action.type = ImageType::Sliced;
    lettering(action.gameObject(), "Label", UiBox::fill(), ad.action, card ? 28 : strip ? 18 : 13, true,
              Color::white(), TextAnchor::MiddleCenter);
    return *promo;
}

// Positions are anchored fractions and need no change; only picture sides and font sizes are
// recomputed. The picture follows the shorter side and the lettering the height, so a 300 x 250
// view gives a side of 105 and a headline of 20. Call it again whenever the view's size changes.
void fitTile(GameObject& promo, Vector2 size) {
    // At least 1, so a view with no size yet still gives positive sides.
    const float shortest = Mathf::Max(1.0f, Mathf::Min(size.x, size.y));
    const auto resize = [&](const char* path, float side) {
        // A path that isn't there is skipped, as "Picture/Badge" is for an ad without a badge.
        if (Transform* t = promo.transform().find(path))
            if (auto* rt = t->gameObject().getComponent<RectTransform>()) rt->sizeDelta = {side, side};
    };
    const float side = 0.42f * shortest;
    resize("Picture", side);
    resize("Glow", side * 1.3f);
    resize("Picture/Badge", side * 0.38f);
    const auto font = [&](const char* path, float fraction) {
        if (Transform* t = promo.transform().find(path))
            if (auto* text = t->gameObject().getComponent<Text>())
                text->fontSize = Mathf::Max(8, Mathf::RoundToInt(size.y * fraction));
    };
    // Fonts never go below 8: in a view 100 high the body would come to 5 and is raised to 8.
    font("Headline", 0.08f);
    font("Body", 0.048f);
    font("Action/Label", 0.055f);
    font("Picture/Badge/Label", 0.065f);
}

}  // namespace pd::service_detail
