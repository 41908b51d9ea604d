#pragma once
// A head-up display label that shows the ammunition count of one of the
// player's weapons (the grenades), refreshed once per second of game time.

#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/kit/weapon_slot.h"
#include "platform/ui/text.h"

class GernadeCountHandler : public pd::Component {
public:
    // The kit weapon whose count is shown.
    pd::Ref<pd::WeaponSlot> Ref;
    // The label on this object, found when it starts.
    pd::Ref<pd::Text> textComponent;

    static constexpr float refreshSeconds = 1.0f;

    // Refreshes the label once a second for as long as it runs.
    pd::Routine UpdateAmmo();

    void start() override;
    void onEnable() override;

    static void describe(pd::TypeBuilder<GernadeCountHandler>& t);

private:
    pd::RoutineHandle refresh_;
    bool begun_ = false;  // start has run: later enables restart the refresh
};
