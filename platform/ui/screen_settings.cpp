/*
 * Keeps the two display choices in PlayerPrefs and paints them on the dialogue. The setters write
 * the preference and then call show, which reads it back, so the label and buttons reflect what is
 * stored rather than a copy held here. onEnable calls show too, which picks up changes made while
 * the dialogue was closed.
 */
#include "platform/ui/screen_settings.h"

#include <string>

#include "platform/core/log.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace pd {

void ScreenSettings::describe(TypeBuilder<ScreenSettings>& t) {
    t.field("fullscreenLabel", &ScreenSettings::fullscreenLabel)
        .field("touchControlButtons", &ScreenSettings::touchControlButtons)
        .field("selectedColor", &ScreenSettings::selectedColor)
        .field("normalColor", &ScreenSettings::normalColor)
        .op("toggleFullscreen", &ScreenSettings::toggleFullscreen)
        .op("setTouchControls", &ScreenSettings::setTouchControls);
}
PD_COMPONENT(ScreenSettings)

bool ScreenSettings::fullscreen() { return PlayerPrefs::GetInt(fullscreenKey, 0) != 0; }

int ScreenSettings::touchControls() {
    const int mode = PlayerPrefs::GetInt(touchControlsKey, Auto);
    // A stored 7 comes back as Auto, but the preference itself is not rewritten.
    return mode >= Auto && mode <= Off ? mode : Auto;
}

void ScreenSettings::toggleFullscreen() {
    PlayerPrefs::SetInt(fullscreenKey, fullscreen() ? 0 : 1);
    show();
}

void ScreenSettings::setTouchControls(int mode) {
    if (mode < Auto || mode > Off) {
        Log::error("ScreenSettings: touch controls mode " + std::to_string(mode) + " is not 0 (Auto), 1 (On) or 2 (Off)");
        return;
    }
    PlayerPrefs::SetInt(touchControlsKey, mode);
    show();
}

void ScreenSettings::onEnable() { show(); }

void ScreenSettings::show() const {
    if (Text* label = fullscreenLabel.get()) label->setText(fullscreen() ? "Fullscreen: On" : "Fullscreen: Off");
    const int mode = touchControls();
    // The index in the list is the mode, so the buttons must stand in the order Auto, On, Off; an
    // empty entry still takes up its place.
    for (std::size_t i = 0; i < touchControlButtons.size(); ++i)
        if (Image* b = touchControlButtons[i].get())
            b->color = static_cast<int>(i) == mode ? selectedColor : normalColor;
}

}  // namespace pd
