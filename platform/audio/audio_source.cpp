/*
 * Turns a component's settings into calls on the current audio backend. One main voice, made on
 * first need, plays the clip, and each one-shot gets a voice of its own. Voice ids count only
 * while generation_ matches the backend's, so the two are compared before an id is used. Settings
 * reach the backend when a sound starts and again in update(), which also destroys finished
 * one-shots and lets the source go idle once nothing sounds.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_library.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace pd {

AudioSource::~AudioSource() { releaseVoices(); }

void AudioSource::releaseVoices() {
    // Ids from a replaced backend are just forgotten: in the new one the same numbers could belong
    // to other voices.
    if (generation_ == AudioSystem::generation()) {
        AudioBackend& b = AudioSystem::backend();
        if (voice_) b.destroyVoice(voice_);
        for (const auto& [v, scale] : oneShots_) b.destroyVoice(v);
    }
    voice_ = 0;
    oneShots_.clear();
}

bool AudioSource::ensureVoice() {
    if (generation_ != AudioSystem::generation()) {
        // The backend was replaced: the old voices went with it.
        voice_ = 0;
        oneShots_.clear();
        generation_ = AudioSystem::generation();
    }
    if (!voice_) voice_ = AudioSystem::backend().createVoice(gameObject().path());
    return voice_ != 0;
}

std::shared_ptr<const AudioClip> AudioSource::resolve(const std::string& name) const {
    return name.empty() ? nullptr : AudioLibrary::get(name);
}

std::shared_ptr<const AudioClip> AudioSource::clip() {
    // The reflected "clip" field writes clipName_ directly, so a name that differs from the last
    // one resolved triggers a lookup. A failed lookup is remembered too, leaving clip_ null
    // without asking the library again.
    if (clipName_ != resolvedName_) {
        clip_ = resolve(clipName_);
        resolvedName_ = clipName_;
    }
    return clip_;
}

void AudioSource::setClip(std::shared_ptr<const AudioClip> clip) {
    clip_ = std::move(clip);
    // Setting both names alike keeps clip() from looking the name up and replacing a clip the
    // library may not hold.
    clipName_ = resolvedName_ = clip_ ? clip_->name() : std::string();
}

float AudioSource::volume() const { return std::isnan(volume_) ? 0.0f : Mathf::Clamp01(volume_); }
float AudioSource::pitch() const { return std::isnan(pitch_) ? 1.0f : Mathf::Clamp(pitch_, 0.01f, 3.0f); }
float AudioSource::spatialBlend() const { return std::isnan(spatialBlend_) ? 0.0f : Mathf::Clamp01(spatialBlend_); }

VoiceParams AudioSource::params(float volumeScale) const {
    VoiceParams p;
    // A scale above 1 can lift a quiet source, but not past full volume: 0.5 x 3 gives 1.
    p.volume = Mathf::Clamp01(volume() * (std::isnan(volumeScale) ? 0.0f : volumeScale));
    p.pitch = pitch();
    p.loop = loop_;
    p.spatialBlend = spatialBlend();
    p.position = transform().position();
    return p;
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) return;
    auto c = clip();
    if (!c || !ensureVoice()) return;
    paused_ = false;
    AudioSystem::backend().play(voice_, std::move(c), params());
    wakeUp();
}

void AudioSource::wakeUp() {
    if (sounding_) return;
    sounding_ = true;
    if (World* w = World::currentOrNull()) w->setIdle(*this, false);
}

void AudioSource::stop() {
    if (generation_ != AudioSystem::generation()) return;
    AudioBackend& b = AudioSystem::backend();
    if (voice_) b.stop(voice_);
    // One-shot voices are destroyed, while the main voice is kept for the next play().
    for (const auto& [v, scale] : oneShots_) b.destroyVoice(v);
    oneShots_.clear();
    paused_ = false;
}

void AudioSource::pause() {
    if (generation_ != AudioSystem::generation()) return;
    AudioBackend& b = AudioSystem::backend();
    if (voice_) b.pause(voice_);
    for (const auto& [v, scale] : oneShots_) b.pause(v);
    paused_ = true;
}

void AudioSource::unPause() {
    if (generation_ != AudioSystem::generation()) return;
    AudioBackend& b = AudioSystem::backend();
    if (voice_) b.resume(voice_);
    for (const auto& [v, scale] : oneShots_) b.resume(v);
    paused_ = false;
    wakeUp();
}

bool AudioSource::isPlaying() const {
    if (generation_ != AudioSystem::generation()) return false;
    const AudioBackend& b = AudioSystem::backend();
    if (voice_ && b.isPlaying(voice_)) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(), [&](const auto& s) { return b.isPlaying(s.first); });
}

void AudioSource::playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    // The one-shot does not sound on the main voice, yet needs it to exist: update() sends a
    // source without one idle, and nobody would then free the one-shot. ensureVoice() also brings
    // generation_ up to date.
    if (!clip || !isActiveAndEnabled() || !ensureVoice()) return;
    AudioBackend& b = AudioSystem::backend();
    VoiceId v = b.createVoice(gameObject().path());
    VoiceParams p = params(volumeScale);
    // The source's own loop setting must not carry over, or the one-shot would not finish and its
    // voice would not be freed.
    p.loop = false;
    b.play(v, std::move(clip), p);
    oneShots_.emplace_back(v, volumeScale);
    wakeUp();
}

float AudioSource::time() const {
    if (generation_ != AudioSystem::generation() || !voice_) return 0.0f;
    return AudioSystem::backend().time(voice_);
}

void AudioSource::setTime(float seconds) {
    if (generation_ == AudioSystem::generation() && voice_) AudioSystem::backend().setTime(voice_, seconds);
}

void AudioSource::onEnable() {
    if (playOnAwake_) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::update() {
    // voice_ is tested before ensureVoice(), so a source that has not played gets no voice made
    // for it here.
    if (!sounding_ || !voice_ || !ensureVoice()) {
        goIdle();
        return;
    }
    AudioBackend& b = AudioSystem::backend();
    const float dt = Time::unscaledDeltaTime();
    // Sent again each frame, so a moving object or a changed setting is heard while the sound
    // plays.
    b.setParams(voice_, params());
    b.advance(voice_, dt);
    for (auto it = oneShots_.begin(); it != oneShots_.end();) {
        VoiceParams p = params(it->second);
        p.loop = false;
        b.setParams(it->first, p);
        b.advance(it->first, dt);
        // A paused voice also counts as not playing, so without the paused_ test held one-shots
        // would be destroyed.
        if (!paused_ && !b.isPlaying(it->first)) {
            b.destroyVoice(it->first);
            it = oneShots_.erase(it);
        } else {
            ++it;
        }
    }
    // A finished clip with no one-shots left needs nothing more until played again.
    if (!paused_ && oneShots_.empty() && !b.isPlaying(voice_)) goIdle();
}

void AudioSource::goIdle() {
    sounding_ = false;
    World::current().setIdle(*this, true);
}

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clipName_)
        .field("volume", &AudioSource::volume_)
        .field("pitch", &AudioSource::pitch_)
        .field("loop", &AudioSource::loop_)
        .field("playOnAwake", &AudioSource::playOnAwake_)
        .field("spatialBlend", &AudioSource::spatialBlend_)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop)
        .op("Pause", &AudioSource::pause)
        .op("UnPause", &AudioSource::unPause)
        .op("PlayOneShot", &AudioSource::playOneShotNamed);
}

PD_COMPONENT(AudioSource)

}  // namespace pd
