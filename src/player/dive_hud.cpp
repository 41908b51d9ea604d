/*
 * Each late update decides whether the dive panel shows, then turns the diver's height, dive state
 * and the zone's position into label text and a marker position. lateUpdate() gates the rest: with
 * the controls or the diver inactive it hides the panel and returns. placeMarker() takes raw
 * pixels from project(), converts them to canvas units and pulls them in to the margin when the
 * zone is out of view. Two strings remember the last altitude and marker text, so those labels are
 * set only when the wording changes.
 */
#include "player/dive_hud.h"

#include <cmath>

#include "mission/gameplay_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/look/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/screen.h"

void DiveHud::describe(pd::TypeBuilder<DiveHud>& t) {
    t.field("diver", &DiveHud::diver)
        .field("landingZone", &DiveHud::landingZone)
        .field("content", &DiveHud::content)
        .field("altitude", &DiveHud::altitude)
        .field("phase", &DiveHud::phase)
        .field("marker", &DiveHud::marker)
        .field("markerLabel", &DiveHud::markerLabel)
        .field("edgeMargin", &DiveHud::edgeMargin);
}
PD_COMPONENT(DiveHud)

bool DiveHud::project(pd::Vector3 world, pd::Vector2& screen, bool& inView) {
    const pd::Camera* camera = pd::Camera::main();
    if (!camera) return false;
    const pd::Transform& t = camera->transform();
    const pd::Vector3 v = t.inverseTransformDirection(world - t.position());
    const float w = static_cast<float>(pd::Screen::width());
    const float h = static_cast<float>(pd::Screen::height());
    // Half the field of view gives the half-height of the view at distance one: 60 degrees makes
    // tanY about 0.577, and a 1920 by 1080 screen makes tanX about 1.026. The clamp keeps the
    // tangent finite and above zero.
    const float tanY = std::tan(pd::Mathf::Clamp(camera->fieldOfView, 1.0f, 179.0f) * pd::Mathf::Deg2Rad * 0.5f);
    const float tanX = tanY * w / h;
    if (v.z > 0.01f) {
        // nx and ny run from -1 to 1 across the view, so nx = 0.5 on a 1920 pixel screen lands at
        // 1440.
        const float nx = v.x / (v.z * tanX), ny = v.y / (v.z * tanY);
        screen = {(nx * 0.5f + 0.5f) * w, (ny * 0.5f + 0.5f) * h};
        inView = std::fabs(nx) <= 1.0f && std::fabs(ny) <= 1.0f;
        return true;
    }
    // Behind the camera: far off the screen on the side it lies.
    pd::Vector2 d{v.x, v.y};
    // A point straight behind has no sideways direction to normalize, so it is sent downward.
    if (d.sqrMagnitude() < 1e-6f) d = {0.0f, -1.0f};
    d = pd::Vector2::Normalize(d);
    screen = {w * 0.5f + d.x * w * 4.0f, h * 0.5f + d.y * h * 4.0f};
    inView = false;
    return true;
}

void DiveHud::lateUpdate() {
    const Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get();
    const pd::GameObject* controls = mission ? mission->gp_4.get() : nullptr;
    SkyDiver* d = diver.get();
    const bool shown = controls && controls->activeInHierarchy() && d && d->isActiveAndEnabled();
    pd::GameObject* panel = content.get();
    if (panel && panel->activeSelf() != shown) panel->setActive(shown);
    if (!shown) return;

    const pd::Vector3 at = d->transform().position();
    const pd::GameObject* zone = landingZone.get();
    // Without a zone the altitude counts from world height 0.
    const float ground = zone ? zone->transform().position().y : 0.0f;
    if (pd::Text* label = altitude.get()) {
        const std::string text = "ALT " + std::to_string(std::lround(std::fmax(0.0f, at.y - ground))) + " m";
        if (text != shownAltitude_) {
            label->setText(text);
            shownAltitude_ = text;
        }
    }
    if (pd::Text* label = phase.get()) {
        const char* text = d->curSate == SkyDiver::DiveState::parachute ? "CANOPY OPEN" : "FREE FALL";
        if (label->text() != text) label->setText(text);
    }
    if (zone) placeMarker(zone->transform().position(), at);
}

void DiveHud::placeMarker(pd::Vector3 zone, pd::Vector3 from) {
    pd::RectTransform* m = marker.get();
    if (!m) return;
    pd::Vector2 px;
    bool inView = false;
    if (!project(zone, px, inView)) return;
    const auto* canvas = m->gameObject().getComponentInParent<pd::Canvas>();
    const float scale = canvas ? canvas->rootCanvas().scaleFactor() : 1.0f;
    const float w = static_cast<float>(pd::Screen::width()) / scale;
    const float h = static_cast<float>(pd::Screen::height()) / scale;
    pd::Vector2 p = px / scale;
    const char* arrow = "";
    if (!inView) {
        // Along the line from the middle of the screen to the zone, to the margin.
        const pd::Vector2 mid{w * 0.5f, h * 0.5f};
        const pd::Vector2 d = p - mid;
        const float hx = w * 0.5f - edgeMargin, hy = h * 0.5f - edgeMargin;
        // k is the share of d that reaches the nearer margin. With a 1280 by 720 canvas and a
        // margin of 70, hx is 570 and hy 290; d = (1140, 290) gives 0.5 and 1, so k = 0.5. The 1e9
        // stands in where a division by almost zero would occur.
        const float k = std::fmin(std::fabs(d.x) > 1e-3f ? hx / std::fabs(d.x) : 1e9f,
                                  std::fabs(d.y) > 1e-3f ? hy / std::fabs(d.y) : 1e9f);
        p = mid + d * std::fmin(k, 1.0f);
        // Compares |d.x| / hx with |d.y| / hy without dividing, so the arrow names the edge that
        // is reached first; a tie goes to left or right.
        if (std::fabs(d.x) * hy >= std::fabs(d.y) * hx) {
            arrow = d.x < 0.0f ? "\u2190 " : "\u2192 ";
        } else {
            arrow = d.y < 0.0f ? "\u2193 " : "\u2191 ";
        }
    }
    m->anchorMin = m->anchorMax = {0.0f, 0.0f};
    m->anchoredPosition = p;
    if (pd::Text* label = markerLabel.get()) {
        // Height is left out: a zone 30 m away in x and 40 m in z reads 50 m from any altitude.
        const pd::Vector3 flat{zone.x - from.x, 0.0f, zone.z - from.z};
        const std::string text = std::string(arrow) + "LZ " + std::to_string(std::lround(flat.magnitude())) + " m";
        if (text != shownMarker_) {
            label->setText(text);
            shownMarker_ = text;
        }
    }
}
