/*
 * Makes the current navigation mesh from one object's subtree, through the bake lookup or a direct
 * build, and remembers the resulting version so that destruction clears the mesh only while it is
 * still that one.
 */
#include "platform/nav/nav_mesh_surface.h"

#include "platform/core/reflect.h"
#include "platform/nav/nav_bake.h"
#include "platform/scene/scene_loader.h"

namespace pd {

void NavMeshSurface::describe(TypeBuilder<NavMeshSurface>& t) {
    t.field("buildOnStart", &NavMeshSurface::buildOnStart)
        .field("settings", &NavMeshSurface::settings)
        .field("useBake", &NavMeshSurface::useBake)
        .op("BuildNavMesh", &NavMeshSurface::buildNavMesh);
}

void NavMeshSurface::start() {
    if (buildOnStart) buildNavMesh();
}

void NavMeshSurface::buildNavMesh() {
    NavMesh& mesh = NavMesh::current();
    bool ok = false;
    // The bake path needs a scene library for its folder; without one this builds directly even
    // with useBake on.
    if (SceneLibrary* library = SceneLibrary::current(); useBake && library) {
        // Bakes sit beside the templates they were made from.
        ok = NavBake::loadOrBuild(gameObject(), settings, library->dataRoot() / "templates") != NavBake::Result::Failed;
    } else {
        ok = mesh.buildFor(gameObject(), settings);
    }
    builtVersion_ = ok ? mesh.version() : 0;
}

void NavMeshSurface::onDestroy() {
    NavMesh* mesh = NavMesh::currentOrNull();
    // A differing version means the mesh was replaced since, so it stays.
    if (builtVersion_ != 0 && mesh && mesh->version() == builtVersion_) mesh->clear();
}

PD_COMPONENT(NavMeshSurface)

}  // namespace pd
