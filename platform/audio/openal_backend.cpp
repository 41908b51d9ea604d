/*
 * Plays clips through OpenAL, whose functions are bound at run time into one table of pointers.
 * openOpenAlBackend loads the table, opens the device, makes a context current and hands both to
 * the backend, which releases them when it is destroyed. A voice gets its source at its first
 * play, and a clip gets one buffer that later plays share. Volume, pitch, loop and position are
 * pushed to the source, while play state and playhead are read back from it rather than kept here.
 */
#include "platform/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "platform/core/library_chatter.h"
#include "platform/core/log.h"
#include "platform/core/shared_library.h"

namespace pd {
namespace {

// OpenAL is loaded when the sound device is opened, not with the program:
// headless runs play into the null backend and never need it. The headers
// give the types only.
#define PD_AL_FUNCTIONS(X)                                                                                       \
    X(alBufferData) X(alDeleteBuffers) X(alDeleteSources) X(alDistanceModel) X(alGenBuffers) X(alGenSources)     \
    X(alGetError) X(alGetSourcef) X(alGetSourcei) X(alListenerf) X(alListenerfv) X(alSourcePause) X(alSourcePlay) \
    X(alSourceStop) X(alSourcef) X(alSourcefv) X(alSourcei) X(alcCloseDevice) X(alcCreateContext)                 \
    X(alcDestroyContext) X(alcMakeContextCurrent) X(alcOpenDevice)

struct OpenAl {
// Each pointer takes its type from the header's declaration, so a call with wrong arguments does
// not compile. A name added to the list is both declared here and bound in loadOpenAl.
#define PD_AL_POINTER(f) decltype(&::f) f = nullptr;
    PD_AL_FUNCTIONS(PD_AL_POINTER)
#undef PD_AL_POINTER
    std::string error;  // why the library is not there; empty when it is
};

OpenAl loadOpenAl() {
    OpenAl al;
    std::string why;
    std::optional<SharedLibrary> lib = SharedLibrary::open("libopenal.so.1", why);
    bool bound = lib.has_value();
// The && chain stops at the first failure: a library that did not open is not dereferenced, and no
// further names are looked up after a missing one.
#define PD_AL_BIND(f) bound = bound && lib->bind(al.f, #f, why);
    PD_AL_FUNCTIONS(PD_AL_BIND)
#undef PD_AL_BIND
    if (!bound) {
        // All or nothing: pointers bound before the failure are cleared too, and the non-empty
        // error is what openOpenAlBackend tests before it calls anything.
        al = OpenAl{};
        al.error = "no sound library (" + why + ")";
    }
    return al;
}
#undef PD_AL_FUNCTIONS

// Loaded at the first call; a backend exists only once it loaded.
const OpenAl& al() {
    // A failed load is kept like a good one, so later attempts to open a device report the same
    // error without trying again.
    static const OpenAl loaded = loadOpenAl();
    return loaded;
}

// OpenAL is right-handed with -Z ahead; the game is left-handed with +Z ahead.
void toAl(Vector3 v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

class OpenAlBackend final : public AudioBackend {
public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
        al().alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    }

    ~OpenAlBackend() override {
        // The order matters: OpenAL refuses to delete a buffer still attached to a source, and a
        // context must not be current when it is destroyed, nor outlive its device.
        for (auto& [id, v] : voices_) releaseSource(v);
        for (auto& [clip, b] : buffers_) al().alDeleteBuffers(1, &b.buffer);
        al().alcMakeContextCurrent(nullptr);
        al().alcDestroyContext(context_);
        al().alcCloseDevice(device_);
    }

    std::string_view name() const override { return "openal"; }

    VoiceId createVoice(std::string) override {
        VoiceId id = next_++;
        // Only an entry with source 0. The device's limited sources are left for voices that
        // really play.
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
            // OpenAL holds an error until it is read; this clears an old one, so the check below
            // speaks for alGenSources alone.
            al().alGetError();
            al().alGenSources(1, &v->source);
            if (al().alGetError() != AL_NO_ERROR) {
                // Devices have a fixed number of sources; a sound past that stays silent.
                v->source = 0;
                // Logged once per backend. The voice keeps source 0, so its next play asks again
                // and can succeed once another voice has been destroyed.
                if (!sourcesExhaustedReported_) {
                    sourcesExhaustedReported_ = true;
                    Log::error("audio: the sound device has no more voices; some sounds stay silent");
                }
                return;
            }
        }
        ALuint buffer = bufferFor(clip);
        if (!buffer) return;
        // A source that is playing or paused does not accept another buffer, so it is stopped
        // first. Parameters go in before the start, so that the first samples already have the
        // right volume and place.
        al().alSourceStop(v->source);
        al().alSourcei(v->source, AL_BUFFER, static_cast<ALint>(buffer));
        v->clip = std::move(clip);
        apply(*v, params);
        al().alSourcePlay(v->source);
    }

    void stop(VoiceId voice) override {
        if (Voice* v = find(voice); v && v->source) al().alSourceStop(v->source);
    }
    void pause(VoiceId voice) override {
        if (Voice* v = find(voice); v && v->source && state(*v) == AL_PLAYING) al().alSourcePause(v->source);
    }
    void resume(VoiceId voice) override {
        // The check is needed because alSourcePlay would start a stopped source, and send a
        // playing one back to its beginning.
        if (Voice* v = find(voice); v && v->source && state(*v) == AL_PAUSED) al().alSourcePlay(v->source);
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
        // Counted in seconds of the clip, not of the clock: at pitch 2 it moves by 2 each second.
        al().alGetSourcef(it->second.source, AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    void setTime(VoiceId voice, float seconds) override {
        Voice* v = find(voice);
        if (!v || !v->source || !v->clip || !std::isfinite(seconds)) return;
        al().alSourcef(v->source, AL_SEC_OFFSET, std::clamp(seconds, 0.0f, v->clip->length()));
    }
    // The device moves the playhead by itself.
    void advance(VoiceId, float) override {}

    void setListener(const ListenerState& l) override {
        ALfloat p[3];
        toAl(l.position, p);
        al().alListenerfv(AL_POSITION, p);
        ALfloat orientation[6];
        // OpenAL wants six numbers in one array: the direction ahead, then the direction up.
        toAl(l.rotation * Vector3::forward(), orientation);
        toAl(l.rotation * Vector3::up(), orientation + 3);
        al().alListenerfv(AL_ORIENTATION, orientation);
        // The listener's gain scales all sources, so 0 silences everything while no listener is
        // present.
        al().alListenerf(AL_GAIN, l.present ? std::clamp(l.volume, 0.0f, 1.0f) : 0.0f);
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
        // Starts as stopped, so a query that fails and writes nothing reads as a voice that is not
        // playing.
        ALint s = AL_STOPPED;
        al().alGetSourcei(v.source, AL_SOURCE_STATE, &s);
        return s;
    }

    static void releaseSource(Voice& v) {
        if (!v.source) return;
        al().alSourceStop(v.source);
        al().alSourcei(v.source, AL_BUFFER, 0);
        al().alDeleteSources(1, &v.source);
        v.source = 0;
    }

    // Returns the clip's buffer, uploading its samples the first time; 0 means there is none.
    // Buffers stay until the backend is destroyed. The map is keyed by address, so holding the
    // clip also keeps a new clip from turning up at the same address and getting the wrong sound.
    ALuint bufferFor(const std::shared_ptr<const AudioClip>& clip) {
        if (auto it = buffers_.find(clip.get()); it != buffers_.end()) return it->second.buffer;
        const auto bytes = clip->data().size() * sizeof(std::int16_t);
        // The size is passed as a signed ALsizei, which a larger count would overflow.
        if (bytes > static_cast<std::size_t>(std::numeric_limits<ALsizei>::max())) return 0;
        ALuint buffer = 0;
        al().alGetError();
        al().alGenBuffers(1, &buffer);
        // OpenAL places only mono buffers in space; a stereo clip plays without regard to
        // position.
        al().alBufferData(buffer, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                          clip->data().data(), static_cast<ALsizei>(bytes), clip->frequency());
        // One check covers both calls, as the first error is the one kept. If no buffer was made,
        // the name is still 0, which alDeleteBuffers accepts and ignores.
        if (al().alGetError() != AL_NO_ERROR) {
            al().alDeleteBuffers(1, &buffer);
            Log::error("audio: the sound device refused clip '" + clip->name() + "'");
            return 0;
        }
        buffers_[clip.get()] = {clip, buffer};
        return buffer;
    }

    void apply(Voice& v, const VoiceParams& p) {
        al().alSourcef(v.source, AL_GAIN, std::clamp(p.volume, 0.0f, 1.0f));
        // OpenAL needs a pitch above zero, so 0 or a negative value becomes 0.01: a crawl, not a
        // halt or reverse play.
        al().alSourcef(v.source, AL_PITCH, std::clamp(p.pitch, 0.01f, 3.0f));
        al().alSourcei(v.source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        // The blend is a switch here, not a mix: 0.4 plays flat, 0.5 plays fully in space.
        const bool spatial = p.spatialBlend >= 0.5f;
        // A flat sound sits at the origin relative to the listener, so it keeps its loudness and
        // direction wherever the listener goes.
        al().alSourcei(v.source, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
        ALfloat pos[3] = {0.0f, 0.0f, 0.0f};
        if (spatial) toAl(p.position, pos);
        al().alSourcefv(v.source, AL_POSITION, pos);
        // Under the clamped inverse model, with the rolloff left at its default of 1, gain is 1 /
        // distance: full up to 1 unit, 0.25 at 4, and no lower than 1/500 past 500.
        al().alSourcef(v.source, AL_REFERENCE_DISTANCE, 1.0f);
        al().alSourcef(v.source, AL_MAX_DISTANCE, 500.0f);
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
    if (!al().error.empty()) {
        chatter.toLog();
        error = al().error;
        return nullptr;
    }
    ALCdevice* device = al().alcOpenDevice(nullptr);
    ALCcontext* context = device ? al().alcCreateContext(device, nullptr) : nullptr;
    chatter.toLog();
    if (!device) {
        error = "no sound device";
        return nullptr;
    }
    // The context may be missing or may refuse to become current; either way what was opened is
    // released here, context before device, as no backend exists yet to do it.
    if (!context || !al().alcMakeContextCurrent(context)) {
        if (context) al().alcDestroyContext(context);
        al().alcCloseDevice(device);
        error = "the sound device would not start";
        return nullptr;
    }
    // From here the backend owns both handles.
    return std::make_unique<OpenAlBackend>(device, context);
}

}  // namespace pd
