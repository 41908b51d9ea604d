#include "platform/audio/audio_system.h"

#include <memory>

#include "platform/audio/audio_library.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/audio/openal_backend.h"
#include "platform/core/log.h"

namespace pd {
namespace {

struct State {
    std::unique_ptr<AudioBackend> backend = std::make_unique<NullAudioBackend>();
    std::uint32_t generation = 1;
};

State& state() {
    static State s;
    return s;
}

void replace(std::unique_ptr<AudioBackend> next) {
    State& s = state();
    // The old backend goes first: only one device is open at a time.
    s.backend.reset();
    s.backend = std::move(next);
    ++s.generation;
}

}  // namespace

void AudioSystem::init(bool headless) {
    // Headless runs make only the clips they play, when they first play them.
    if (headless) {
        replace(std::make_unique<NullAudioBackend>());
        return;
    }
    // A window plays from its first frames: the clips are made beside it.
    AudioLibrary::preloadInBackground();
    std::string error;
    auto device = openOpenAlBackend(error);
    if (!device) {
        Log::warning("audio: " + error + "; running silent");
        replace(std::make_unique<NullAudioBackend>());
        return;
    }
    replace(std::move(device));
}

void AudioSystem::shutdown() { replace(std::make_unique<NullAudioBackend>()); }

AudioBackend& AudioSystem::backend() { return *state().backend; }

NullAudioBackend* AudioSystem::nullBackend() { return dynamic_cast<NullAudioBackend*>(state().backend.get()); }

std::uint32_t AudioSystem::generation() { return state().generation; }

}  // namespace pd
