#pragma once
// The head-up display of the sky dive: the altitude above the landing zone,
// the state of the jump, and a marker over the landing zone (held at the
// edge of the screen, with an arrow, while the zone is out of view). It
// shows while the dive controls do.

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "player/sky_diver.h"

class DiveHud : public pd::Component {
public:
    pd::Ref<SkyDiver> diver;
    pd::Ref<pd::GameObject> landingZone;
    // Shown and hidden with the dive controls.
    pd::Ref<pd::GameObject> content;
    pd::Ref<pd::Text> altitude;
    pd::Ref<pd::Text> phase;
    pd::Ref<pd::RectTransform> marker;
    pd::Ref<pd::Text> markerLabel;
    // How far from the screen's edge the marker stays, in canvas units.
    float edgeMargin = 70.0f;

    // Where the zone is on the screen (pixels, origin bottom-left), and
    // whether it is in view; false when there is no camera.
    static bool project(pd::Vector3 world, pd::Vector2& screen, bool& inView);

    void lateUpdate() override;

    static void describe(pd::TypeBuilder<DiveHud>& t);

private:
    void placeMarker(pd::Vector3 zone, pd::Vector3 from);
    std::string shownAltitude_;
    std::string shownMarker_;
};
