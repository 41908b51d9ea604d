#pragma once
// The primitive shapes, made once: box (1 m cube), sphere (1 m across),
// capsule and cylinder (2 m tall, 1 m across, along Y) and plane (10 m
// square facing +Y), all centred on the origin.

#include <cstdint>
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

}  // namespace pd::render
