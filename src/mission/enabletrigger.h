#pragma once
// Reveals an object (a map, a way on) when the player walks in.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

class enabletrigger : public pd::Component {
public:
    pd::Ref<pd::GameObject> map;

    void onTriggerEnter(pd::Collider& other) override;

    static void describe(pd::TypeBuilder<enabletrigger>& t);
};
