#pragma once
// A volume where the mission is lost: water, a minefield, the edge of the
// map. The on-foot player (tag "Player") or the sky diver (tag "Diver")
// entering it opens the failure dialogue; after the mission is decided the
// controller ignores it.

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace pd {
class Collider;
}

class LevelFail : public pd::Component {
public:
    void onTriggerEnter(pd::Collider& other) override;

    static void describe(pd::TypeBuilder<LevelFail>& t);
};
