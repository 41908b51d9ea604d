#pragma once
// Put on a level's root: when it starts, the navigation mesh is built from the
// static geometry of its subtree, so loading the level makes its mesh. The
// mesh it built goes when it is destroyed (the level unloads).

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
    NavBuildSettings settings;

private:
    std::uint32_t builtVersion_ = 0;  // the mesh version this surface made; 0 when none
};

}  // namespace pd
