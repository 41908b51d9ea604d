#pragma once
// What the navigation mesh is built from: components that can hand over their
// world-space triangles (static colliders, walkable meshes) implement this.

#include <vector>

#include "platform/core/math.h"

namespace pd {

class NavGeometrySource {
public:
    virtual ~NavGeometrySource() = default;
    // Appends world-space triangles (three vertices each, clockwise seen from
    // above is not required). Return false to take no part (a trigger, a
    // disabled collider, a moving body).
    virtual bool collectNavTriangles(std::vector<Vector3>& triangleVertices) const = 0;
    // Walkable surfaces carry an area (0..31); others only block.
    virtual bool navWalkable() const { return true; }
    virtual int navArea() const { return 0; }
};

}  // namespace pd
