#pragma once
// The display row of a settings dialogue: fullscreen on or off, and whether
// the on-screen touch controls show (Auto: when touch is in use; On; Off).
// Both are stored settings, applied at once: the window follows "fullscreen"
// and the touch controls follow "touchControls".

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class Image;
class Text;

class ScreenSettings : public Component {
public:
    static constexpr const char* fullscreenKey = "fullscreen";
    static constexpr const char* touchControlsKey = "touchControls";
    enum TouchControls { Auto = 0, On = 1, Off = 2 };

    Ref<Text> fullscreenLabel;
    // The Auto, On and Off buttons; the stored choice is drawn in selectedColor.
    std::vector<Ref<Image>> touchControlButtons;
    Color selectedColor{0.78f, 0.53f, 0.18f, 1.0f};
    Color normalColor{0.35f, 0.38f, 0.36f, 1.0f};

    static bool fullscreen();
    // Out of range stored values read as Auto.
    static int touchControls();

    void toggleFullscreen();
    // 0 Auto, 1 On, 2 Off; anything else is an error line and changes nothing.
    void setTouchControls(int mode);

    void onEnable() override;

    static void describe(TypeBuilder<ScreenSettings>& t);

private:
    void show() const;
};

}  // namespace pd
