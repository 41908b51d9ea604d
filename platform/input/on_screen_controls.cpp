/*
 * Switches one object on or off to match wanted(), once on awake and again on every update. The
 * shared override is consulted first, then the stored mode, and in Auto the last input device.
 */
#include "platform/input/on_screen_controls.h"

#include <set>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"

namespace pd {
namespace {

bool g_alwaysShown = false;

int storedMode() {
    // An absent setting reads as Auto.
    const int mode = PlayerPrefs::GetInt(OnScreenControls::settingKey, OnScreenControls::Auto);
    if (mode >= OnScreenControls::Auto && mode <= OnScreenControls::Off) return mode;
    // Once per value: the setting is read every frame.
    static std::set<int> reported;
    // insert() reports true only for a value not seen before, so a stored 7 logs once and a later
    // 9 logs once more.
    if (reported.insert(mode).second)
        Log::error("OnScreenControls: stored \"" + std::string(OnScreenControls::settingKey) + "\" " +
                   std::to_string(mode) + " is not 0 (Auto), 1 (On) or 2 (Off); using Auto");
    return OnScreenControls::Auto;
}

}  // namespace

void OnScreenControls::describe(TypeBuilder<OnScreenControls>& t) { t.field("controls", &OnScreenControls::controls); }
PD_COMPONENT(OnScreenControls)

void OnScreenControls::setAlwaysShown(bool shown) { g_alwaysShown = shown; }
bool OnScreenControls::alwaysShown() { return g_alwaysShown; }

bool OnScreenControls::wanted() {
    // Returns before the setting is read, so a bad stored value is not reported while the override
    // is on.
    if (g_alwaysShown) return true;
    switch (storedMode()) {
        case On: return true;
        case Off: return false;
        default: return Input::lastDevice() == InputDevice::Touch;
    }
}

// As the scene is built, so a desktop player never sees them flash up.
void OnScreenControls::awake() { apply(); }
void OnScreenControls::update() { apply(); }

void OnScreenControls::apply() {
    GameObject* g = controls.get();
    if (!g) return;
    const bool shown = wanted();
    // Without the comparison setActive() would be called on every frame.
    if (g->activeSelf() != shown) g->setActive(shown);
}

}  // namespace pd
