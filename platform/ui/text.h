/*
 * Keeps a label's string and style as plain data; setting them stores the value and does nothing
 * more.
 */
#pragma once
// A text label. Labels let the pointer through unless raycastTarget is set.

#include <string>

#include "platform/ui/graphic.h"

namespace pd {

// The names are listed again in PD_ENUM_NAMES below, so a new anchor has to be added in both
// places.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text : public Graphic {
public:
    Text() : Graphic(false) {}

    // Refers to the label's own string, so it changes with the next setText and must not outlive
    // the label.
    const std::string& text() const { return text_; }
    void setText(std::string text) { text_ = std::move(text); }

    int fontSize = 14;
    bool bold = false;
    bool italic = false;
    TextAnchor alignment = TextAnchor::UpperLeft;

    static void describe(TypeBuilder<Text>& t);

private:
    std::string text_;
};

}  // namespace pd

PD_ENUM_NAMES(pd::TextAnchor, {"UpperLeft", pd::TextAnchor::UpperLeft}, {"UpperCenter", pd::TextAnchor::UpperCenter},
              {"UpperRight", pd::TextAnchor::UpperRight}, {"MiddleLeft", pd::TextAnchor::MiddleLeft},
              {"MiddleCenter", pd::TextAnchor::MiddleCenter}, {"MiddleRight", pd::TextAnchor::MiddleRight},
              {"LowerLeft", pd::TextAnchor::LowerLeft}, {"LowerCenter", pd::TextAnchor::LowerCenter},
              {"LowerRight", pd::TextAnchor::LowerRight})
