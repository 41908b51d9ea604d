#include "platform/nav/nav_mesh_surface.h"

#include "platform/core/reflect.h"

namespace pd {

void NavMeshSurface::describe(TypeBuilder<NavMeshSurface>& t) {
    t.field("buildOnStart", &NavMeshSurface::buildOnStart)
        .field("settings", &NavMeshSurface::settings)
        .op("BuildNavMesh", &NavMeshSurface::buildNavMesh);
}

void NavMeshSurface::start() {
    if (buildOnStart) buildNavMesh();
}

void NavMeshSurface::buildNavMesh() {
    NavMesh& mesh = NavMesh::current();
    builtVersion_ = mesh.buildFor(gameObject(), settings) ? mesh.version() : 0;
}

void NavMeshSurface::onDestroy() {
    NavMesh* mesh = NavMesh::currentOrNull();
    if (builtVersion_ != 0 && mesh && mesh->version() == builtVersion_) mesh->clear();
}

PD_COMPONENT(NavMeshSurface)

}  // namespace pd
