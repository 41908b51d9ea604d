/*
 * Moves an object along its waypoints by spending a per-frame distance budget, hop by hop, and
 * raises events at each arrival. The update loop tests the current target, travels toward it and
 * hands arrivals to leave, which picks the next index before calling listeners. Those listeners
 * may pause, jump, edit the lists or destroy the follower, so the loop checks its state again
 * after each one. Rotation is applied once, after the travel.
 */
#include "platform/paths/waypoint_follower.h"

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

namespace pd {

void WaypointEvent::describe(TypeBuilder<WaypointEvent>& t) {
    t.field("index", &WaypointEvent::index).field("event", &WaypointEvent::event);
}

void WaypointFollower::pause() { paused_ = true; }
void WaypointFollower::resume() { paused_ = false; }
// Until something sets paused_, this answers from playOnStart, so it is also usable before start
// has run.
bool WaypointFollower::isPaused() const { return paused_.value_or(!playOnStart); }

void WaypointFollower::restart() {
    index_ = 0;
    finished_ = false;
    paused_ = false;
    ++jumps_;
}

void WaypointFollower::moveTo(int index) {
    if (index < 0 || index >= static_cast<int>(waypoints.size())) {
        Log::error("WaypointFollower on '" + gameObject().path() + "': no waypoint " + std::to_string(index) +
                   " (the path has " + std::to_string(waypoints.size()) + ")");
        return;
    }
    index_ = index;
    finished_ = false;
    ++jumps_;
}

void WaypointFollower::start() {
    // A pause, resume or restart made before start wins: after an early resume the follower plays
    // even with playOnStart false.
    if (!paused_) paused_ = !playOnStart;
    for (const WaypointEvent& e : waypointEvents) {
        if (e.index >= 0 && e.index < static_cast<int>(waypoints.size())) continue;
        Log::error("WaypointFollower on '" + gameObject().path() + "': an event for waypoint " +
                   std::to_string(e.index) + ", but the path has " + std::to_string(waypoints.size()) +
                   "; it never runs");
    }
}

void WaypointFollower::update() {
    const int count = static_cast<int>(waypoints.size());
    if (isPaused() || finished_ || count == 0) return;
    // The list may have been shortened since the last frame.
    if (index_ >= count) index_ = count - 1;

    // Listeners called through leave may destroy this component; the reference lets the loop
    // notice before it touches a member again.
    const Ref<WaypointFollower> self(this);
    Transform& t = transform();
    const float reach = arrivalDistance > 0.0f ? arrivalDistance : 0.0f;
    float budget = speed * Time::deltaTime();
    if (!(budget > 0.0f)) budget = 0.0f;  // negative and NaN speeds stand still
    Vector3 heading{};

    // The bound ends the loop even when no hop uses up budget, as with looping waypoints that
    // share one spot.
    for (int hop = 0; hop < count; ++hop) {
        // A listener may have shortened the list; the next frame picks up from there.
        if (index_ >= static_cast<int>(waypoints.size())) break;
        const std::uint32_t jumps = jumps_;
        const GameObject* waypoint = waypoints[static_cast<std::size_t>(index_)].get();
        if (!waypoint) {
            reportMissing(index_);
            // With every waypoint gone, this stops before leave, so the index stays and the path
            // does not complete.
            if (!anyWaypointLeft()) break;
            leave(index_, false);
        } else {
            const Vector3 at = t.position();
            const Vector3 target = waypoint->transform().position();
            const Vector3 toTarget = target - at;
            const float distance = toTarget.magnitude();
            // Tested before the budget, so a follower with zero speed still arrives at a waypoint
            // within reach.
            bool arrived = distance <= reach;
            if (!arrived && budget > 0.0f) {
                // With budget 0.5 and distance 0.3, the step is 0.3: it lands on the target and
                // 0.2 carries over to the next hop.
                const float step = Mathf::Min(budget, distance);
                // Landing exactly on the waypoint keeps float error from building up lap after lap.
                t.setPosition(step >= distance ? target : at + toTarget * (step / distance));
                budget -= step;
                // Arrival may come short of the point: distance 1, step 0.97 and reach 0.05 leave
                // 0.03, which counts.
                arrived = distance - step <= reach;
                // The last hop that moved decides the facing; a zero direction leaves the earlier
                // heading in place.
                if (const Vector3 d = Vector3::Normalize(toTarget); d != Vector3::zero()) heading = d;
            }
            if (!arrived) break;
            leave(index_, true);
        }
        if (!self) return;
        // Breaks rather than returns, so the distance already travelled this frame still turns the
        // object.
        if (isPaused() || finished_ || jumps != jumps_ || !isActiveAndEnabled()) break;
    }
    face(heading);
}

void WaypointFollower::leave(int from, bool reached) {
    const Ref<WaypointFollower> self(this);
    // Decided before listeners run, so a list they resize does not change whether this arrival
    // ended the path.
    const bool completes = from + 1 >= static_cast<int>(waypoints.size());
    // The next target is set before any listener runs, so one that calls
    // moveTo or restart is not overwritten.
    if (!completes) {
        index_ = from + 1;
    } else if (loop) {
        index_ = 0;
    } else {
        finished_ = true;
    }
    if (reached) {
        onWaypointReached.invoke(from);
        // By position, not iterator: a listener may change the list.
        for (std::size_t i = 0; self && i < waypointEvents.size(); ++i) {
            if (waypointEvents[i].index != from) continue;
            // Invokes a copy, because a listener that edits waypointEvents could destroy the entry
            // while it is running.
            const Event event = waypointEvents[i].event;
            event.invoke();
        }
    }
    // Runs at the end of each lap of a looping path too, and also when the last waypoint was
    // skipped as missing.
    if (completes && self) onPathCompleted.invoke();
}

void WaypointFollower::reportMissing(int index) {
    // A change in the list's length clears the flags, so gaps are reported again; swapping entries
    // at equal length does not.
    if (reported_.size() != waypoints.size()) reported_.assign(waypoints.size(), false);
    const auto i = static_cast<std::size_t>(index);
    if (reported_[i]) return;
    reported_[i] = true;
    Log::error("WaypointFollower on '" + gameObject().path() + "': waypoint " + std::to_string(index) +
               " is missing; skipping it");
}

bool WaypointFollower::anyWaypointLeft() const {
    for (const auto& w : waypoints)
        if (w) return true;
    return false;
}

void WaypointFollower::face(Vector3 heading) {
    // Without movement there is no direction to look in, so the rotation stays as it was.
    if (heading == Vector3::zero()) return;
    Transform& t = transform();
    const Quaternion wanted = Quaternion::LookRotation(heading);
    if (rotationSpeed > 0.0f) {
        // At 90 degrees per second and a 0.02 second frame, this turns at most 1.8 degrees.
        t.setRotation(Quaternion::RotateTowards(t.rotation(), wanted, rotationSpeed * Time::deltaTime()));
    } else {
        t.setRotation(wanted);
    }
}

void WaypointFollower::describe(TypeBuilder<WaypointFollower>& t) {
    t.field("waypoints", &WaypointFollower::waypoints)
        .field("speed", &WaypointFollower::speed)
        .field("rotationSpeed", &WaypointFollower::rotationSpeed)
        .field("loop", &WaypointFollower::loop)
        .field("arrivalDistance", &WaypointFollower::arrivalDistance)
        .field("playOnStart", &WaypointFollower::playOnStart)
        .field("onWaypointReached", &WaypointFollower::onWaypointReached)
        .field("waypointEvents", &WaypointFollower::waypointEvents)
        .field("onPathCompleted", &WaypointFollower::onPathCompleted)
        .op("Pause", &WaypointFollower::pause)
        .op("Resume", &WaypointFollower::resume)
        .op("Restart", &WaypointFollower::restart)
        .op("MoveTo", &WaypointFollower::moveTo);
}

PD_COMPONENT(WaypointFollower)

}  // namespace pd
