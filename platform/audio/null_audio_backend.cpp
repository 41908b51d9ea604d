/*
 * Keeps each voice's state in a map and moves it on only by calls: play puts a clip on a voice and
 * rewinds it, advance moves the playhead, and stop, pause and resume switch two flags. No clock
 * runs here, so a voice that gets no advance stays where it is. An unknown voice id is ignored, or
 * answered with false, zero or nullptr. Play, stop and pause add a line to the event list; resume
 * and a clip that runs out add none.
 */
#include "platform/audio/null_audio_backend.h"

#include <algorithm>
#include <cmath>

namespace pd {

VoiceId NullAudioBackend::createVoice(std::string owner) {
    // Ids count up and are not taken from destroyed voices, so a stale id finds nothing rather
    // than another source's voice.
    VoiceId id = next_++;
    voices_[id].owner = std::move(owner);
    return id;
}

void NullAudioBackend::destroyVoice(VoiceId voice) { voices_.erase(voice); }

NullAudioBackend::Voice* NullAudioBackend::find(VoiceId id) {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
}

const NullAudioBackend::Voice* NullAudioBackend::voice(VoiceId id) const {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
}

std::vector<VoiceId> NullAudioBackend::voicesOf(const std::string& owner) const {
    std::vector<VoiceId> out;
    for (const auto& [id, v] : voices_)
        if (v.owner == owner) out.push_back(id);
    return out;
}

void NullAudioBackend::record(const char* what, const Voice& v) {
    // Only the recent past matters to whoever reads the record; a long
    // headless run must not grow it for ever.
    if (events_.size() >= kEventLimit) events_.erase(events_.begin(), events_.begin() + kEventLimit / 2);
    events_.push_back(std::string(what) + " " + v.owner + " " + (v.clip ? v.clip->name() : std::string("(none)")));
}

void NullAudioBackend::play(VoiceId voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
    Voice* v = find(voice);
    if (!v || !clip) return;
    v->clip = std::move(clip);
    v->params = params;
    v->playing = true;
    v->paused = false;
    v->time = 0.0;
    record("play", *v);
}

void NullAudioBackend::stop(VoiceId voice) {
    Voice* v = find(voice);
    // A paused voice can be stopped too, but one already stopped or run out adds no second "stop"
    // event.
    if (!v || (!v->playing && !v->paused)) return;
    record("stop", *v);
    v->playing = v->paused = false;
    v->time = 0.0;
}

void NullAudioBackend::pause(VoiceId voice) {
    Voice* v = find(voice);
    if (!v || !v->playing) return;
    record("pause", *v);
    v->playing = false;
    v->paused = true;
}

void NullAudioBackend::resume(VoiceId voice) {
    Voice* v = find(voice);
    if (!v || !v->paused) return;
    v->playing = true;
    v->paused = false;
}

void NullAudioBackend::setParams(VoiceId voice, const VoiceParams& params) {
    if (Voice* v = find(voice)) v->params = params;
}

bool NullAudioBackend::isPlaying(VoiceId voice) const {
    const Voice* v = this->voice(voice);
    return v && v->playing;
}

float NullAudioBackend::time(VoiceId voice) const {
    const Voice* v = this->voice(voice);
    return v ? static_cast<float>(v->time) : 0.0f;
}

void NullAudioBackend::setTime(VoiceId voice, float seconds) {
    Voice* v = find(voice);
    if (!v || !v->clip || !std::isfinite(seconds)) return;
    v->time = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(v->clip->length()));
}

void NullAudioBackend::advance(VoiceId voice, float seconds) {
    Voice* v = find(voice);
    // Written as a negated test so that NaN is turned away along with zero and negative steps.
    if (!v || !v->playing || !(seconds > 0.0f)) return;
    const double length = v->clip->length();
    v->time += static_cast<double>(seconds) * v->params.pitch;
    if (v->time < length) return;
    // With a 2 s clip at 1.5, a step of 1 s at pitch 1.5 gives 3.0: a loop goes on at 1.0, a
    // single play ends. A loop of length zero ends as well, since fmod by zero would leave NaN as
    // the playhead.
    if (v->params.loop && length > 0.0) {
        v->time = std::fmod(v->time, length);
    } else {
        // Ran out: the same state a device reports for a finished sound.
        v->playing = false;
        v->time = 0.0;
    }
}

float NullAudioBackend::outputGain(VoiceId voice) const {
    const Voice* v = this->voice(voice);
    if (!v || !v->playing || !listener_.present) return 0.0f;
    return v->params.volume * listener_.volume;
}

}  // namespace pd
