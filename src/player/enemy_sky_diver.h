#pragma once
// An enemy parachutist with no pilot: it falls with the sky diver's physics,
// opens its parachute near the ground and settles there. It reads no input,
// never turns, does not shake the camera and does nothing on landing.

#include "platform/core/reflect.h"
#include "player/sky_diver.h"

class EnemySkyDiver : public SkyDiver {
public:
    void update() override;

    static void describe(pd::TypeBuilder<EnemySkyDiver>& t);
};
