/*
 * Looks up a graphic's screen rectangle from the RectTransform beside it, leaving the caller's
 * rect untouched when there is none.
 */
#include "platform/ui/graphic.h"

#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"

namespace pd {

bool Graphic::screenRect(Rect& out) const {
    const auto* rt = getComponent<RectTransform>();
    if (!rt) return false;
    out = rt->screenRect();
    return true;
}

void Graphic::describe(TypeBuilder<Graphic>& t) {
    t.field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace pd
