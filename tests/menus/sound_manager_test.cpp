// The sound manager: which source plays what, the two volumes with their
// sliders and stored settings, and the one instance that survives scene loads.

#include "menus/sound_manager_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/slider.h"

namespace {

using pd::PlayerPrefs;
// Builds a sound manager by hand, drives it through its public calls and its sliders, and reads
// the outcome from the child sources, the stored preferences and the null backend's event list.
// buildManager makes the object tree; make runs it in a build scope, while the scene-load test
// runs it from a scene loader. Preferences, audio system and listener volume are shared by the
// whole process, so the fixture resets them around each test. A test that wants stored volumes
// must write them before the manager is built, because they are read at creation.
constexpr double kFrame = 1.0 / 60.0;
// The order matters more than the names, because the script reaches its sources by child index: 0
// music, 2 click, 3 jingle, 4 effects. A count of 3 therefore cuts off the jingle and the effects.
// The names only show up in event paths such as "SoundManager/Click".
const char* const kChildren[] = {"Music", "Unused", "Click", "Jingle", "Effects"};

// Plain pointers to objects that live in the world, good only while those objects exist. Both
// slider pointers stay null when the manager is built without sliders.
struct Manager {
    SoundManager_Script* script = nullptr;
    pd::Slider* fx = nullptr;
    pd::Slider* music = nullptr;
    std::vector<pd::GameObject*> roots;

    // Nothing is checked on the way, so i must be below the number of children built.
    pd::AudioSource* child(int i) const {
        return script->transform().getChild(i)->gameObject().getComponent<pd::AudioSource>();
    }
};

// What a scene file holds: the manager with its child sources, and a
// settings dialogue whose sliders call it on every change. Build it inside a
// build scope or a scene loader.
Manager buildManager(int children = 5, bool sliders = true) {
    Manager m;
    pd::GameObject* root = pd::GameObject::create("SoundManager");
    m.roots.push_back(root);
    for (int i = 0; i < children; ++i) {
        auto* s = pd::GameObject::create(kChildren[i], &root->transform())->addComponent<pd::AudioSource>();
        // A source starting by itself could add to the backend's event list, which one test
        // compares as a whole.
        s->setPlayOnAwake(false);
        s->setLoop(i == 0);
    }
    root->addComponent<pd::AudioListener>();
    // The fields are filled in after the component is added, so its start-up has to wait for the
    // finished tree. That is why a build scope or loader is needed: the tests expect the sliders
    // to show the volumes as soon as make returns.
    m.script = root->addComponent<SoundManager_Script>();
    m.script->mmSound = "menu_music";
    m.script->gpSound = "mission_music";
    m.script->buttonClick = "click";
    m.script->enemyDeath = "radio_1";
    m.script->levelFail = "level_fail";
    m.script->levelComplete = "level_complete";
    if (sliders) {
        pd::GameObject* settings = pd::GameObject::create("Settings");
        m.roots.push_back(settings);
        // Wires a slider the way scene data does, with the target method given as a string.
        // Renaming changeVolume or changeMusic_Vol in the script must be matched here, as the
        // compiler cannot notice.
        auto slider = [&](const char* name, const char* op) {
            auto* s = pd::GameObject::create(name, &settings->transform())->addComponent<pd::Slider>();
            s->onValueChanged.persistentCalls().push_back({pd::Ref<pd::GameObject>(root), "SoundManager_Script", op, {}});
            return s;
        };
        m.fx = slider("Effects", "changeVolume");
        m.music = slider("Music", "changeMusic_Vol");
        m.script->volumeSilder = m.fx;
        m.script->musicSilder = m.music;
    }
    return m;
}

class SoundManagerTest : public ::testing::Test {
protected:
    // The audio system comes up first, with the null backend that backend() dereferences.
    SoundManagerTest() {
        pd::AudioSystem::init(true);
        pd::AudioListener::setVolume(1.0f);
        PlayerPrefs::DeleteAll();
    }
    // This body runs before the member world is destroyed, so sources still in the world outlive
    // the audio system.
    ~SoundManagerTest() override {
        PlayerPrefs::DeleteAll();
        pd::AudioSystem::shutdown();
    }

    // The scope closes on return, after the roots were added. A second call puts another manager
    // into the same world, which stands for the next launch or scene.
    Manager make(int children = 5, bool sliders = true) {
        pd::World::BuildScope scope(world);
        Manager m = buildManager(children, sliders);
        for (pd::GameObject* r : m.roots) scope.addRoot(r);
        return m;
    }
    // Sixty frames make a second, so 6 frames are 0.1 s and 30 are 0.5 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    pd::NullAudioBackend& backend() { return *pd::AudioSystem::nullBackend(); }
    // Looks for the whole line, path and clip included, anywhere since the last clear; it says
    // nothing about order.
    bool recorded(const std::string& event) {
        const auto& e = backend().events();
        return std::find(e.begin(), e.end(), event) != e.end();
    }
    // Needs all five children. Child 1 is left out, as no volume is expected of it.
    static void expectVolumes(const Manager& m, float music, float effects, const std::string& why) {
        EXPECT_FLOAT_EQ(m.child(0)->volume(), music) << why;
        for (int i : {2, 3, 4}) EXPECT_FLOAT_EQ(m.child(i)->volume(), effects) << why << ", child " << i;
    }

    pd::World world;
};

TEST_F(SoundManagerTest, AFreshInstallStartsAtDefaultVolumesAndStoresNothing) {
    Manager m = make();
    EXPECT_EQ(SoundManager_Script::_instance.get(), m.script);
    expectVolumes(m, 0.4f, 0.8f, "defaults");
    EXPECT_FLOAT_EQ(m.fx->value(), 0.8f);
    EXPECT_FLOAT_EQ(m.music->value(), 0.4f);
    // Two frames pass so that a store delayed beyond creation would be caught as well.
    frames(2);
    EXPECT_FALSE(PlayerPrefs::HasKey("savedVolume")) << "showing a volume on its slider is no change of it";
    EXPECT_FALSE(PlayerPrefs::HasKey("savedMusicVolume"));
}

TEST_F(SoundManagerTest, StoredVolumesAreAppliedAtCreation) {
    PlayerPrefs::SetFloat("savedVolume", 0.3f);
    // Zero is a real stored volume and must not be taken for a missing one, which would give 0.4.
    PlayerPrefs::SetFloat("savedMusicVolume", 0.0f);
    Manager m = make();
    expectVolumes(m, 0.0f, 0.3f, "stored");
    EXPECT_FLOAT_EQ(m.fx->value(), 0.3f);
    EXPECT_FLOAT_EQ(m.music->value(), 0.0f);
}

// Putting a volume on the effects slider: the click and the jingle take what
// the slider shows (its range and steps may change it), the one-shot effects
// the volume itself.
TEST_F(SoundManagerTest, TheEffectsSourceTakesTheVolumeItselfAndTheOthersTheSlidersValue) {
    struct Case {
        const char* what;
        float maxValue;
        bool wholeNumbers;
        float volume;
        float onSlider;
    };
    // For example, 0.8 on a slider ending at 0.5 shows 0.5, so click and jingle get 0.5 and the
    // effects source 0.8. With whole numbers 0.3 shows as 0, yet the effects source still gets
    // 0.3.
    const Case cases[] = {
        {"inside the range", 1.0f, false, 0.6f, 0.6f},
        {"above a slider that ends at 0.5", 0.5f, false, 0.8f, 0.5f},
        {"between the steps of a whole-number slider", 1.0f, true, 0.3f, 0.0f},
    };
    Manager m = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One manager serves all cases, so both limits are set each time; otherwise the 0.5
        // maximum would carry over into the third case.
        m.fx->setMaxValue(c.maxValue);
        m.fx->setWholeNumbers(c.wholeNumbers);
        m.script->set_AudioListinerVolume(c.volume);
        EXPECT_FLOAT_EQ(m.fx->value(), c.onSlider);
        EXPECT_FLOAT_EQ(m.child(2)->volume(), c.onSlider);
        EXPECT_FLOAT_EQ(m.child(3)->volume(), c.onSlider);
        EXPECT_FLOAT_EQ(m.child(4)->volume(), c.volume);
    }
}

TEST_F(SoundManagerTest, MovingASliderAppliesItsVolumeAtOnceAndStoresIt) {
    Manager m = make();
    m.script->playMusic_Sound(m.script->mmSound);
    frames(1);
    const pd::VoiceId musicVoice = backend().voicesOf("SoundManager/Music").at(0);
    // Audible first, so that the later zero gain is known to come from the slider.
    ASSERT_GT(backend().outputGain(musicVoice), 0.0f);

    m.music->setValue(0.0f);
    EXPECT_FLOAT_EQ(m.child(0)->volume(), 0.0f);
    // The fallback of -1 can never be a volume, so a key that was not written fails here instead
    // of passing as 0.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("savedMusicVolume", -1.0f), 0.0f);
    frames(1);
    EXPECT_FLOAT_EQ(backend().outputGain(musicVoice), 0.0f) << "the music is silent";
    expectVolumes(m, 0.0f, 0.8f, "only the music moved");

    m.fx->setValue(0.25f);
    expectVolumes(m, 0.0f, 0.25f, "effects moved");
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("savedVolume", -1.0f), 0.25f);

    // The next sound manager (the next launch, or the next scene) starts from what was stored.
    Manager next = make();
    expectVolumes(next, 0.0f, 0.25f, "next manager");
    EXPECT_FLOAT_EQ(next.music->value(), 0.0f);
}

TEST_F(SoundManagerTest, EachKindOfSoundPlaysOnItsOwnSource) {
    Manager m = make();
    m.script->playMusic_Sound(m.script->mmSound);
    m.script->levelFail_Or_CompleteSound(m.script->levelComplete);
    m.script->buttonClickSound();
    m.script->PlayFX_Death();
    // Comparing the full list also catches an extra play or stop, which recorded() would miss.
    EXPECT_EQ(backend().events(), (std::vector<std::string>{
                                      "play SoundManager/Music menu_music",
                                      "play SoundManager/Jingle level_complete",
                                      "play SoundManager/Click click",
                                      "play SoundManager/Effects radio_1",
                                  }));
    frames(6);
    EXPECT_FALSE(m.child(2)->isPlaying()) << "the click is over";
    EXPECT_TRUE(m.child(3)->isPlaying()) << "a click does not cut the jingle";

    m.script->Stop_levelFail_Or_CompleteSound();
    EXPECT_FALSE(m.child(3)->isPlaying());
    EXPECT_TRUE(m.child(0)->isPlaying());

    // PlayFX takes the clip from its caller, while PlayFX_Death plays the enemyDeath clip; both
    // use child 4.
    m.script->PlayFX("shot");
    EXPECT_TRUE(recorded("play SoundManager/Effects shot"));
    m.script->playMusic_Sound(m.script->gpSound);
    EXPECT_TRUE(recorded("play SoundManager/Music mission_music"));
}

TEST_F(SoundManagerTest, ResumedMusicStartsAgainFromTheTop) {
    Manager m = make();
    m.script->playMusic_Sound(m.script->gpSound);
    frames(30);
    // Half a second has been played, and the check leaves some slack. Without this progress the
    // zero after resuming would prove nothing.
    EXPECT_GT(m.child(0)->time(), 0.4f);
    m.script->gp_Sound_Stop();
    EXPECT_FALSE(m.child(0)->isPlaying());
    m.script->gp_Sound_Resume();
    EXPECT_TRUE(m.child(0)->isPlaying());
    EXPECT_FLOAT_EQ(m.child(0)->time(), 0.0f);
    EXPECT_TRUE(recorded("stop SoundManager/Music mission_music"));
}

TEST_F(SoundManagerTest, TheManagerSurvivesLoadsUntilASceneBringsItsOwn) {
    world.setBuildList({"MainMenu", "Quiet"});
    // Only MainMenu brings a manager; Quiet loads as an empty scene.
    world.setSceneLoader([](pd::Scene& scene) {
        if (scene.name() == "MainMenu") buildManager();
        return true;
    });
    ASSERT_TRUE(world.loadScene("MainMenu"));
    frames(1);
    // The reference turns false once its object is destroyed, which is how the end of the old
    // manager is seen below.
    pd::Ref<SoundManager_Script> first = SoundManager_Script::_instance;
    ASSERT_TRUE(first);
    first->playMusic_Sound(first->mmSound);
    // A plain pointer, so it must not be used after the frame that destroys the first manager.
    pd::AudioSource* firstMusic = first->transform().getChild(0)->gameObject().getComponent<pd::AudioSource>();

    world.loadScene("Quiet");
    frames(2);
    ASSERT_TRUE(first) << "a scene without a sound manager keeps the old one";
    EXPECT_EQ(SoundManager_Script::_instance, first);
    EXPECT_TRUE(firstMusic->isPlaying()) << "the music plays on across the load";
    EXPECT_EQ(first->gameObject().scene(), world.loadedScenes().front());

    // Written between the loads, so that only a manager which reads the preferences anew can end
    // up at 0.5.
    PlayerPrefs::SetFloat("savedVolume", 0.5f);
    // Cleared so that the stop event found below must belong to this load.
    backend().clearEvents();
    world.loadScene("MainMenu");
    // This frame brings the second manager up while the first still exists; the next one finds the
    // first gone.
    frames(1);
    SoundManager_Script* second = SoundManager_Script::_instance.get();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.get());
    EXPECT_TRUE(recorded("stop SoundManager/Music menu_music"));
    ASSERT_TRUE(first) << "destroyed at the end of the frame";
    EXPECT_FALSE(firstMusic->isPlaying()) << "the old music stops as soon as the new manager is there";
    frames(1);
    EXPECT_FALSE(first) << "the older manager is destroyed";
    EXPECT_FLOAT_EQ(second->transform().getChild(2)->gameObject().getComponent<pd::AudioSource>()->volume(), 0.5f);
}

TEST_F(SoundManagerTest, MissingSourcesAndSlidersAreSkippedWithAnErrorLine) {
    pd::LogCapture log;
    Manager m = make(3, false);
    EXPECT_FLOAT_EQ(m.child(0)->volume(), 0.4f) << "without sliders the sources still get their volumes";
    EXPECT_FLOAT_EQ(m.child(2)->volume(), 0.8f);
    EXPECT_TRUE(log.contains("Transform: child index 3 out of range for 'SoundManager' (3 children)"));

    log.clear();
    m.script->levelFail_Or_CompleteSound(m.script->levelFail);
    m.script->PlayFX_Death();
    // One error line per call: the jingle source (child 3) and the effects source (child 4) are
    // both absent.
    EXPECT_EQ(log.lines().size(), 2u);
    m.script->buttonClickSound();
    EXPECT_TRUE(recorded("play SoundManager/Click click"));

    // With no slider there is no value to read, so nothing may be stored.
    m.script->changeVolume();
    m.script->changeMusic_Vol();
    EXPECT_FALSE(PlayerPrefs::HasKey("savedVolume"));
    EXPECT_FALSE(PlayerPrefs::HasKey("savedMusicVolume"));

    // The lamp becomes the fourth child, at index 3. The index is now valid but the object has no
    // source, which gives a different error from the one above.
    pd::GameObject::create("Lamp", &m.script->transform());
    log.clear();
    m.script->levelFail_Or_CompleteSound(m.script->levelFail);
    EXPECT_TRUE(log.contains("SoundManager_Script: child 3 of 'SoundManager' has no AudioSource"));
}

}  // namespace
