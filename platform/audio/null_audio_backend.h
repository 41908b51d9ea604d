#pragma once
// The backend of headless runs and tests, and of machines without a sound
// device: it keeps each voice's state as a device would (what plays, volume,
// pitch, loop, the playhead moved by time x pitch) and records what was
// started and stopped:
//   "play <source path> <clip>", "stop <source path> <clip>", "pause <source path> <clip>".

#include <map>
#include <string>
#include <vector>

#include "platform/audio/audio_backend.h"

namespace pd {

class NullAudioBackend : public AudioBackend {
public:
    struct Voice {
        std::string owner;
        std::shared_ptr<const AudioClip> clip;
        VoiceParams params;
        bool playing = false;
        bool paused = false;
        double time = 0.0;
    };

    std::string_view name() const override { return "null"; }
    VoiceId createVoice(std::string owner) override;
    void destroyVoice(VoiceId voice) override;
    void play(VoiceId voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params) override;
    void stop(VoiceId voice) override;
    void pause(VoiceId voice) override;
    void resume(VoiceId voice) override;
    void setParams(VoiceId voice, const VoiceParams& params) override;
    bool isPlaying(VoiceId voice) const override;
    float time(VoiceId voice) const override;
    void setTime(VoiceId voice, float seconds) override;
    void advance(VoiceId voice, float seconds) override;
    void setListener(const ListenerState& listener) override { listener_ = listener; }

    // The most recent events (up to kEventLimit; older ones are dropped in halves).
    static constexpr std::size_t kEventLimit = 4096;
    const std::vector<std::string>& events() const { return events_; }
    void clearEvents() { events_.clear(); }
    const Voice* voice(VoiceId id) const;
    // The voices of one source (its clip first, then its one-shots), by the source's path.
    std::vector<VoiceId> voicesOf(const std::string& owner) const;
    int voiceCount() const { return static_cast<int>(voices_.size()); }
    const ListenerState& listener() const { return listener_; }
    // What reaches the speakers for the voice: its volume x the master volume,
    // 0 without a listener or when it is not playing.
    float outputGain(VoiceId voice) const;

private:
    Voice* find(VoiceId id);
    void record(const char* what, const Voice& v);

    std::map<VoiceId, Voice> voices_;
    VoiceId next_ = 1;
    ListenerState listener_;
    std::vector<std::string> events_;
};

}  // namespace pd
