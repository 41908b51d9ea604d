/*
 * Registers a camera state's fields by name, among them the three switches that borrow a value
 * from the default state and the phase that decides when the rig updates.
 */
#include "player/camera_state.h"

void CameraState::describe(pd::TypeBuilder<CameraState>& t) {
    t.field("id", &CameraState::id)
        .field("minAngle", &CameraState::minAngle)
        .field("maxAngle", &CameraState::maxAngle)
        .field("useDefualtPosition", &CameraState::useDefualtPosition)
        .field("pivotPosition", &CameraState::pivotPosition)
        .field("useDefualtCameraZ", &CameraState::useDefualtCameraZ)
        .field("cameraZ", &CameraState::cameraZ)
        .field("useDefualtFov", &CameraState::useDefualtFov)
        .field("cameraFov", &CameraState::cameraFov)
        .field("updateType", &CameraState::updateType);
}
