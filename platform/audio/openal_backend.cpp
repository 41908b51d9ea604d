#include "platform/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "platform/core/library_chatter.h"
#include "platform/core/log.h"

namespace pd {
namespace {

// OpenAL is right-handed with -Z ahead; the game is left-handed with +Z ahead.
void toAl(Vector3 v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

class OpenAlBackend final : public AudioBackend {
public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    }

    ~OpenAlBackend() override {
        for (auto& [id, v] : voices_) releaseSource(v);
        for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    std::string_view name() const override { return "openal"; }

    VoiceId createVoice(std::string) override {
        VoiceId id = next_++;
        voices_[id];
        return id;
    }

    void destroyVoice(VoiceId voice) override {
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        releaseSource(it->second);
        voices_.erase(it);
    }

    void play(VoiceId voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params) override {
        Voice* v = find(voice);
        if (!v || !clip) return;
        if (!v->source) {
            alGetError();
            alGenSources(1, &v->source);
            if (alGetError() != AL_NO_ERROR) {
                // Devices have a fixed number of sources; a sound past that stays silent.
                v->source = 0;
                if (!sourcesExhaustedReported_) {
                    sourcesExhaustedReported_ = true;
                    Log::error("audio: the sound device has no more voices; some sounds stay silent");
                }
                return;
            }
        }
        ALuint buffer = bufferFor(clip);
        if (!buffer) return;
        alSourceStop(v->source);
        alSourcei(v->source, AL_BUFFER, static_cast<ALint>(buffer));
        v->clip = std::move(clip);
        apply(*v, params);
        alSourcePlay(v->source);
    }

    void stop(VoiceId voice) override {
        if (Voice* v = find(voice); v && v->source) alSourceStop(v->source);
    }
    void pause(VoiceId voice) override {
        if (Voice* v = find(voice); v && v->source && state(*v) == AL_PLAYING) alSourcePause(v->source);
    }
    void resume(VoiceId voice) override {
        if (Voice* v = find(voice); v && v->source && state(*v) == AL_PAUSED) alSourcePlay(v->source);
    }
    void setParams(VoiceId voice, const VoiceParams& params) override {
        if (Voice* v = find(voice); v && v->source) apply(*v, params);
    }
    bool isPlaying(VoiceId voice) const override {
        auto it = voices_.find(voice);
        return it != voices_.end() && it->second.source && state(it->second) == AL_PLAYING;
    }
    float time(VoiceId voice) const override {
        auto it = voices_.find(voice);
        if (it == voices_.end() || !it->second.source) return 0.0f;
        ALfloat seconds = 0.0f;
        alGetSourcef(it->second.source, AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    void setTime(VoiceId voice, float seconds) override {
        Voice* v = find(voice);
        if (!v || !v->source || !v->clip || !std::isfinite(seconds)) return;
        alSourcef(v->source, AL_SEC_OFFSET, std::clamp(seconds, 0.0f, v->clip->length()));
    }
    void advance(VoiceId, float) override {}

    void setListener(const ListenerState& l) override {
        ALfloat p[3];
        toAl(l.position, p);
        alListenerfv(AL_POSITION, p);
        ALfloat orientation[6];
        toAl(l.rotation * Vector3::forward(), orientation);
        toAl(l.rotation * Vector3::up(), orientation + 3);
        alListenerfv(AL_ORIENTATION, orientation);
        alListenerf(AL_GAIN, l.present ? std::clamp(l.volume, 0.0f, 1.0f) : 0.0f);
    }

private:
    struct Voice {
        ALuint source = 0;
        std::shared_ptr<const AudioClip> clip;
    };
    struct Buffer {
        std::shared_ptr<const AudioClip> clip;  // keeps the key alive while the buffer exists
        ALuint buffer = 0;
    };

    Voice* find(VoiceId id) {
        auto it = voices_.find(id);
        return it == voices_.end() ? nullptr : &it->second;
    }

    static ALint state(const Voice& v) {
        ALint s = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &s);
        return s;
    }

    static void releaseSource(Voice& v) {
        if (!v.source) return;
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
        v.source = 0;
    }

    ALuint bufferFor(const std::shared_ptr<const AudioClip>& clip) {
        if (auto it = buffers_.find(clip.get()); it != buffers_.end()) return it->second.buffer;
        const auto bytes = clip->data().size() * sizeof(std::int16_t);
        if (bytes > static_cast<std::size_t>(std::numeric_limits<ALsizei>::max())) return 0;
        ALuint buffer = 0;
        alGetError();
        alGenBuffers(1, &buffer);
        alBufferData(buffer, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->data().data(),
                     static_cast<ALsizei>(bytes), clip->frequency());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            Log::error("audio: the sound device refused clip '" + clip->name() + "'");
            return 0;
        }
        buffers_[clip.get()] = {clip, buffer};
        return buffer;
    }

    void apply(Voice& v, const VoiceParams& p) {
        alSourcef(v.source, AL_GAIN, std::clamp(p.volume, 0.0f, 1.0f));
        alSourcef(v.source, AL_PITCH, std::clamp(p.pitch, 0.01f, 3.0f));
        alSourcei(v.source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        const bool spatial = p.spatialBlend >= 0.5f;
        alSourcei(v.source, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
        ALfloat pos[3] = {0.0f, 0.0f, 0.0f};
        if (spatial) toAl(p.position, pos);
        alSourcefv(v.source, AL_POSITION, pos);
        alSourcef(v.source, AL_REFERENCE_DISTANCE, 1.0f);
        alSourcef(v.source, AL_MAX_DISTANCE, 500.0f);
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::map<VoiceId, Voice> voices_;
    std::map<const AudioClip*, Buffer> buffers_;
    VoiceId next_ = 1;
    bool sourcesExhaustedReported_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> openOpenAlBackend(std::string& error) {
    // A machine without a sound card gets a dozen ALSA lines.
    LibraryChatter chatter("audio");
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    chatter.toLog();
    if (!device) {
        error = "no sound device";
        return nullptr;
    }
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        error = "the sound device would not start";
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(device, context);
}

}  // namespace pd
