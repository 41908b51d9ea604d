#pragma once
// Opening and closing a screen or dialogue from scene events: buttons call
// Show, Hide or Toggle on it. Screens that should not show through it (the
// screen it opened from, a 3D stage behind it) go in hideWhileShown: they are
// hidden while this object is active and get back the state they had when it
// closes.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class ShowHide : public Component {
public:
    std::vector<Ref<GameObject>> hideWhileShown;

    void Show();
    void Hide();
    void Toggle();

    void onEnable() override;
    void onDisable() override;

    static void describe(TypeBuilder<ShowHide>& t);

private:
    // What each of hideWhileShown was when this object opened.
    std::vector<bool> wasActive_;
};

}  // namespace pd
