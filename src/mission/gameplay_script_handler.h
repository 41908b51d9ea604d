#pragma once
// The mission controller. Declared so far only as far as other parts of the
// game reach it: its class-wide reference and the look-input switch. The
// mission start, objectives, HUD, pause and mission end come with it.

#include "platform/core/component.h"
#include "platform/core/object.h"

class Gameplay_Script_Handler : public pd::Component {
public:
    // The controller of the mission scene now loaded; empty elsewhere.
    static inline pd::Ref<Gameplay_Script_Handler> gsh;

    // The on-foot player's look input is honoured; cleared while paused.
    bool allowMouseInput = true;

    void awake() override { gsh = this; }
};
