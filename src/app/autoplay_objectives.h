#pragma once
// What the bot does between fights in missions that are more than "kill
// them all": it escorts a companion who walks a path (a few steps ahead of
// him, and after whoever stops him when he takes cover), follows the arrow
// of a checkpoint chain, and makes for the way out once it is open. It also
// keeps its grenades away from the companion and its feet off ground the
// level marks as deadly (a minefield). Like the rest of the bot it only
// looks: positions, what is shown, where the arrow points.

#include <optional>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pd {
class FpsPlayer;
class GameObject;
}  // namespace pd

namespace pd::app {

struct Objective {
    // Where to go while no enemy is in sight; none: hunt the enemies.
    std::optional<Vector3> goal;
    // Someone on our side that grenades must stay away from.
    std::optional<Vector3> spare;
};

class ObjectiveGuide {
public:
    // Ground of this navigation area kills whoever walks on it; the bot never plans across it.
    static constexpr int deadlyArea = 3;
    // How far ahead of the companion the bot walks along his path.
    static constexpr float leadDistance = 6.0f;
    static constexpr float searchEvery = 0.5f;

    void reset();
    Objective look(const FpsPlayer& body);

private:
    std::optional<Vector3> escort(Objective& out);
    std::optional<Vector3> arrow() const;
    std::optional<Vector3> wayOut(Vector3 from) const;

    Ref<GameObject> companion_;
    bool waiting_ = false;
    std::optional<Vector3> found_;
    float nextSearch_ = 0.0f;
};

}  // namespace pd::app
