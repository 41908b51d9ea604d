#pragma once
// Collider components. A collider takes part in physics while it is enabled
// on an active object. Colliders on an object and on its children belong to
// the nearest enabled Rigidbody up the tree and move with it (its shape is
// the compound of them all); colliders with no rigidbody above are static.
// Mesh and terrain colliders never add to a body's mass or shape: under a
// rigidbody they ride along with it, without pushing it.
//
// Shapes are in the object's local space: the object's scale applies
// (a sphere takes the largest axis, a capsule its two radius axes). The
// object's layer decides what the collider meets (the layer matrix) and
// which queries see it.
//
// Static colliders also hand their triangles to the navigation mesh builder.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/nav/nav_geometry.h"
#include "platform/physics/bounds.h"

namespace pd {

class Rigidbody;

namespace physics_detail {
struct ColliderState;
struct Access;
}  // namespace physics_detail

class Collider : public Component, public NavGeometrySource {
public:
    enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Mesh, Terrain };

    ~Collider() override;

    ShapeKind shapeKind() const { return kind_; }
    // Triggers report overlaps (onTriggerEnter/Exit) instead of colliding.
    // A trigger contact needs a rigidbody (kinematic is fine) on one side.
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool trigger);

    // The rigidbody this collider belongs to; nullptr while static or not
    // taking part.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape; an empty box at the object's
    // position while the collider takes no part.
    Bounds bounds() const;
    // Orders contacts and overlap results: colliders made earlier come first.
    std::uint64_t creationOrder() const { return serial_; }

    bool collectNavTriangles(std::vector<Vector3>& triangleVertices) const override;
    bool navWalkable() const override { return navWalkable_; }
    int navArea() const override { return navArea_; }
    void setNavWalkable(bool walkable) { navWalkable_ = walkable; }
    void setNavArea(int area) { navArea_ = area; }

    void onEnable() override;
    void onDisable() override;

    static void describe(TypeBuilder<Collider>& t);

protected:
    explicit Collider(ShapeKind kind);
    // Subclasses call this when a shape setting changed.
    void shapeChanged();

private:
    friend struct physics_detail::Access;
    // World-space triangles of the shape as it stands now.
    virtual void appendTriangles(std::vector<Vector3>& out) const = 0;

    ShapeKind kind_;
    bool isTrigger_ = false;
    bool navWalkable_ = true;
    int navArea_ = 0;
    std::uint64_t serial_;
    std::unique_ptr<physics_detail::ColliderState> state_;
};

class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(ShapeKind::Box) {}
    Vector3 center() const { return center_; }
    void setCenter(Vector3 center);
    Vector3 size() const { return size_; }
    void setSize(Vector3 size);
    static void describe(TypeBuilder<BoxCollider>& t);

private:
    void appendTriangles(std::vector<Vector3>& out) const override;
    Vector3 center_{};
    Vector3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(ShapeKind::Sphere) {}
    Vector3 center() const { return center_; }
    void setCenter(Vector3 center);
    float radius() const { return radius_; }
    void setRadius(float radius);
    static void describe(TypeBuilder<SphereCollider>& t);

private:
    void appendTriangles(std::vector<Vector3>& out) const override;
    Vector3 center_{};
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    CapsuleCollider() : Collider(ShapeKind::Capsule) {}
    Vector3 center() const { return center_; }
    void setCenter(Vector3 center);
    float radius() const { return radius_; }
    void setRadius(float radius);
    // End to end, caps included; never less than the diameter.
    float height() const { return height_; }
    void setHeight(float height);
    // The local axis the capsule runs along: 0 = X, 1 = Y, 2 = Z.
    int direction() const { return direction_; }
    void setDirection(int direction);
    static void describe(TypeBuilder<CapsuleCollider>& t);

private:
    void appendTriangles(std::vector<Vector3>& out) const override;
    Vector3 center_{};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A fixed triangle mesh in local space: three indices into `vertices` per
// triangle. An index out of range or a count that is not a multiple of three
// is an error line, and the collider takes no part until it is fixed.
// Ray casts hit both faces.
class MeshCollider final : public Collider {
public:
    MeshCollider() : Collider(ShapeKind::Mesh) {}
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    void setMesh(std::vector<Vector3> vertices, std::vector<int> triangles);
    // Counts changes made through setMesh, so the physics world knows when to rebuild.
    std::uint32_t revision() const { return revision_; }
    static void describe(TypeBuilder<MeshCollider>& t);

private:
    void appendTriangles(std::vector<Vector3>& out) const override;
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
    std::uint32_t revision_ = 0;
};

// A height field over the object's local XZ plane, from the object's origin
// to (size.x, size.z). heights holds resolution x resolution samples, row by
// row along +Z (heights[z * resolution + x]), each a fraction of size.y.
class TerrainCollider final : public Collider {
public:
    TerrainCollider() : Collider(ShapeKind::Terrain) {}
    int resolution() const { return resolution_; }
    Vector3 size() const { return size_; }
    const std::vector<float>& heights() const { return heights_; }
    void setSize(Vector3 size);
    void setHeights(int resolution, std::vector<float> heights);
    // Height in metres (local) of the surface over local (x, z), between
    // samples as the collision surface has it; 0 outside or while invalid.
    float sampleHeight(float x, float z) const;
    std::uint32_t revision() const { return revision_; }
    static void describe(TypeBuilder<TerrainCollider>& t);

private:
    void appendTriangles(std::vector<Vector3>& out) const override;
    int resolution_ = 0;
    Vector3 size_{100, 30, 100};
    std::vector<float> heights_;
    std::uint32_t revision_ = 0;
};

}  // namespace pd
