/*
 * Keeps the look sensitivity and inversion in PlayerPrefs and mirrors them on a slider and a
 * label. The getters go to the stored values and the component holds no copy. Sensitivity is
 * clamped on reading as well as on writing, so an out-of-range value stored elsewhere is still
 * limited.
 */
#include "platform/input/look_settings.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace pd {
namespace {

float clampSensitivity(float v) {
    if (std::isnan(v)) return 1.0f;
    return Mathf::Clamp(v, LookSettings::minSensitivity, LookSettings::maxSensitivity);
}

}  // namespace

float LookSettings::sensitivityMultiplier() { return clampSensitivity(PlayerPrefs::GetFloat(sensitivityKey, 1.0f)); }

// Any non-zero number counts as inverted, so toggling a stored 5 writes 0.
bool LookSettings::invertLook() { return PlayerPrefs::GetInt(invertKey, 0) != 0; }

void LookSettings::applySensitivity() {
    Slider* s = sensitivity.get();
    if (!s) {
        Log::error("LookSettings on " + gameObject().name() + ": no sensitivity slider");
        return;
    }
    PlayerPrefs::SetFloat(sensitivityKey, clampSensitivity(s->value()));
}

void LookSettings::toggleInvert() {
    PlayerPrefs::SetInt(invertKey, invertLook() ? 0 : 1);
    showInvert();
}

void LookSettings::onEnable() {
    // Set without notifying, so showing the row does not run the slider's change listeners.
    if (Slider* s = sensitivity.get()) s->setValueWithoutNotify(sensitivityMultiplier());
    showInvert();
}

void LookSettings::showInvert() const {
    if (Text* t = invertLabel.get()) t->setText(invertLook() ? "Invert look: On" : "Invert look: Off");
}

void LookSettings::describe(TypeBuilder<LookSettings>& t) {
    t.field("sensitivity", &LookSettings::sensitivity)
        .field("invertLabel", &LookSettings::invertLabel)
        .op("ApplySensitivity", &LookSettings::applySensitivity)
        .op("ToggleInvert", &LookSettings::toggleInvert);
}

PD_COMPONENT(LookSettings)

}  // namespace pd
