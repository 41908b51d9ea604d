#pragma once
// Shows, at the landing site of the first mission, the model of the
// character the player chose.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

class LandingCharacter : public pd::Component {
public:
    // One model per selectable character, by character number.
    std::vector<pd::Ref<pd::GameObject>> LandingChars;

    void LandingCharOn();

    void awake() override;

    static void describe(pd::TypeBuilder<LandingCharacter>& t);
};
