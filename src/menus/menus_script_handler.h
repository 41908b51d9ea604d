#pragma once
// The main menu's controller. Declared so far only as far as other parts of
// the game reach it: its class-wide reference and the labels that show the
// cash balance. Its screens, level selection and settings come with the menu.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/text.h"

class Menus_Script_Handler : public pd::Component {
public:
    // The menu controller of the menu scene now loaded; empty elsewhere.
    static inline pd::Ref<Menus_Script_Handler> msh;

    // Every label in the menu that shows the cash balance.
    std::vector<pd::Ref<pd::Text>> CoinsTextarray;

    void awake() override { msh = this; }
};
