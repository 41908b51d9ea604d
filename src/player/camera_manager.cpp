// The follow camera rig: start-up, states, the update in the state's phase,
// smooth follow, free look and placement. The collision test is in
// camera_collision.cpp.

#include "player/camera_manager.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/input/input.h"

void CameraManager::describe(pd::TypeBuilder<CameraManager>& t) {
    using C = CameraManager;
    // ChangeState has three overloads; the cast in its entry picks the one that takes only an id,
    // as the bare name would be ambiguous.
    t.field("holdCamera", &C::holdCamera)
        .field("addDefualtAsNormal", &C::addDefualtAsNormal)
        .field("target", &C::target)
        .field("activeStateID", &C::activeStateID)
        .field("moveSpeed", &C::moveSpeed)
        .field("turnSpeed", &C::turnSpeed)
        .field("turnSpeedController", &C::turnSpeedController)
        .field("turnSmooth", &C::turnSmooth)
        .field("isController", &C::isController)
        .field("isSmoothFollow", &C::isSmoothFollow)
        .field("lockCursor", &C::lockCursor)
        .field("pivot", &C::pivot)
        .field("cameraTrans", &C::cameraTrans)
        .field("ignoreLayers", &C::ignoreLayers)
        .field("targetPosition", &C::targetPosition)
        .field("targetPosOffset", &C::targetPosOffset)
        .field("x", &C::x)
        .field("y", &C::y)
        .field("lookAngle", &C::lookAngle)
        .field("tiltAngle", &C::tiltAngle)
        .field("smoothX", &C::smoothX)
        .field("smoothY", &C::smoothY)
        .field("smoothXvelocity", &C::smoothXvelocity)
        .field("smoothYvelocity", &C::smoothYvelocity)
        .field("cameraStates", &C::cameraStates)
        .op("ChangeState", static_cast<void (C::*)(const std::string&)>(&C::ChangeState))
        .op("HandleAll", &C::HandleAll);
}
PD_COMPONENT(CameraManager)

CameraManager* CameraManager::Instance() {
    // The search runs only while the kept reference is empty, so a scene without a rig is
    // searched, and the message logged, on every call.
    if (!_instance.get()) {
        if (pd::World* world = pd::World::currentOrNull()) _instance = world->findObjectOfType<CameraManager>();
        if (!_instance.get()) pd::Log::info("There Is No CameraManager In The Scene");
    }
    return _instance.get();
}

// The first match wins and empty entries are skipped. The pointer is borrowed from the shared
// record, so callers must not delete it; an unknown id gives null.
CameraState* CameraManager::GetState(const std::string& id) const {
    for (const auto& s : cameraStates)
        if (s && s->id == id) return s.get();
    return nullptr;
}

// An unknown id leaves the state in force untouched. The default state can be chosen again by its
// id only if start added it to cameraStates.
void CameraManager::ChangeState(const std::string& id) {
    if (activeState && activeState->id == id) return;
    for (const auto& s : cameraStates) {
        if (s && s->id == id) {
            activeState = s;
            activeStateID = s->id;
            return;
        }
    }
}

// The follow mode is set before the lookup, so it changes even when the id is unknown or already
// active.
void CameraManager::ChangeState(const std::string& id, bool doSmoothCam) {
    isSmoothFollow = doSmoothCam;
    ChangeState(id);
}

void CameraManager::ChangeState(const std::string& id, bool doSmoothCam, bool iscontroller) {
    isController = iscontroller;
    isSmoothFollow = doSmoothCam;
    ChangeState(id);
}

void CameraManager::start() {
    pd::Camera* camera = pd::Camera::main();
    if (!camera) {
        pd::Log::error("There is No Camera Taged as Main Camera");
        return;
    }
    // The rig is found upwards from the camera: its parent is the holder and the holder's parent
    // is the pivot. Leaving early keeps ready_ false, and HandleAll then does nothing.
    pd::Transform* holder = camera->transform().parent();
    pd::Transform* pivotNode = holder ? holder->parent() : nullptr;
    if (!pivotNode) {
        pd::Log::error("CameraManager '" + gameObject().path() + "': the main camera '" + camera->gameObject().path() +
                       "' does not hang under a pivot and a camera holder; the rig stays still");
        return;
    }
    mainCamera_ = camera;
    cameraTrans = &holder->gameObject();
    pivot = &pivotNode->gameObject();

    auto made = std::make_shared<CameraState>();
    made->id = "defualt";
    made->minAngle = -5.0f;
    made->maxAngle = 60.0f;
    // Field of view and distance are copied from the scene, so the default state keeps the view
    // the camera starts with.
    made->cameraFov = camera->fieldOfView;
    made->cameraZ = holder->localPosition().z;
    made->updateType = UpdateType::Frame;
    defualtState = made;
    if (addDefualtAsNormal) {
        cameraStates.push_back(made);
        // The list and defualtState share this record, so the new id shows in both. It goes in
        // last, so an earlier state that is also called Normal is found first.
        made->id = "Normal";
    }
    // Whatever activeStateID held before is replaced here.
    activeState = defualtState;
    activeStateID = activeState->id;
    if (lockCursor) {
        pd::Cursor::setLockState(pd::CursorLockMode::Locked);
        pd::Cursor::setVisible(false);
    }
    ready_ = true;
}

// The three engine callbacks all ask updatesIn, and a state names a single phase, so only one of
// them moves the rig while that state is in force. Before start there is no active state and none
// of them does.
void CameraManager::update() {
    if (updatesIn(UpdateType::Frame)) HandleAll();
}

void CameraManager::lateUpdate() {
    if (updatesIn(UpdateType::LateFrame)) HandleAll();
}

void CameraManager::fixedUpdate() {
    if (updatesIn(UpdateType::PhysicsStep)) HandleAll();
}

void CameraManager::HandleAll() {
    // Without its rig (no main camera at start-up) there is nothing to move.
    pd::GameObject* pivotObject = pivot.get();
    pd::GameObject* holderObject = cameraTrans.get();
    // The later steps dereference both states without checking, so this test has to stay ahead of
    // them.
    if (!ready_ || !pivotObject || !holderObject || !activeState || !defualtState) return;
    const float dt = pd::Time::deltaTime();
    pd::Transform& rig = transform();

    // When the target is gone the last position stays, and the rig keeps easing towards it.
    if (pd::GameObject* followed = target.get()) targetPosition = followed->transform().position() + targetPosOffset;
    // Smooth follow sets a fixed pitch and leaves lookAngle and tiltAngle alone, so free look
    // later resumes from the angles it had.
    if (isSmoothFollow) {
        followSmoothly(rig, dt);
        pivotObject->transform().setLocalRotation(pd::Quaternion::Euler(smoothFollowPitch, 0.0f, 0.0f));
    } else {
        // A share of the remaining distance is covered each time: at moveSpeed 5 and a step of
        // 0.02 seconds, one tenth. holdCamera stops the turning only, not this movement.
        rig.setPosition(pd::Vector3::Lerp(rig.position(), targetPosition, dt * moveSpeed));
        if (!holdCamera) look(rig, pivotObject->transform(), dt);
    }
    // Comes last because the collision rays start from the pivot's position and direction as just
    // set.
    place(pivotObject->transform(), holderObject->transform(), dt);
}

void CameraManager::followSmoothly(pd::Transform& rig, float dt) {
    // Smooth follow rides on the target itself; without one the rig keeps its pose.
    pd::GameObject* followed = target.get();
    if (!followed) return;
    pd::Vector3 f = followed->transform().forward();
    f.y = 0.0f;
    // A target facing straight up or down has no heading: world forward.
    f = pd::Vector3::Normalize(f);
    if (f == pd::Vector3::zero()) f = pd::Vector3::forward();
    // The position is taken over at once, without targetPosOffset; only the heading is eased.
    rig.setPosition(followed->transform().position());
    rig.setRotation(pd::Quaternion::Slerp(rig.rotation(), pd::Quaternion::LookRotation(f), dt * turnRate));
}

void CameraManager::look(pd::Transform& rig, pd::Transform& pivotNode, float dt) {
    x = pd::Input::getAxis("Mouse X");
    y = pd::Input::getAxis("Mouse Y");
    // The controller flag changes the speed alone; the same two axes are read either way.
    const float s = isController ? turnSpeedController : turnSpeed;
    if (turnSmooth > 0.0f) {
        smoothX = pd::Mathf::SmoothDamp(smoothX, x, smoothXvelocity, turnSmooth, dt);
        smoothY = pd::Mathf::SmoothDamp(smoothY, y, smoothYvelocity, turnSmooth, dt);
    } else {
        smoothX = x;
        smoothY = y;
    }
    lookAngle += smoothX * s;
    bool turn = true;
    // Past a full turn the angle restarts at zero: 358 plus 3 gives 361, which becomes 0. On the
    // negative side the rig also skips its turn for this one update.
    if (lookAngle > 360.0f) {
        lookAngle = 0.0f;
    } else if (lookAngle < -360.0f) {
        lookAngle = 0.0f;
        turn = false;
    }
    if (turn) rig.setRotation(pd::Quaternion::Slerp(rig.rotation(), pd::Quaternion::Euler(0.0f, lookAngle, 0.0f), dt * turnRate));
    tiltAngle -= smoothY * s;
    // The lower limit is the negated minAngle: 35 allows tilting down to -35, while the default
    // state's -5 puts the lower limit at 5.
    tiltAngle = pd::Mathf::Clamp(tiltAngle, -activeState->minAngle, activeState->maxAngle);
    pivotNode.setLocalRotation(pd::Quaternion::Euler(tiltAngle, 0.0f, 0.0f));
}

const CameraState& CameraManager::from(bool useDefault) const { return useDefault ? *defualtState : *activeState; }

void CameraManager::place(pd::Transform& pivotNode, pd::Transform& holder, float dt) {
    // Position, distance and field of view each choose their source separately, so a state can
    // borrow one and keep its own values for the others.
    const CameraState& p = from(activeState->useDefualtPosition);
    pivotNode.setLocalPosition(pd::Vector3::Lerp(pivotNode.localPosition(), p.pivotPosition, dt * placeRate));

    const float targetZ = from(activeState->useDefualtCameraZ).cameraZ;
    // CameraCollision writes actualZ only on a hit, so a clear view keeps the state's distance. A
    // back ray that hits 3 units away gives -2, and the holder eases there rather than jumping.
    float actualZ = targetZ;
    CameraCollision(targetZ, actualZ);
    pd::Vector3 local = holder.localPosition();
    local.z = pd::Mathf::Lerp(local.z, actualZ, dt * placeRate);
    holder.setLocalPosition(local);

    pd::Camera* camera = mainCamera_.get();
    // If the camera from start-up has been destroyed, the current main camera gets the field of
    // view; with neither, the pivot and holder have already been placed.
    if (!camera) camera = pd::Camera::main();
    if (!camera) return;
    const CameraState& f = from(activeState->useDefualtFov);
    // A field of view below 1, such as one left at 0, is replaced by 2.
    const float v = f.cameraFov < 1.0f ? 2.0f : f.cameraFov;
    camera->fieldOfView = pd::Mathf::Lerp(camera->fieldOfView, v, dt * placeRate);
}
