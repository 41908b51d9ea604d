#pragma once
// Put on a level's root: when it starts, the navigation mesh is made from the
// static geometry of its subtree, so loading the level makes its mesh: read
// from the baked mesh under the data's templates/ that matches that geometry
// (platform/nav/nav_bake.h), or built there and then when none does. The mesh
// it made goes when it is destroyed (the level unloads).

#include <cstdint>

#include "platform/core/component.h"
#include "platform/nav/nav_mesh.h"

namespace pd {

class NavMeshSurface : public Component {
public:
    static void describe(TypeBuilder<NavMeshSurface>& t);

    // Builds now, from this object's subtree.
    void buildNavMesh();

    void start() override;
    void onDestroy() override;

    bool buildOnStart = true;
    // Off: always build, never look for a bake.
    bool useBake = true;
    NavBuildSettings settings;

private:
    std::uint32_t builtVersion_ = 0;  // the mesh version this surface made; 0 when none
};

}  // namespace pd
