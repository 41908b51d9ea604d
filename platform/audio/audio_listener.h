#pragma once
// The ears of the scene, usually on the camera. Without an enabled listener
// nothing is heard (sources still play on, silently). With several, the one
// enabled last hears.

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace pd {

class AudioListener : public Component {
public:
    // Master volume of everything heard, 0..1 (clamped).
    static float volume();
    static void setVolume(float volume);

    void onEnable() override;
    void onDisable() override;
    void update() override;

    static void describe(TypeBuilder<AudioListener>& t);

private:
    static void publish();
};

}  // namespace pd
