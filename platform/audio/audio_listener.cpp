/*
 * Keeps the enabled listeners in one shared list and sends the backend the place of the last one,
 * with the master volume. Enabling, disabling, a volume change and each update all go through
 * publish(), which rebuilds the whole state from that list.
 */
#include "platform/audio/audio_listener.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"

namespace pd {
namespace {

struct Listeners {
    std::vector<Ref<AudioListener>> live;  // in the order they were enabled
    float volume = 1.0f;
};

Listeners& listeners() {
    static Listeners l;
    return l;
}

}  // namespace

float AudioListener::volume() { return listeners().volume; }

void AudioListener::setVolume(float volume) {
    // NaN becomes silence instead of reaching the backend.
    listeners().volume = std::isnan(volume) ? 0.0f : Mathf::Clamp01(volume);
    publish();
}

void AudioListener::publish() {
    auto& live = listeners().live;
    // Drops references that test empty, so live.back() below can be followed.
    std::erase_if(live, [](const Ref<AudioListener>& l) { return !l; });
    ListenerState s;
    s.volume = listeners().volume;
    // With no listener left, present keeps its default of false.
    if (!live.empty()) {
        const Transform& t = live.back()->transform();
        s.present = true;
        s.position = t.position();
        s.rotation = t.rotation();
    }
    AudioSystem::backend().setListener(s);
}

void AudioListener::onEnable() {
    listeners().live.push_back(this);
    publish();
}

void AudioListener::onDisable() {
    std::erase_if(listeners().live, [this](const Ref<AudioListener>& l) { return l.get() == this; });
    publish();
}

// Every frame: the listener moves with its object, and a new backend learns of it.
void AudioListener::update() { publish(); }

void AudioListener::describe(TypeBuilder<AudioListener>&) {}

PD_COMPONENT(AudioListener)

}  // namespace pd
