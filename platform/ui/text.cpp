/*
 * Registers the label's fields on top of those of Graphic, and offers setText to scene events as
 * "SetText".
 */
#include "platform/ui/text.h"

namespace pd {

void Text::describe(TypeBuilder<Text>& t) {
    t.inherit<Graphic>()
        .field("text", &Text::text_)
        .field("fontSize", &Text::fontSize)
        .field("bold", &Text::bold)
        .field("italic", &Text::italic)
        .field("alignment", &Text::alignment)
        .op("SetText", &Text::setText);
}

PD_COMPONENT(Text)

}  // namespace pd
