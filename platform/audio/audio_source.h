#pragma once
// A sound on an object: one clip played (or looped) at the object's place,
// plus any number of one-shots on top. The clip is named in scene data
// ("clip": "engine") and comes from the AudioLibrary.
//
// Sound plays in real time, whatever the time scale. A source that is
// disabled, or whose object goes inactive, stops; one with playOnAwake starts
// its clip whenever it is enabled.

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace pd {

class AudioSource : public Component {
public:
    ~AudioSource() override;

    std::shared_ptr<const AudioClip> clip();
    void setClip(std::shared_ptr<const AudioClip> clip);
    // Clamped to 0..1.
    float volume() const;
    void setVolume(float volume) { volume_ = volume; }
    // Clamped to 0.01..3: no playing backwards.
    float pitch() const;
    void setPitch(float pitch) { pitch_ = pitch; }
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool play) { playOnAwake_ = play; }
    // 0 = flat (2D) .. 1 = from the object's position (3D); clamped.
    float spatialBlend() const;
    void setSpatialBlend(float blend) { spatialBlend_ = blend; }

    // Starts the clip from its beginning; nothing while the source is not active and enabled.
    void play();
    // Stops the clip and the one-shots.
    void stop();
    void pause();
    void unPause();
    // The clip or a one-shot is sounding.
    bool isPlaying() const;
    // Plays `clip` once over whatever plays, at volume x volumeScale.
    void playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
    // Seconds into the clip.
    float time() const;
    void setTime(float seconds);

    void onEnable() override;
    void onDisable() override;
    void update() override;

    static void describe(TypeBuilder<AudioSource>& t);

private:
    bool ensureVoice();
    VoiceParams params(float volumeScale = 1.0f) const;
    void playOneShotNamed(const std::string& clip) { playOneShot(resolve(clip)); }
    std::shared_ptr<const AudioClip> resolve(const std::string& name) const;
    void releaseVoices();

    std::string clipName_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool playOnAwake_ = true;
    float spatialBlend_ = 0.0f;

    std::shared_ptr<const AudioClip> clip_;
    std::string resolvedName_;
    VoiceId voice_ = 0;
    bool paused_ = false;
    std::uint32_t generation_ = 0;  // of the backend the voices belong to
    std::vector<std::pair<VoiceId, float>> oneShots_;  // voice, volume scale
    // Something may be sounding or held: the frame's update has work to do.
    // Cleared by the update that finds all silent, set again by what starts
    // or resumes a sound; while clear the source sits out the frame's pass.
    bool sounding_ = false;
    void wakeUp();
    void goIdle();
};

}  // namespace pd
