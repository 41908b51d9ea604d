#pragma once
// A sprite or a flat tinted rect. Images block the pointer by default.

#include <string>

#include "platform/ui/graphic.h"

namespace pd {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

// A float that stays within 0..1 however it is written, scene files and
// writes by name included; NaN reads as 0.
struct Fraction {
    float value = 1.0f;
    static float clamp(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
};

template <>
struct Codec<Fraction> {
    static std::string label() { return "number in 0..1"; }
    static bool read(Fraction& v, const Json& j, ReadContext& ctx) {
        float f = 0.0f;
        if (!Codec<float>::read(f, j, ctx)) return false;
        v.value = Fraction::clamp(f);
        return true;
    }
    static Json write(const Fraction& v, WriteContext& w) { return Codec<float>::write(v.value, w); }
};

class Image : public Graphic {
public:
    Image() : Graphic(true) {}

    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Which edge (or, for radial fills, which quarter) the fill grows from.
    int fillOrigin = 0;

    // How much of a Filled image shows.
    float fillAmount() const { return fillAmount_.value; }
    void setFillAmount(float amount) { fillAmount_.value = Fraction::clamp(amount); }

    static void describe(TypeBuilder<Image>& t);

private:
    Fraction fillAmount_;
};

}  // namespace pd

PD_ENUM_NAMES(pd::ImageType, {"Simple", pd::ImageType::Simple}, {"Sliced", pd::ImageType::Sliced},
              {"Filled", pd::ImageType::Filled})
PD_ENUM_NAMES(pd::FillMethod, {"Horizontal", pd::FillMethod::Horizontal}, {"Vertical", pd::FillMethod::Vertical},
              {"Radial360", pd::FillMethod::Radial360})
