/*
 * Chooses between free fall and canopy movement by the current state on each update, and opens the
 * canopy once the dive's ground check is set.
 */
#include "player/enemy_sky_diver.h"

void EnemySkyDiver::describe(pd::TypeBuilder<EnemySkyDiver>& t) { t.inherit<SkyDiver>(); }
PD_COMPONENT(EnemySkyDiver)

void EnemySkyDiver::update() {
    if (curSate == DiveState::parachute) {
        HandleParachuteMovement();
        HandleGround(parachuteGroundCheck, parachuteGroundDis);
        return;
    }
    HandleDiveMovement();
    HandleGround(diveGroundCheck, diveGroundDis);
    if (diveGroundCheck) openCanopy();
}
