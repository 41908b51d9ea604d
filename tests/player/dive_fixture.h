/*
 * Builds a fresh world for each test and drives it by hand. The constructor puts the process-wide
 * random state, prefs and time scale at known values and attaches the input to the world; the
 * builders then place a camera rig, shaker or walls in it. Time moves through frames(), which
 * run() uses too. rig() records the manager and camera that pivot(), holder() and the tests read
 * afterwards, so it has to be called before them.
 */
#pragma once
// A small world for the sky dive's parts: named input, the follow camera rig
// (root, pivot, holder, main camera), a shaker with its shaken child, and
// helpers for ground, walls and frames.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/look/camera.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/prefs/player_prefs.h"
#include "player/camera_manager.h"
#include "player/shaker.h"

namespace dive_test {

constexpr double kFrame = 1.0 / 60.0;

class DiveWorld : public ::testing::Test {
protected:
    DiveWorld() {
        // The fixed seed makes anything driven by chance repeat from run to run, so a failure can
        // be reproduced.
        pd::Random::initState(7);
        pd::PlayerPrefs::DeleteAll();
        pd::Time::setTimeScale(1.0f);
        input.attach(world);
    }
    ~DiveWorld() override {
        // Scale and prefs outlive the fixture, so they are put back for whichever test runs next,
        // even one that uses another fixture.
        pd::Time::setTimeScale(1.0f);
        pd::PlayerPrefs::DeleteAll();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    // Adding 0.5 before the cut rounds to the nearest frame: 0.5 s gives 30 frames even if the
    // division lands just under 30.
    void run(double seconds) { frames(static_cast<int>(seconds / kFrame + 0.5)); }

    // Rig root -> Pivot -> Holder (local z `holderZ`) -> main camera.
    CameraManager* rig(float holderZ = -6.0f, bool mainTag = true) {
        pd::GameObject* root = pd::GameObject::create("Rig");
        // The manager is added before the pivot and holder exist, so nothing it does at this
        // moment can depend on them.
        rigManager = root->addComponent<CameraManager>();
        pd::GameObject* pivot = pd::GameObject::create("Pivot", &root->transform());
        pd::GameObject* holder = pd::GameObject::create("Holder", &pivot->transform());
        holder->transform().setLocalPosition({0, 0, holderZ});
        pd::GameObject* cam = pd::GameObject::create("MainCamera", &holder->transform());
        // Passing mainTag as false leaves a rig whose camera cannot be found by its tag.
        if (mainTag) cam->setTag("MainCamera");
        camera = cam->addComponent<pd::Camera>();
        camera->fieldOfView = 60.0f;
        return rigManager;
    }
    static std::shared_ptr<CameraState> state(const std::string& id, float cameraZ, UpdateType phase = UpdateType::Frame) {
        auto s = std::make_shared<CameraState>();
        s->id = id;
        s->minAngle = -30.0f;
        s->maxAngle = 80.0f;
        s->cameraZ = cameraZ;
        // Differs from the 60 degrees that rig() gives the camera, so a change of state shows in
        // the field of view.
        s->cameraFov = 70.0f;
        s->updateType = phase;
        return s;
    }
    pd::Transform& pivot() const { return rigManager->pivot->transform(); }
    pd::Transform& holder() const { return rigManager->cameraTrans->transform(); }

    // A shaker whose first child is the shaken camera mount at (0, 1, 0).
    Shaker* shaker(float duration = 0.5f, float amount = 0.3f, float speed = 10.0f) {
        pd::GameObject* g = pd::GameObject::create("Shaker");
        // Inactive until the child and the three settings are in place, so activation finds them
        // complete.
        g->setActive(false);
        pd::GameObject* mount = pd::GameObject::create("Mount", &g->transform());
        mount->transform().setLocalPosition({0, 1, 0});
        auto* s = g->addComponent<Shaker>();
        s->shakeDuration = duration;
        s->shakeAmount = amount;
        s->shakeSpeed = speed;
        g->setActive(true);
        return s;
    }

    // A static box, `size` metres, centred at `at`.
    pd::BoxCollider* wall(pd::Vector3 at, pd::Vector3 size, int layer = 0) {
        pd::GameObject* g = pd::GameObject::create("Wall");
        g->setLayer(layer);
        g->transform().setPosition(at);
        auto* b = g->addComponent<pd::BoxCollider>();
        b->setSize(size);
        return b;
    }
    // Flat ground with its top at y = 0.
    pd::BoxCollider* ground(int layer = 0) { return wall({0, -5, 0}, {4000, 10, 4000}, layer); }

    int errors() const {
        int n = 0;
        for (const pd::LogLine& l : log.lines()) n += l.level == pd::LogLevel::Error;
        return n;
    }

    // Declared before the input, so it is destroyed after it and the input does not outlive the
    // world it is attached to.
    pd::World world;
    pd::InputState input;
    pd::LogCapture log;
    // Null until rig() runs; pivot() and holder() follow it without a check.
    CameraManager* rigManager = nullptr;
    pd::Camera* camera = nullptr;
};

}  // namespace dive_test
