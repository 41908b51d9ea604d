#pragma once
// The third-person camera rig that follows the sky diver. The rig root (this
// object) follows the target and turns about the vertical; a pivot below it
// tilts; a holder below the pivot sets how far behind it the main camera
// hangs. Named states set the tilt limits, pivot offset, distance, field of
// view and the phase the rig updates in. Geometry between the pivot and the
// camera pulls the camera in (one back ray and twenty short side probes).

#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/look/camera.h"
#include "player/camera_state.h"

class CameraManager : public pd::Component {
public:
    bool holdCamera = false;
    bool addDefualtAsNormal = false;
    pd::Ref<pd::GameObject> target;
    std::string activeStateID;
    float moveSpeed = 5.0f;
    float turnSpeed = 1.5f;
    float turnSpeedController = 5.5f;
    float turnSmooth = 0.1f;
    bool isController = false;
    bool isSmoothFollow = false;
    bool lockCursor = false;
    pd::Ref<pd::GameObject> pivot;
    pd::Ref<pd::GameObject> cameraTrans;
    static inline pd::Ref<CameraManager> _instance;
    // Layers the collision rays test; nothing else stops them.
    int ignoreLayers = 0;
    pd::Vector3 targetPosition;
    pd::Vector3 targetPosOffset;
    float x = 0.0f;
    float y = 0.0f;
    float lookAngle = 0.0f;
    float tiltAngle = 0.0f;
    float smoothX = 0.0f;
    float smoothY = 0.0f;
    float smoothXvelocity = 0.0f;
    float smoothYvelocity = 0.0f;
    // States are shared records: the one in force is one of these (or the
    // default), so an edit of it shows at once.
    std::vector<std::shared_ptr<CameraState>> cameraStates;
    std::shared_ptr<CameraState> activeState;
    std::shared_ptr<CameraState> defualtState;

    static constexpr float smoothFollowPitch = 10.0f;
    static constexpr float turnRate = 5.0f;
    static constexpr float placeRate = 5.0f;
    static constexpr int sideSamples = 5;
    static constexpr float sideProbeLength = 1.0f;
    static constexpr float pullInDivisor = 1.5f;

    // The rig of the loaded scene, found once and kept until it is destroyed.
    static CameraManager* Instance();

    CameraState* GetState(const std::string& id) const;
    void ChangeState(const std::string& id);
    void ChangeState(const std::string& id, bool doSmoothCam);
    void ChangeState(const std::string& id, bool doSmoothCam, bool iscontroller);
    void HandleAll();
    // Pulls the camera in when geometry is in the way; actualZ is in/out.
    void CameraCollision(float targetZ, float& actualZ);

    // The rig found its pivot, holder and main camera at start-up.
    bool ready() const { return ready_; }

    void start() override;
    void update() override;
    void lateUpdate() override;
    void fixedUpdate() override;

    static void describe(pd::TypeBuilder<CameraManager>& t);

private:
    bool updatesIn(UpdateType phase) const { return activeState && activeState->updateType == phase; }
    void followSmoothly(pd::Transform& rig, float dt);
    void look(pd::Transform& rig, pd::Transform& pivotNode, float dt);
    void place(pd::Transform& pivotNode, pd::Transform& holder, float dt);
    const CameraState& from(bool useDefault) const;

    bool ready_ = false;
    pd::Ref<pd::Camera> mainCamera_;
};
