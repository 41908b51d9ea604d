#pragma once
// A character that walks the navigation mesh: give it a destination and it
// plans a path, steers along it and around other agents, and moves its
// object there (after the late updates of each frame). An agent enabled
// before the mesh is built joins it, at the nearest point, once it is.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/nav/nav_mesh.h"

namespace pd {

class NavMeshAgent : public Component {
public:
    ~NavMeshAgent() override;
    static void describe(TypeBuilder<NavMeshAgent>& t);

    // Plans a path to the point of the mesh nearest target. False when the
    // agent is disabled, off the mesh, or target is nowhere near the mesh.
    // While no mesh is built the destination is kept (true) and planned once
    // the agent joins one.
    bool setDestination(Vector3 target);
    Vector3 destination() const { return destination_; }
    // Drops the path; the agent slows to a halt.
    void resetPath();
    // Puts the agent on the mesh at the point nearest position, keeping its
    // destination. False when no mesh is near (the agent stays where it was);
    // with no mesh built yet the object moves and the agent joins there later.
    bool warp(Vector3 position);

    // A stopped agent holds still but keeps (and keeps planning) its path.
    bool isStopped() const { return isStopped_; }
    void setStopped(bool stopped) { isStopped_ = stopped; }

    float speed() const { return speed_; }
    void setSpeed(float metresPerSecond) { speed_ = metresPerSecond; }
    float acceleration() const { return acceleration_; }
    void setAcceleration(float a) { acceleration_ = a; }
    float angularSpeed() const { return angularSpeed_; }
    void setAngularSpeed(float degreesPerSecond) { angularSpeed_ = degreesPerSecond; }
    // It brakes to a halt this far (along the path) from its destination.
    float stoppingDistance() const { return stoppingDistance_; }
    void setStoppingDistance(float d) { stoppingDistance_ = d; }
    float radius() const { return radius_; }
    void setRadius(float r) { radius_ = r; }
    float height() const { return height_; }
    void setHeight(float h) { height_ = h; }
    int areaMask() const { return areaMask_; }
    void setAreaMask(int mask) { areaMask_ = mask; }
    // Whether the object's position follows the agent; when off, the agent
    // simulates on its own (nextPosition) and moving the object does not warp it.
    bool updatePosition() const { return updatePosition_; }
    void setUpdatePosition(bool on) { updatePosition_ = on; }
    // Whether the object turns towards the direction it moves, at angularSpeed.
    bool updateRotation() const { return updateRotation_; }
    void setUpdateRotation(bool on) { updateRotation_ = on; }

    bool isOnNavMesh() const { return crowdIndex_ >= 0; }
    bool pathPending() const;
    bool hasPath() const;
    // Along the path; infinity while there is no path (or it is still being planned).
    float remainingDistance() const;
    Vector3 velocity() const;
    // Where the agent is on the mesh (the object's position unless updatePosition is off).
    Vector3 nextPosition() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend struct NavMesh::Impl;

    float speed_ = 3.5f;
    float acceleration_ = 8.0f;
    float angularSpeed_ = 120.0f;
    float stoppingDistance_ = 0.0f;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int areaMask_ = -1;
    bool isStopped_ = false;
    bool updatePosition_ = true;
    bool updateRotation_ = true;

    NavMesh::Impl* nav_ = nullptr;  // the mesh it is registered with while enabled
    int slot_ = -1;        // index in the mesh's agent list
    int crowdIndex_ = -1;  // -1 while not on the mesh
    bool hasDestination_ = false;
    bool placeFailed_ = false;
    bool parked_ = false;  // stopped with nothing to plan: left out of the crowd's step (still an obstacle)
    Vector3 destination_{};
    Vector3 requested_{};  // the target of the last accepted request, before snapping to the mesh
    Vector3 lastWritten_{};  // the position last given to the object, to notice moves made by others
    // What the crowd was last told, so changed fields reach it.
    struct Applied {
        float maxSpeed = -1, acceleration = -1, radius = -1, height = -1;
        int filter = -1;
        unsigned char flags = 0;
        unsigned char avoidance = 0;
    } applied_;
};

}  // namespace pd
