/*
 * Registers an image's fields on top of the graphic's; fillAmount is bound as a Fraction, so reads
 * are clamped.
 */
#include "platform/ui/image.h"

namespace pd {

void Image::describe(TypeBuilder<Image>& t) {
    t.inherit<Graphic>()
        .field("sprite", &Image::sprite)
        .field("type", &Image::type)
        .field("fillAmount", &Image::fillAmount_)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin);
}

PD_COMPONENT(Image)

}  // namespace pd
