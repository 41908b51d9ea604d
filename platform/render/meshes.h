#pragma once
// The primitive shapes, made once: box (1 m cube), sphere (1 m across),
// capsule and cylinder (2 m tall, 1 m across, along Y) and plane (10 m
// square facing +Y), all centred on the origin.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace pd::render {

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

MeshData makeBox();
MeshData makeSphere();
MeshData makeCapsule();
MeshData makeCylinder();
MeshData makePlane();
// MeshRenderer.generatedMesh "aircraft": a four-engined high-wing transport,
// 16 m nose (+Z) to tail, 20 m across the wings, centred on the fuselage axis.
MeshData makeAircraft();
// "helicopter": a helicopter's fuselage, rounded nose (+Z) and cabin tapering
// into the tail boom, 10.3 m long and 2.6 m across, centred on the cabin's
// axis (the boom rises 0.7 m toward the tail at -Z). Rotors, skids, fin and
// windows are the model's own parts.
MeshData makeHelicopter();

// Curved parts for models built from primitives (weapons above all). Each
// fits the unit box (-0.5..0.5 on every axis) and is meant to be scaled to
// its real size, front along +Z and up along +Y:
//   "magazine_curved"  a box magazine bending forward as it goes down (a banana)
//   "magazine_slight"  the same, deeper and only slightly bent
//   "ring"             a ring in the Y-Z plane (trigger guards, pin rings)
//   "blade"            a drop-point knife blade: spine up, edge down, point at +Z
//   "stock"            a rifle stock: full height at the butt (-Z), a low wrist at +Z, flat on top
//   "scope"            a telescopic sight along Z: eyepiece at -Z, objective bell at +Z
//   "flash"            a muzzle flash: a star-shaped cone widening toward +Z
MeshData makeCurvedMagazine();
MeshData makeSlightMagazine();
MeshData makeRing();
MeshData makeBlade();
MeshData makeStock();
MeshData makeScope();
MeshData makeFlash();

// Every mesh made by code, by the name a MeshRenderer gives it.
struct GeneratedMesh {
    std::string_view name;
    MeshData (*make)();
};
const std::vector<GeneratedMesh>& generatedMeshes();

}  // namespace pd::render
