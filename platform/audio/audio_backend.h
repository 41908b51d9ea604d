#pragma once
// What plays the sound: a sound device, or the null backend that keeps the
// same state without one. Audio sources own voices (one per sound playing at
// a time) and tell the backend what each should do; game code never sees a
// backend type.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/audio_clip.h"
#include "platform/core/math.h"

namespace pd {

using VoiceId = std::uint32_t;  // 0 is no voice

struct VoiceParams {
    float volume = 1.0f;        // 0..1
    float pitch = 1.0f;         // playback rate, 0.01..3
    bool loop = false;
    float spatialBlend = 0.0f;  // below 0.5 plays flat (2D), from 0.5 at `position` (3D)
    Vector3 position;           // world
};

struct ListenerState {
    bool present = false;  // no enabled listener: nothing is heard
    Vector3 position;
    Quaternion rotation;
    float volume = 1.0f;  // master, 0..1
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::string_view name() const = 0;

    // `owner` names the voice in the null backend's record (the source's path).
    virtual VoiceId createVoice(std::string owner) = 0;
    virtual void destroyVoice(VoiceId voice) = 0;
    // Starts the clip from its beginning. Unknown voices are ignored throughout.
    virtual void play(VoiceId voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual void pause(VoiceId voice) = 0;
    virtual void resume(VoiceId voice) = 0;
    virtual void setParams(VoiceId voice, const VoiceParams& params) = 0;
    // Sounding now (not paused, not finished).
    virtual bool isPlaying(VoiceId voice) const = 0;
    // Seconds into the clip; 0 when stopped.
    virtual float time(VoiceId voice) const = 0;
    virtual void setTime(VoiceId voice, float seconds) = 0;
    // Real seconds gone by for this voice: the null backend moves its
    // playhead; a device plays on its own.
    virtual void advance(VoiceId voice, float seconds) = 0;
    virtual void setListener(const ListenerState& listener) = 0;
};

}  // namespace pd
