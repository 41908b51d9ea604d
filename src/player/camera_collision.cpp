// Pulls the follow camera in front of whatever stands between it and the
// pivot: one ray straight back, then four short probes (right, left, up,
// down) from five points along the way back, all 21 against ignoreLayers.

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"
#include "player/camera_manager.h"

void CameraManager::CameraCollision(float targetZ, float& actualZ) {
    pd::GameObject* pivotObject = pivot.get();
    pd::GameObject* holderObject = cameraTrans.get();
    if (!pivotObject || !holderObject) return;
    const pd::Vector3 origin = pivotObject->transform().position();
    const pd::Vector3 d = -pivotObject->transform().forward();
    const float L = std::fabs(targetZ);

    pd::RaycastHit hit;
    if (pd::Physics::raycast(origin, d, hit, L, ignoreLayers, pd::QueryTriggerInteraction::Ignore)) {
        actualZ = -pd::Vector3::Distance(origin, hit.point) / pullInDivisor;
        return;
    }
    const pd::Vector3 right = holderObject->transform().right();
    const pd::Vector3 up = holderObject->transform().up();
    const pd::Vector3 probes[4] = {right, -right, up, -up};
    for (int i = 0; i < sideSamples; ++i) {
        const pd::Vector3 p = origin + d * (static_cast<float>(i) * L * 0.25f);
        for (const pd::Vector3& dir : probes) {
            if (pd::Physics::raycast(p, dir, sideProbeLength, ignoreLayers))
                actualZ = -pd::Vector3::Distance(origin, p) / pullInDivisor;
        }
    }
}
