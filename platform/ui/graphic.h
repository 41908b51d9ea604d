#pragma once
// What Text and Image share: a tint and whether the graphic catches the
// pointer. A graphic is laid out by the RectTransform on its object; without
// one it covers nothing and is never hit.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/ui/rect.h"

namespace pd {

class Graphic : public Component {
public:
    Color color = Color::white();
    // A raycast target blocks the pointer, whether or not a control above it takes the event.
    bool raycastTarget = true;

    // The rect of the object's RectTransform; false when there is none.
    bool screenRect(Rect& out) const;

    static void describe(TypeBuilder<Graphic>& t);

protected:
    explicit Graphic(bool raycastTargetByDefault) : raycastTarget(raycastTargetByDefault) {}
};

}  // namespace pd
