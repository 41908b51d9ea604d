#pragma once
// The helicopter's head-up display: height above the ground below, speed
// over the ground, climb or sink rate, the engine force as a bar, the gate
// count of the route's checkpoint chain, and a warning when the helicopter
// sinks too fast near the ground to land in one piece.

#include <string>

#include "mission/checkpoint.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "player/helicopter_controller.h"

class FlightHud : public pd::Component {
public:
    pd::Ref<HelicopterController> controller;
    pd::Ref<CheckpointController> route;
    pd::Ref<pd::Text> altitude;
    pd::Ref<pd::Text> airspeed;
    pd::Ref<pd::Text> climb;
    pd::Ref<pd::Image> engineBar;
    pd::Ref<pd::Text> gates;
    pd::Ref<pd::GameObject> warning;
    // The layers the height is measured to.
    int groundLayers = 1;
    // Below this height a sink faster than warnSinkRate shows the warning.
    float warnHeight = 25.0f;
    float warnSinkRate = 5.0f;
    // What the gate label reads once the route is flown.
    std::string routeDoneText = "LAND AT THE PAD";

    void lateUpdate() override;

    static void describe(pd::TypeBuilder<FlightHud>& t);

private:
    void show(const pd::Ref<pd::Text>& label, std::string& shown, std::string text);

    std::string altitudeShown_, airspeedShown_, climbShown_, gatesShown_;
};
