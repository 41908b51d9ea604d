#pragma once
// Lets scene events switch an object on or off: a button that closes its own
// dialogue binds "SetActive" with false on the dialogue's ActiveSwitch.

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace pd {

class ActiveSwitch final : public Component {
public:
    // Switches this component's object.
    void SetActive(bool active);

    static void describe(TypeBuilder<ActiveSwitch>& t);
};

}  // namespace pd
