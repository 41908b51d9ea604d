#include "app/autoplay.h"
#include "mission/gameplay_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"

namespace pd::app {

bool Autoplay::rewardChest(InputState& input, Gameplay_Script_Handler& mission) {
    GameObject* screen = mission.ChestBox.get();
    if (!screen || !screen->activeInHierarchy()) return false;
    // The claim button comes up once the reveal is over; until then the chest is tapped open, once.
    if (Button* claim = buttonCalling(*screen, "next_button_pressed")) {
        clickWithPointer(input, *claim);
    } else if (Button* open = buttonCalling(*screen, "ChestBoxOpener")) {
        clickWithPointer(input, *open);
    }
    return true;
}

}  // namespace pd::app
