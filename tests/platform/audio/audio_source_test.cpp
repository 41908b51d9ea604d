/*
 * Exercises audio sources and the listener against a backend that makes no sound but records what
 * it is told. A source asks the backend for voices, world frames move the playheads and carry
 * object positions across, and the tests read back the event list, voice parameters and output
 * gain. Source state and backend state are checked side by side, since a source can be silent
 * while the backend still holds its voice. The backend is global, so the fixture starts one before
 * each test and shuts it down after it.
 */
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_library.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace pd {
namespace {

using Events = std::vector<std::string>;

class AudioSourceTest : public ::testing::Test {
protected:
    AudioSourceTest() {
        AudioSystem::init(true);
        // The listener volume is static and outlives a test; without the reset, a test that lowers
        // it would quieten the ones that follow.
        AudioListener::setVolume(1.0f);
    }
    // This body runs before the members are destroyed, so the world and its sources go away after
    // the sound system has been shut down.
    ~AudioSourceTest() override { AudioSystem::shutdown(); }

    // Good between init and shutdown. It is asked for afresh at each use because a second init
    // puts another backend in place.
    NullAudioBackend& backend() { return *AudioSystem::nullBackend(); }

    // A source that does not start by itself, so each test starts it.
    AudioSource* source(const std::string& name, const std::string& clip, bool loop = false) {
        auto* s = GameObject::create(name)->addComponent<AudioSource>();
        s->setPlayOnAwake(false);
        s->setLoop(loop);
        s->setClip(AudioLibrary::get(clip));
        return s;
    }
    const NullAudioBackend::Voice& voiceOf(const std::string& owner) {
        // The first voice is the one for the source's own clip when play came before any one-shot.
        // With no voice at all, at() throws and the test fails instead of reading past the end.
        return *backend().voice(backend().voicesOf(owner).at(0));
    }
    void frames(int n, double dt) {
        for (int i = 0; i < n; ++i) world.frame(dt);
    }

    World world;
};

TEST_F(AudioSourceTest, PlayAndStopAreRecordedAndChangeWhatPlays) {
    AudioSource* radio = source("Radio", "radio_1");
    EXPECT_FALSE(radio->isPlaying());
    radio->play();
    EXPECT_TRUE(radio->isPlaying());
    radio->stop();
    radio->stop();
    EXPECT_FALSE(radio->isPlaying());
    EXPECT_EQ(backend().events(), (Events{"play Radio radio_1", "stop Radio radio_1"})) << "stopping silence is no stop";
}

TEST_F(AudioSourceTest, TheRecordKeepsTheRecentPastAndStaysBounded) {
    AudioSource* gun = source("Gun", "shot");
    // Three times as many plays as the record can hold, so old entries must be dropped on the way.
    for (std::size_t i = 0; i < 3 * NullAudioBackend::kEventLimit; ++i) gun->play();
    EXPECT_LE(backend().events().size(), NullAudioBackend::kEventLimit);
    // Trimming may discard a good part of the record at once, but not more than half the limit.
    EXPECT_GE(backend().events().size(), NullAudioBackend::kEventLimit / 2);
    gun->stop();
    EXPECT_EQ(backend().events().back(), "stop Gun shot");
}

TEST_F(AudioSourceTest, ThePlayheadMovesByRealTimeAndPitch) {
    // What the source reports after the given number of 0.25 s frames. Engine for 10 frames is 2.5
    // s, which wraps at 2 s to 0.5 when looped; unlooped it has ended and reads 0. At pitch 2,
    // three frames cover 0.75 * 2 = 1.5 s. Click is over within its first frame.
    struct Case {
        const char* clip;
        bool loop;
        float pitch;
        int frames;
        bool playing;
        float time;
    };
    // engine is a 2 s loop; click lasts 0.05 s.
    const Case cases[] = {
        {"engine", true, 1.0f, 6, true, 1.5f},
        {"engine", true, 1.0f, 10, true, 0.5f},
        {"engine", true, 2.0f, 3, true, 1.5f},
        {"engine", false, 1.0f, 10, false, 0.0f},
        {"click", false, 1.0f, 1, false, 0.0f},
    };
    Time::setTimeScale(1e-7f);  // sound keeps going while the game is held
    int n = 0;
    for (const auto& k : cases) {
        AudioSource* s = source("S" + std::to_string(n++), k.clip, k.loop);
        s->setPitch(k.pitch);
        s->play();
        frames(k.frames, 0.25);
        EXPECT_EQ(s->isPlaying(), k.playing) << k.clip << " x" << k.frames;
        EXPECT_NEAR(s->time(), k.time, 1e-4f) << k.clip << " x" << k.frames;
    }
}

TEST_F(AudioSourceTest, VolumeAndPitchAreClampedOnTheWayToTheBackend) {
    // The first three values are set on the source; the other three are what the backend must
    // receive. Volume and blend are held to 0..1 and pitch to 0.01..3, so a pitch of -1 becomes a
    // very slow forward play and never a stopped or backward one.
    struct Case {
        float volume, pitch, spatialBlend;
        float heardVolume, heardPitch, heardBlend;
    };
    const Case cases[] = {
        {0.5f, 1.5f, 0.5f, 0.5f, 1.5f, 0.5f},
        {1.5f, 5.0f, 2.0f, 1.0f, 3.0f, 1.0f},
        {-1.0f, -1.0f, -1.0f, 0.0f, 0.01f, 0.0f},
    };
    // Looped, so that the voice is still there for the later cases.
    AudioSource* s = source("Gun", "shot", true);
    s->play();
    for (const auto& k : cases) {
        s->setVolume(k.volume);
        s->setPitch(k.pitch);
        s->setSpatialBlend(k.spatialBlend);
        // The getter already returns the limited volume, not the value that was passed in.
        EXPECT_EQ(s->volume(), k.heardVolume);
        world.frame(0.01);
        const auto& v = voiceOf("Gun");
        EXPECT_EQ(v.params.volume, k.heardVolume);
        EXPECT_EQ(v.params.pitch, k.heardPitch);
        EXPECT_EQ(v.params.spatialBlend, k.heardBlend);
    }
    s->gameObject().transform().setPosition({3, 0, 4});
    world.frame(0.01);
    EXPECT_EQ(voiceOf("Gun").params.position, Vector3(3, 0, 4)) << "voices follow their object";
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsTheClipWheneverTheSourceIsEnabled) {
    AudioSource* s = nullptr;
    {
        // Outside such a scope the source would wake inside addComponent, before it had a clip to
        // play.
        World::BuildScope scope(world);
        auto* g = GameObject::create("Plane");
        s = g->addComponent<AudioSource>();
        s->setClip(AudioLibrary::get("aircraft_drone"));
        s->setLoop(true);
        scope.addRoot(g);
        EXPECT_TRUE(backend().events().empty());
    }
    EXPECT_TRUE(s->isPlaying());
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    // Enabled and active are separate switches: the source is switched on while its object is off,
    // and sounds again only when the object comes back.
    s->gameObject().setActive(false);
    s->setEnabled(true);
    EXPECT_FALSE(s->isPlaying()) << "nothing plays on an inactive object";
    s->play();
    EXPECT_FALSE(s->isPlaying());
    s->gameObject().setActive(true);
    EXPECT_TRUE(s->isPlaying());
    // Three entries in all: deactivating a source that was already silent adds no stop, and the
    // refused play on the inactive object adds no play.
    EXPECT_EQ(backend().events(), (Events{"play Plane aircraft_drone", "stop Plane aircraft_drone",
                                          "play Plane aircraft_drone"}));
}

TEST_F(AudioSourceTest, OnlyAnEnabledListenerHears) {
    AudioSource* s = source("Engine", "engine", true);
    s->setVolume(0.8f);
    s->play();
    // The id can be kept for the whole test because the looped voice does not end.
    VoiceId v = backend().voicesOf("Engine").at(0);
    world.frame(0.1);
    EXPECT_EQ(backend().outputGain(v), 0.0f) << "no listener at all";

    auto* ears = GameObject::create("Camera")->addComponent<AudioListener>();
    world.frame(0.1);
    EXPECT_FLOAT_EQ(backend().outputGain(v), 0.8f);
    AudioListener::setVolume(0.5f);
    // The gain is 0.8 * 0.5 = 0.4, and it follows the listener's volume at once, with no frame in
    // between. Switching the listener off below works the same way.
    EXPECT_FLOAT_EQ(backend().outputGain(v), 0.4f);
    ears->setEnabled(false);
    EXPECT_EQ(backend().outputGain(v), 0.0f);
    EXPECT_TRUE(s->isPlaying()) << "silenced, not stopped";
    ears->setEnabled(true);
    ears->gameObject().transform().setPosition({1, 2, 3});
    world.frame(0.1);
    EXPECT_EQ(backend().listener().position, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(backend().outputGain(v), 0.4f);
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheClipAndEndOnTheirOwn) {
    AudioSource* gun = source("Gun", "engine", true);
    gun->play();
    gun->playOneShot(AudioLibrary::get("shot"), 0.5f);
    gun->playOneShot(AudioLibrary::get("shot"));
    ASSERT_EQ(backend().voicesOf("Gun").size(), 3u);
    // Voices come in the order they were started: the engine at index 0, then the two shots.
    EXPECT_FLOAT_EQ(backend().voice(backend().voicesOf("Gun")[1])->params.volume, 0.5f);
    frames(3, 0.25);
    EXPECT_EQ(backend().voicesOf("Gun").size(), 1u) << "finished one-shots let go of their voices";
    EXPECT_TRUE(gun->isPlaying());
    // A one-shot that runs out is not recorded as a stop.
    EXPECT_EQ(backend().events(), (Events{"play Gun engine", "play Gun shot", "play Gun shot"}));

    AudioSource* knife = source("Knife", "knife");
    knife->playOneShot(AudioLibrary::get("knife"));
    EXPECT_TRUE(knife->isPlaying()) << "a one-shot alone counts as playing";
    // Stop ends one-shots as well as the source's own clip.
    knife->stop();
    EXPECT_FALSE(knife->isPlaying());
}

TEST_F(AudioSourceTest, ASourceThatFellSilentIsFollowedAgainOnceItSounds) {
    // A finished sound leaves its source out of the frame's work; each way
    // of sounding again must bring it back.
    AudioSource* s = source("Radio", "click");
    s->play();
    // Click ends in the first of these frames, so the other two run with the source already
    // silent.
    frames(3, 0.25);
    ASSERT_FALSE(s->isPlaying());

    s->setClip(AudioLibrary::get("engine"));
    s->setLoop(true);
    s->play();
    frames(3, 0.25);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.75f) << "the playhead moves again";
    s->gameObject().transform().setPosition({1, 2, 3});
    frames(1, 0.25);
    EXPECT_EQ(voiceOf("Radio").params.position, Vector3(1, 2, 3)) << "and the voice follows its object";

    s->stop();
    // Silent frames again, so that the one-shot has to bring back a source that is out of the
    // frame's work.
    frames(2, 0.25);
    s->playOneShot(AudioLibrary::get("shot"));
    // One voice is the source's own, which it keeps after stop; the other is the one-shot's, and
    // it is gone after 0.75 s.
    EXPECT_EQ(backend().voicesOf("Radio").size(), 2u);
    frames(3, 0.25);
    EXPECT_EQ(backend().voicesOf("Radio").size(), 1u) << "a one-shot after silence still lets go of its voice";
    EXPECT_FALSE(s->isPlaying());

    s->play();
    s->pause();
    // These 0.75 s pass while paused and must not count: only the two frames after unPause do,
    // which makes 0.5.
    frames(3, 0.25);
    s->unPause();
    frames(2, 0.25);
    EXPECT_FLOAT_EQ(s->time(), 0.5f) << "paused, then resumed";
}

TEST_F(AudioSourceTest, PauseHoldsThePlayhead) {
    AudioSource* s = source("Music", "menu_music", true);
    s->play();
    frames(2, 0.25);
    s->pause();
    // A paused second leaves the playhead at 0.5, and a paused source does not count as playing.
    // One more frame after unPause gives 0.75.
    frames(4, 0.25);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.5f);
    s->unPause();
    frames(1, 0.25);
    EXPECT_FLOAT_EQ(s->time(), 0.75f);
}

TEST_F(AudioSourceTest, SourcesSurviveTheBackendBeingReplaced) {
    AudioSource* s = source("Wind", "wind", true);
    s->play();
    // Starting the sound system again replaces the backend under a source that still believes in
    // its old voice.
    AudioSystem::init(true);
    EXPECT_FALSE(s->isPlaying()) << "the old backend's voices went with it";
    // Frames in this state must get by with a voice the new backend does not know.
    frames(2, 0.1);
    s->play();
    EXPECT_TRUE(s->isPlaying());
    // The new backend begins with an empty record, so the play from before the change is not in
    // it.
    EXPECT_EQ(backend().events(), (Events{"play Wind wind"}));
}

TEST_F(AudioSourceTest, ClipsAreNamedInSceneDataAndUnknownNamesAreErrors) {
    auto* s = GameObject::create("Horn")->addComponent<AudioSource>();
    // Goes through the registered field, where the clip is given as a name and looked up in the
    // library.
    const FieldInfo* clip = TypeRegistry::byName("AudioSource")->field("clip");
    ReadContext ctx;
    ASSERT_TRUE(clip->read(s, Json("level_complete"), ctx));
    s->play();
    EXPECT_EQ(backend().events(), (Events{"play Horn level_complete"}));

    LogCapture log;
    // An unknown name still counts as read; it shows up as a single log line, which the two plays
    // after it do not repeat.
    ASSERT_TRUE(clip->read(s, Json("trumpet"), ctx));
    s->play();
    s->play();
    EXPECT_EQ(log.count("AudioLibrary: no sound 'trumpet'"), 1);
}

}  // namespace
}  // namespace pd
