/*
 * Keeps one process-wide list of the enabled cameras, in the order they were enabled, and answers
 * from it which camera is the main one and in what order they draw. Cameras join the list in
 * onEnable and leave it in onDisable. Both queries first drop references whose camera is gone,
 * then test activity anew.
 */
#include "platform/look/camera.h"

#include <algorithm>
#include <vector>

#include "platform/core/game_object.h"

namespace pd {
namespace {

// A static inside the function is built on the first call, so the list is ready however early a
// camera is enabled.
std::vector<Ref<Camera>>& enabledCameras() {
    static std::vector<Ref<Camera>> cameras;
    return cameras;
}

}  // namespace

Camera* Camera::main() {
    auto& cameras = enabledCameras();
    std::erase_if(cameras, [](const Ref<Camera>& c) { return !c; });
    // The tag is read now: game code may retag cameras at any time.
    for (const auto& c : cameras)
        if (c->isActiveAndEnabled() && c->gameObject().compareTag("MainCamera")) return c.get();
    return nullptr;
}

void Camera::drawOrder(std::vector<Camera*>& out) {
    out.clear();
    auto& cameras = enabledCameras();
    std::erase_if(cameras, [](const Ref<Camera>& c) { return !c; });
    for (const auto& c : cameras)
        if (c->isActiveAndEnabled()) out.push_back(c.get());
    // Stable, so equal depths keep the enabling order: A, B, C with depths 1, 0, 0 draw as B, C,
    // A.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
}

void Camera::onEnable() { enabledCameras().push_back(this); }

void Camera::onDisable() {
    std::erase_if(enabledCameras(), [this](const Ref<Camera>& c) { return !c || c.get() == this; });
}

void Camera::describe(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("clearColor", &Camera::clearColor)
        .field("depth", &Camera::depth)
        .field("clearFlags", &Camera::clearFlags)
        .field("useQualityDrawDistance", &Camera::useQualityDrawDistance)
        .field("cullingMask", &Camera::cullingMask);
}

PD_COMPONENT(Camera)

}  // namespace pd
