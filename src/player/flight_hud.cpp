/*
 * Reads the helicopter's position and velocity each late update and turns them into label text, a
 * bar and a warning. Text goes through show(), which pairs each label with the string it last
 * displayed. Without a controller or its body nothing is refreshed, so the old readings stay.
 */
#include "player/flight_hud.h"

#include <cmath>
#include <cstdio>

#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

void FlightHud::describe(pd::TypeBuilder<FlightHud>& t) {
    using F = FlightHud;
    t.field("controller", &F::controller)
        .field("route", &F::route)
        .field("altitude", &F::altitude)
        .field("airspeed", &F::airspeed)
        .field("climb", &F::climb)
        .field("engineBar", &F::engineBar)
        .field("gates", &F::gates)
        .field("warning", &F::warning)
        .field("groundLayers", &F::groundLayers)
        .field("warnHeight", &F::warnHeight)
        .field("warnSinkRate", &F::warnSinkRate)
        .field("routeDoneText", &F::routeDoneText);
}
PD_COMPONENT(FlightHud)

// Labels are written only when their text changes.
void FlightHud::show(const pd::Ref<pd::Text>& label, std::string& shown, std::string text) {
    pd::Text* t = label.get();
    // A missing label returns before shown changes, so the text is still written once a label is
    // there.
    if (!t || text == shown) return;
    shown = std::move(text);
    t->setText(shown);
}

void FlightHud::lateUpdate() {
    const HelicopterController* c = controller.get();
    const pd::Rigidbody* body = c ? c->HelicopterModel.get() : nullptr;
    if (!body) return;
    const pd::Vector3 at = body->position();
    const pd::Vector3 v = body->velocity();

    float height = at.y;
    pd::RaycastHit hit;
    // If the ray finds no ground within 1000 m, height stays the world height. Trigger volumes are
    // ignored so that they do not count as ground.
    if (pd::Physics::raycast(at, pd::Vector3::down(), hit, 1000.0f, groundLayers, pd::QueryTriggerInteraction::Ignore))
        height = hit.distance;
    char text[48];
    std::snprintf(text, sizeof text, "ALT %d m", static_cast<int>(std::lround(std::fmax(0.0f, height))));
    show(altitude, altitudeShown_, text);
    // Only horizontal motion counts, and 3.6 turns m/s into km/h: 30 in x and 40 in z make 50 m/s,
    // shown as 180.
    const float ground = std::sqrt(v.x * v.x + v.z * v.z) * 3.6f;
    std::snprintf(text, sizeof text, "SPD %d km/h", static_cast<int>(std::lround(ground)));
    show(airspeed, airspeedShown_, text);
    // Tiny speeds become exactly zero, or the sign would flicker between +0.0 and -0.0 in level
    // flight.
    const float vs = std::fabs(v.y) < 0.05f ? 0.0f : v.y;
    std::snprintf(text, sizeof text, "V/S %+.1f m/s", static_cast<double>(vs));
    show(climb, climbShown_, text);

    if (pd::Image* bar = engineBar.get()) bar->setFillAmount(c->_engineForce / HelicopterController::engineTop);

    if (const CheckpointController* r = route.get()) {
        const int total = static_cast<int>(r->CheckpointsList.size());
        // CheckpointId counts from zero, so 2 of 5 reads GATE 3 / 5. An empty list shows the
        // finished text at once.
        if (r->CheckpointId >= total) {
            show(gates, gatesShown_, routeDoneText);
        } else {
            show(gates, gatesShown_, "GATE " + std::to_string(r->CheckpointId + 1) + " / " + std::to_string(total));
        }
    }

    if (pd::GameObject* w = warning.get()) {
        const bool sinking = !c->isBlast && height < warnHeight && v.y < -warnSinkRate;
        if (w->activeSelf() != sinking) w->setActive(sinking);
    }
}
