#pragma once
// Moves its object along a path of waypoint objects, in order, at a steady
// speed, turning to face the way it goes (yaw and pitch). Waypoints are read
// where they are each frame, so a waypoint that moves is followed.
//
// Coming within arrivalDistance of a waypoint reaches it: onWaypointReached
// runs with its index, then every entry of waypointEvents for that index,
// once per arrival. After the last waypoint onPathCompleted runs; a looping
// path then heads for the first waypoint again, otherwise the follower stops.
// Distance left over in the frame a waypoint is reached goes on toward the
// next one, so corners cost no speed; at most one lap is covered per frame
// (a looping path whose waypoints all sit on one spot laps once a frame).
//
// A waypoint that is missing (never set, or destroyed) is skipped without
// its events, with one error line per index. It moves in update with game
// time, so time scale 1e-7 holds it still.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"

namespace pd {

struct WaypointEvent {
    int index = 0;
    Event event;
    static void describe(TypeBuilder<WaypointEvent>& t);
};

class WaypointFollower : public Component {
public:
    std::vector<Ref<GameObject>> waypoints;
    // Metres per second along the path; zero or less stands still.
    float speed = 2.0f;
    // Degrees per second; 0 (or less) faces the new direction at once.
    float rotationSpeed = 0.0f;
    bool loop = false;
    float arrivalDistance = 0.05f;
    // When false it waits for resume() or restart().
    bool playOnStart = true;
    EventT<int> onWaypointReached;
    // An index outside the path is an error line when the follower starts, and never fires.
    std::vector<WaypointEvent> waypointEvents;
    Event onPathCompleted;

    // Holds still until resumed, however long that is.
    void pause();
    void resume();
    bool isPaused() const;
    // Heads for the first waypoint again (from where it is) and plays.
    void restart();
    // The waypoint it is heading for; after a path without loop ends, the last one.
    int currentIndex() const { return index_; }
    // Heads for that waypoint next, from where it is; the pause state stays.
    // An index outside the path is an error line and changes nothing.
    void moveTo(int index);
    // The path ended and does not loop.
    bool isFinished() const { return finished_; }

    void start() override;
    void update() override;

    static void describe(TypeBuilder<WaypointFollower>& t);

private:
    // Moves on past the waypoint at `from`; `reached` raises its events.
    void leave(int from, bool reached);
    void reportMissing(int index);
    bool anyWaypointLeft() const;
    void face(Vector3 heading);

    int index_ = 0;
    bool finished_ = false;
    // Set by pause, resume and restart; until then (and at start) playOnStart decides.
    std::optional<bool> paused_;
    // Moves on each moveTo and restart, so a jump made by an event listener ends the frame's travel.
    std::uint32_t jumps_ = 0;
    std::vector<bool> reported_;
};

}  // namespace pd
