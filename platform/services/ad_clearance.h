#pragma once
// Keeps a dialogue clear of the banner ads on the screen: its content (every
// child, moved as one) slides into the middle of the largest part of the
// screen no banner covers (beside the large banner of a mission's end, above
// the strip along the bottom) and back to where the scene put it once the
// banners go. The dialogue's own image (the dimmed backdrop) stays where it
// is. Slides run in real time, as the game may be held still meanwhile; a
// dialogue that opens while a banner is up appears in its place at once.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/ui/rect.h"

namespace pd {

class AdClearance : public Component {
public:
    // Canvas units kept free between the content and an ad.
    float margin = 16.0f;
    // How fast the content follows, per second.
    float follow = 12.0f;

    // The content's offset from its place in the scene now, in canvas units.
    Vector2 shift() const { return applied_; }
    // Where no banner covers the screen, for content of `content`'s size and
    // place: the screen itself when it does not meet any of `ads`.
    static Rect freeArea(const Rect& screen, const Rect& content, const std::vector<Rect>& ads, float margin);

    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

    static void describe(TypeBuilder<AdClearance>& t);

private:
    Vector2 wanted() const;
    void apply(Vector2 shift);

    Vector2 applied_{};
};

}  // namespace pd
