// The mission scene as shipped (data/scenes/GamePlay.json): what a designer's
// slip would break. Every reference of the mission controller is bound, every
// dialogue button calls an operation that exists, the on-screen controls feed
// the names the input mapping reads, and each on-foot level comes up with one
// main camera, its kill counter and its objective.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "enemy_ai/gernade_count_handler.h"
#include "menus/sound_manager_script.h"
#include "mission/checkpoint.h"
#include "mission/gameplay_script_handler.h"
#include "mission/level_model.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/touch_controls.h"
#include "platform/kit/hit_points.h"
#include "platform/kit/kit_grenade.h"
#include "platform/kit/kit_hud.h"
#include "platform/kit/weapon_slot.h"
#include "platform/look/camera.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/ads_settings.h"
#include "platform/services/device.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/mini_map.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "player/dive_hud.h"
#include "player/sky_diver.h"

namespace {

using pd::GameObject;
using pd::Json;

// Fixed step for the world, so waits in the tests are frame counts: 125 frames are about 2.08 s
// and 130 about 2.17 s, both just past the controller's 2 s loading wait.
constexpr double kFrame = 1.0 / 60.0;
const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";

// The mission scene loaded the way the game loads it, with level `level` selected.
struct Mission {
    // The order matters. The preference store has to be in place before the level number is
    // written to it, and the number has to be there before the scene loads, because the controller
    // picks its level from it. The build list and the scene loader must likewise be set before
    // loadScene is asked for "GamePlay".
    explicit Mission(int level) {
        pd::AudioSystem::init(true);
        pd::Device::loadSettings(kData);
        pd::AdSettings::load(kData);
        pd::PlayerPrefs::setStore(&prefs);
        pd::PlayerPrefs::SetInt("SelectedLevelPrefs", level);
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        // The lambda keeps `this`, so a Mission has to stay where it was constructed; copying or
        // moving one would leave the world calling into the old object.
        world.setSceneLoader([this](pd::Scene& scene) { return library.load(scene); });
        input.attach(world);
        // Loading takes two steps, the request and then applying it, and a refused request skips
        // the second. Nothing is asserted here since a constructor can't use ASSERT; each test
        // checks `loaded` first.
        loaded = world.loadScene("GamePlay") && world.applyPendingSceneLoad();
    }
    // PlayerPrefs holds a plain pointer to this object's store. It is cleared before the members
    // go, so the next test can't reach a store that no longer exists.
    ~Mission() { pd::PlayerPrefs::setStore(nullptr); }

    GameObject* at(const std::string& path) const { return world.findByPath(path); }
    Gameplay_Script_Handler* controller() const {
        return world.findObjectOfType<Gameplay_Script_Handler>(true);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    // Collects components by dynamic_cast, so a base type also finds its derived ones and
    // all<pd::Component>() returns the whole scene. Inactive objects are included, so callers that
    // care must check the active state themselves.
    template <class T>
    std::vector<T*> all() const {
        std::vector<T*> out;
        world.forEachComponent(
            [&](pd::Component& c) {
                if (auto* t = dynamic_cast<T*>(&c)) out.push_back(t);
                return true;
            },
            true);
        return out;
    }

    // Declared first so that it exists before the world and is destroyed after it: whatever is
    // logged while the scene loads is already captured when a test reads the lines. The store
    // comes before the world for the same reason and outlives it.
    pd::LogCapture log;
    pd::PrefsStore prefs;
    pd::World world;
    pd::SceneLibrary library{kData};
    pd::InputState input;
    pd::UiSystem ui;
    bool loaded = false;
};

// Starts-with test: rfind with position 0 looks at the beginning of the path and nowhere else. End
// the prefix with a slash to mean "inside this object"; without it the object itself matches too,
// and so would a sibling such as "Levels/Level10" for "Levels/Level1".
bool under(const GameObject& g, const std::string& prefix) { return g.path().rfind(prefix, 0) == 0; }

// Reads a field through reflection under its registered name. The error text is dropped: an empty
// optional means the read failed, while a null Json means the field was read but holds nothing,
// and the binding test tells the two apart.
std::optional<Json> fieldOf(const pd::Component& c, const std::string& name) {
    std::string error;
    return pd::getField(c, name, error);
}

TEST(GamePlayScene, LoadsWithEveryReferenceOfTheControllerBound) {
    Mission m(2);
    ASSERT_TRUE(m.loaded);
    Gameplay_Script_Handler* gsh = m.controller();
    ASSERT_NE(gsh, nullptr);
    // The static pointer that other code uses to reach the controller must be this scene's
    // instance, not one left over from an earlier test.
    EXPECT_EQ(Gameplay_Script_Handler::gsh.get(), gsh);
    const pd::TypeInfo* info = pd::TypeRegistry::byName("Gameplay_Script_Handler");
    ASSERT_NE(info, nullptr);
    // Entries that serve no level: totalLevels 0, chest items but those of
    // levels 2 and 3, the two with a chest.
    const std::set<std::pair<std::string, std::size_t>> mayBeEmpty{
        {"totalLevels", 0}, {"ChestBoxItems", 0}, {"ChestBoxItems", 1}};
    // Walks the registered fields instead of a written list, so a reference added to the
    // controller is covered as soon as it is registered. A new field that may stay empty in the
    // scene needs an entry in mayBeEmpty, or this test fails.
    for (const pd::FieldInfo& f : info->fields) {
        const std::optional<Json> v = fieldOf(*gsh, f.name);
        ASSERT_TRUE(v.has_value()) << f.name;
        EXPECT_FALSE(v->is_null()) << f.name << " is not bound";
        // A scalar is finished after the null check above; arrays are also checked entry by entry,
        // since a list can be present and still have an unbound slot.
        if (!v->is_array()) continue;
        for (std::size_t i = 0; i < v->size(); ++i) {
            if (mayBeEmpty.count({f.name, i})) continue;
            EXPECT_FALSE((*v)[i].is_null()) << f.name << "[" << i << "] is not bound";
        }
    }
    // Nine entries for eight levels: the list is indexed by level number, so slot 0 belongs to no
    // level.
    EXPECT_EQ(gsh->totalLevels.size(), 9u);
    EXPECT_EQ(gsh->LevelRewards.size(), 9u) << "a reward for every level number, 0 included";
    // Texts are indexed from zero, unlike the level roots: level n has its primary text at n - 1,
    // so indices 0 to 7 are the eight primaries and the secondary ones start at 8.
    EXPECT_GE(gsh->objectiveTexts.size(), 8u + 1u) << "a primary text per level and at least one secondary";
    for (const std::string& t : gsh->objectiveTexts) EXPECT_FALSE(t.empty());
    // Starts at 1 because slot 0 belongs to no level, so its reward may be zero.
    for (std::size_t i = 1; i < gsh->LevelRewards.size(); ++i) EXPECT_GT(gsh->LevelRewards[i], 0) << i;
    // The label the reward goes into sits inside LevelRewardCash.
    ASSERT_TRUE(gsh->LevelRewardCash);
    EXPECT_NE(gsh->LevelRewardCash->getComponentInChildren<pd::Text>(true), nullptr);
    EXPECT_NE(gsh->ChestBoxAnim.get(), nullptr);
    EXPECT_NE(gsh->ChestBoxAnim->clip("Opening"), nullptr);
    // The items are indexed by level number as well, so slots 2 and 3 are what the chests of
    // levels 2 and 3 reveal. Reordering the list in the scene would put the wrong prize in the
    // chest, which the name checks below catch.
    ASSERT_EQ(gsh->ChestBoxItems.size(), 4u);
    EXPECT_EQ(gsh->ChestBoxItems[2]->name(), "GernadeGroup");
    EXPECT_EQ(gsh->ChestBoxItems[3]->name(), "GunGroup");
    EXPECT_GE(gsh->ChestBoxItems[3]->transform().childCount(), 2) << "the reveal turns the gun group's second child";
}

TEST(GamePlayScene, LevelOneComesUpWithTheSkyDiveAndNoErrors) {
    Mission m(1);
    ASSERT_TRUE(m.loaded);
    Gameplay_Script_Handler* gsh = m.controller();
    ASSERT_NE(gsh, nullptr);
    for (int n = 1; n <= 8; ++n) {
        // Indexed by level number directly, with no minus one. A root in the wrong slot shows up
        // as a name mismatch on the next lines.
        GameObject* root = gsh->totalLevels[static_cast<std::size_t>(n)].get();
        ASSERT_NE(root, nullptr) << n;
        EXPECT_EQ(root->name(), "Level" + std::to_string(n));
        EXPECT_EQ(root->activeSelf(), n == 1) << "only the level played comes up";
        EXPECT_NE(root->getComponent<LevelModel>(), nullptr) << n;
    }
    // The body the intro holds and releases is the level's sky diver; the
    // intro's clouds stream past the aircraft's door.
    ASSERT_TRUE(gsh->ParachuteRigidBody);
    EXPECT_TRUE(under(*gsh->ParachuteRigidBody, "Levels/Level1/"));
    EXPECT_NE(gsh->ParachuteRigidBody->getComponent<SkyDiver>(), nullptr);
    // Kinematic at the start, so physics does not move the diver while the intro holds it.
    EXPECT_TRUE(gsh->ParachuteRigidBody->getComponent<pd::Rigidbody>()->isKinematic());
    EXPECT_TRUE(gsh->ParachuteRigidBody->compareTag("Diver"));
    ASSERT_TRUE(gsh->cutSceneParticles);
    EXPECT_TRUE(under(*gsh->cutSceneParticles, "Levels/Level1/CabinScene/"));
    const DiveHud* hud = m.world.findObjectOfType<DiveHud>(true);
    ASSERT_NE(hud, nullptr);
    // The dive HUD has its own reference to a diver. It must be the same object that the intro
    // releases, or the HUD would show readings of another body.
    EXPECT_EQ(&hud->diver->gameObject(), gsh->ParachuteRigidBody.get());
    // Three frames are 0.05 s: enough for the components to start and update, yet well inside the
    // 2 s loading wait, which is why the loading screen is still expected to be up at the end of
    // this test.
    m.frames(3);
    // Matched by its full text, so this check works whatever level the line is logged at; the loop
    // after it catches errors of other kinds. If the controller's wording changes, this string has
    // to change with it or the check proves nothing.
    EXPECT_EQ(m.log.count("Gameplay_Script_Handler: level 1 is missing: totalLevels has no level root for it"), 0);
    for (const pd::LogLine& l : m.log.lines()) EXPECT_NE(l.level, pd::LogLevel::Error) << l.text;
    // Counts cameras that are enabled and active as well as tagged. The scene holds cameras of
    // other levels too, and these don't count while their level root is off.
    int mains = 0;
    for (pd::Camera* c : m.all<pd::Camera>())
        if (c->isActiveAndEnabled() && c->gameObject().compareTag("MainCamera")) ++mains;
    EXPECT_EQ(mains, 1);
    ASSERT_NE(pd::Camera::main(), nullptr);
    EXPECT_TRUE(under(pd::Camera::main()->gameObject(), "Levels/Level1/DiveCamera/"));
    // The starting dialogue is already switched on beside the loading screen, so it is there when
    // the loading screen goes.
    EXPECT_TRUE(m.at("Canvas/LoadingScreen")->activeSelf());
    EXPECT_TRUE(m.at("Canvas/StartingDialogue")->activeSelf());
}

// The first number in a text ("... all 6 enemy soldiers ..."); -1 without one.
int firstNumber(const std::string& s);

// Level 8 is flown: the helicopter's own camera, panel and HUD, and none of
// the on-foot HUD, before the objectives or after them.
TEST(GamePlayScene, LevelEightComesUpWithTheHelicopterAndNoneOfTheOnFootHud) {
    Mission m(8);
    ASSERT_TRUE(m.loaded);
    Gameplay_Script_Handler* gsh = m.controller();
    ASSERT_NE(gsh, nullptr);
    ASSERT_TRUE(gsh->helicopterLevel());
    m.frames(3);
    for (const pd::LogLine& l : m.log.lines()) EXPECT_NE(l.level, pd::LogLevel::Error) << l.text;
    ASSERT_NE(pd::Camera::main(), nullptr);
    EXPECT_TRUE(under(pd::Camera::main()->gameObject(), "Levels/Level8/ChaseCamera/"));
    // Paths of what must stay hidden in flight. m.at gives null for a path that isn't in the scene
    // and the result is used unchecked, so renaming one of these objects means updating this list.
    const char* onFoot[] = {"Canvas/HUD/CrossHair",          "Canvas/HUD/HealthBar",          "Canvas/HUD/EnemyCounterBar",
                            "Canvas/HUD/AmmoCounter",        "Canvas/HUD/AmmoCounterBg",      "Canvas/HUD/MiniMap",
                            "Canvas/Controls/MoveControls",  "Canvas/Controls/ActionButtons", "Canvas/Controls/WeaponSwitch",
                            "Canvas/Controls/SkyDiveControls", "Canvas/StartingDialogue"};
    // Looks at activeInHierarchy, so an element counts as hidden when a parent is off, whichever
    // object the controller chose to switch. It runs three times: at start, after the objectives
    // are accepted and after a pause, the moments when a HUD is likely to be switched on.
    auto onFootHidden = [&] {
        for (const char* path : onFoot) EXPECT_FALSE(m.at(path)->activeInHierarchy()) << path;
    };
    onFootHidden();
    // With the 3 frames before it this makes 133 frames, about 2.2 s, so the 2 s loading wait has
    // ended and the objectives dialogue is showing.
    m.frames(130);
    ASSERT_TRUE(gsh->objective_dailoug->activeSelf());
    // Level 8 has its text at index 7, since the texts count from zero.
    const std::string& objective = gsh->objectiveTexts[7];
    EXPECT_EQ(gsh->objectives->text(), objective);
    const auto* route = m.at("Levels/Level8/Mission/Route")->getComponent<CheckpointController>();
    ASSERT_NE(route, nullptr);
    // Ties the text the player reads to the route itself: adding or removing a checkpoint without
    // rewriting the objective fails here.
    EXPECT_EQ(firstNumber(objective), static_cast<int>(route->CheckpointsList.size())) << "the gates it promises";
    // Accepting the objectives starts the flight. One second of frames follows, so a HUD element
    // switched on with a short delay would also be seen.
    gsh->Ok_dailoug_pressed();
    m.frames(60);
    onFootHidden();
    EXPECT_TRUE(m.at("Levels/Level8/Mission/FlightHud")->activeInHierarchy());
    // Resuming switches the play HUD back on, which could bring the on-foot controls with it; the
    // check after it makes sure that the helicopter level is still treated apart.
    gsh->pause_game_play();
    gsh->resume_game_play();
    m.frames(2);
    onFootHidden();
}

// The first number in a text ("... all 6 enemy soldiers ..."); -1 without one.
int firstNumber(const std::string& s) {
    // The lambda takes an unsigned char because std::isdigit is undefined for negative values,
    // which plain char can give for bytes outside ASCII.
    auto it = std::find_if(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
    if (it == s.end()) return -1;
    int n = 0;
    // Builds the number digit by digit and stops at the first character that isn't one: "fly
    // through 12 gates" gives 1, then 1 * 10 + 2 = 12. Later numbers in the text are ignored, so
    // an objective must name its count first.
    for (; it != s.end() && std::isdigit(static_cast<unsigned char>(*it)); ++it) n = n * 10 + (*it - '0');
    return n;
}

// Levels 2 to 7 are the on-foot ones; 1 is the sky dive and 8 the helicopter, each with a test of
// its own. A fresh Mission is loaded per level, so nothing carries over from one to the next.
TEST(GamePlayScene, EachOnFootLevelComesUpWithOneMainCameraItsCounterAndItsObjective) {
    for (int n = 2; n <= 7; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        Mission m(n);
        ASSERT_TRUE(m.loaded);
        Gameplay_Script_Handler* gsh = m.controller();
        // Checks all six on-foot roots against the selected level, so a root saved as active in
        // the scene by mistake is reported with its number.
        for (int other = 2; other <= 7; ++other)
            EXPECT_EQ(gsh->totalLevels[static_cast<std::size_t>(other)]->activeSelf(), other == n) << other;
        m.frames(1);
        int mains = 0;
        for (pd::Camera* c : m.all<pd::Camera>())
            if (c->isActiveAndEnabled() && c->gameObject().compareTag("MainCamera")) ++mains;
        EXPECT_EQ(mains, 1);
        ASSERT_NE(pd::Camera::main(), nullptr);
        EXPECT_TRUE(under(pd::Camera::main()->gameObject(), "Levels/Level" + std::to_string(n) + "/"));

        const LevelModel* level = gsh->currentLevel();
        ASSERT_NE(level, nullptr);
        // A level without enemies would make the next checks meaningless: the counter would read
        // "0 / 0".
        ASSERT_GT(level->TotalNoEnemies, 0);
        // The counter starts at zero kills with the level's own total, such as "0 / 6" for six
        // enemies. The format is compared exactly, spaces included.
        EXPECT_EQ(gsh->TargetsKilled->text(), "0 / " + std::to_string(level->TotalNoEnemies));
        const std::string& objective = gsh->objectiveTexts[static_cast<std::size_t>(n - 1)];
        // The number in the text and the number of kills that the level counts are kept in two
        // places; this keeps them equal. For a text without a number firstNumber gives -1, which
        // can't match a positive total.
        EXPECT_EQ(firstNumber(objective), level->TotalNoEnemies) << "the objective promises: " << objective;
        EXPECT_NE(m.world.findObjectOfType<pd::KitHud>()->player(), nullptr) << "the HUD finds the level's player";
    }
}

// One expected row of the button table: the named event of `button` must call `op` on `component`
// of `target`. The then* members default to null, so a row for a single call can leave them out;
// thenOp decides whether a second call is expected.
struct Wiring {
    const char* button;
    const char* event;  // onClick, onPress, onRelease, onValueChanged
    const char* target;
    const char* component;
    const char* op;
    Json arg;  // null: no argument
    // A second call after it: the start button also closes its dialogue.
    const char* thenTarget = nullptr;
    const char* thenComponent = nullptr;
    const char* thenOp = nullptr;
    Json thenArg = nullptr;
};

// A control with two events has a row for each, as Boost does: press and release call opposite
// operations. StartButton and SkipButton call the same operation and differ in the argument alone,
// true against false, so swapping them would go unnoticed without the argument column.
const Wiring kWiring[] = {
    {"Canvas/ObjectivesDialogue/OkButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler",
     "Ok_dailoug_pressed", nullptr},
    {"Canvas/PauseDialogue/ResumeButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler", "resume_game_play",
     nullptr},
    {"Canvas/PauseDialogue/RestartButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler", "restart_game_play",
     nullptr},
    {"Canvas/PauseDialogue/HomeButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler", "home", nullptr},
    {"Canvas/PauseDialogue/LookSettings/Sensitivity", "onValueChanged", "Canvas/PauseDialogue/LookSettings",
     "LookSettings", "ApplySensitivity", nullptr},
    {"Canvas/PauseDialogue/LookSettings/Invert", "onClick", "Canvas/PauseDialogue/LookSettings", "LookSettings",
     "ToggleInvert", nullptr},
    {"Canvas/LevelCompleteDialogue/NextButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler",
     "NextButtonNewForChest", nullptr},
    {"ChestBox/ChestUi/OpenButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler", "ChestBoxOpener", nullptr},
    {"ChestBox/ChestUi/ClaimButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler", "next_button_pressed",
     nullptr},
    {"Canvas/LevelCompleteDialogue/RestartButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler",
     "restart_game_play", nullptr},
    {"Canvas/LevelCompleteDialogue/HomeButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler", "home",
     nullptr},
    {"Canvas/LevelFailDialogue/RestartButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler",
     "restart_game_play", nullptr},
    {"Canvas/LevelFailDialogue/HomeButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler", "home", nullptr},
    {"Canvas/RateUsDialogue/RateButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler", "rateUSButton",
     nullptr},
    {"Canvas/RateUsDialogue/NotNowButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler", "not_now_rate",
     nullptr},
    {"Canvas/StartingDialogue/StartButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler", "ParachuteFun",
     true, "Canvas/StartingDialogue", "ShowHide", "Hide"},
    {"Canvas/SkipButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler", "ParachuteFun", false},
    {"Canvas/Controls/ActionButtons/PauseButton", "onClick", "GamePlayHandler", "Gameplay_Script_Handler",
     "pause_game_play", nullptr},
    {"Canvas/Controls/MoveControls/Boost", "onPress", "GamePlayHandler", "Gameplay_Script_Handler", "ScreenColorDown",
     nullptr},
    {"Canvas/Controls/MoveControls/Boost", "onRelease", "GamePlayHandler", "Gameplay_Script_Handler", "ScreenColorUp",
     nullptr},
};

TEST(GamePlayScene, DialogueButtonsCallTheOperationsTheyAreFor) {
    Mission m(2);
    ASSERT_TRUE(m.loaded);
    for (const Wiring& w : kWiring) {
        SCOPED_TRACE(std::string(w.button) + " " + w.event);
        GameObject* g = m.at(w.button);
        ASSERT_NE(g, nullptr);
        // A row may name a button or a slider; the sensitivity control is the slider. The event is
        // then read by name through reflection, so one loop serves both kinds.
        pd::Component* control = g->getComponent<pd::Button>();
        if (!control) control = g->getComponent<pd::Slider>();
        ASSERT_NE(control, nullptr);
        const std::optional<Json> calls = fieldOf(*control, w.event);
        ASSERT_TRUE(calls && calls->is_array());
        // The count is exact: a leftover extra call on a button fails as much as a missing one.
        ASSERT_EQ(calls->size(), w.thenOp ? 2u : 1u) << calls->dump();
        const Json& c = (*calls)[0];
        // value() with a default gives an empty string for a missing key, so an incomplete call is
        // reported as a mismatch.
        EXPECT_EQ(c.value("target", ""), w.target);
        EXPECT_EQ(c.value("component", ""), w.component);
        EXPECT_EQ(c.value("op", ""), w.op);
        // No argument and a wrong argument are separate failures. When one is expected, a missing
        // key reads as null, which equals neither true nor false, so the check can't pass by
        // accident.
        if (w.arg.is_null()) {
            EXPECT_FALSE(c.contains("arg")) << c.dump();
        } else {
            EXPECT_EQ(c.value("arg", Json()), w.arg);
        }
        if (!w.thenOp) continue;
        const Json& then = (*calls)[1];
        EXPECT_EQ(then.value("target", ""), w.thenTarget);
        EXPECT_EQ(then.value("component", ""), w.thenComponent);
        EXPECT_EQ(then.value("op", ""), w.thenOp);
        // For the second call just the presence of an argument is compared, not its value. A row
        // that needs a certain value there would need a stronger check.
        EXPECT_EQ(then.contains("arg"), !w.thenArg.is_null()) << then.dump();
    }
}

// Persistent calls of every control in the scene: a target that has the
// component and the operation.
TEST(GamePlayScene, EveryButtonDoesSomethingThatExists) {
    Mission m(2);
    ASSERT_TRUE(m.loaded);
    // ASSERT inside a lambda returns from the lambda, not from the test: after a broken call the
    // remaining calls of that event are skipped, but the next control is still checked.
    auto check = [&](const pd::Component& control, const std::vector<pd::PersistentCall>& calls, const char* event) {
        for (const pd::PersistentCall& call : calls) {
            const GameObject* target = call.target.get();
            ASSERT_NE(target, nullptr) << control.gameObject().path() << " " << event;
            const pd::Component* c = target->getComponentByTypeName(call.component);
            ASSERT_NE(c, nullptr) << control.gameObject().path() << " -> " << call.component;
            // The component is found on the target by its type name, the operation in that type's
            // registration. An operation that exists in C++ but isn't registered fails here, as
            // the scene couldn't call it by name.
            const pd::TypeInfo* info = pd::TypeRegistry::byName(call.component);
            ASSERT_NE(info, nullptr);
            EXPECT_NE(info->operation(call.operation), nullptr) << control.gameObject().path() << " -> " << call.operation;
        }
    };
    int buttons = 0;
    for (pd::Button* b : m.all<pd::Button>()) {
        ++buttons;
        check(*b, b->onClick.persistentCalls(), "onClick");
        check(*b, b->onPress.persistentCalls(), "onPress");
        check(*b, b->onRelease.persistentCalls(), "onRelease");
        // onRelease alone isn't enough: a button must react to a click or a press.
        EXPECT_TRUE(b->onClick.hasListeners() || b->onPress.hasListeners()) << b->gameObject().path() << " does nothing";
    }
    // Guards against a walk that finds too few buttons and so passes without checking much. The
    // table has 20 rows; one is a slider and Boost takes two, which leaves 18 different buttons.
    EXPECT_GE(buttons, static_cast<int>(std::size(kWiring)) - 2);
    for (pd::Slider* s : m.all<pd::Slider>()) {
        check(*s, s->onValueChanged.persistentCalls(), "onValueChanged");
        check(*s, s->onPress.persistentCalls(), "onPress");
        check(*s, s->onRelease.persistentCalls(), "onRelease");
        EXPECT_TRUE(s->onValueChanged.hasListeners() || s->onPress.hasListeners()) << s->gameObject().path();
    }
}

struct Feed {
    const char* control;
    const char* name;
};

TEST(GamePlayScene, TheOnScreenControlsFeedTheNamesTheInputMappingReads) {
    Mission m(2);
    ASSERT_TRUE(m.loaded);
    // The second column is the name that the input mapping reads, so it must match letter for
    // letter. A misspelt name would leave a button that reacts to touch but does nothing in play.
    const Feed buttons[] = {
        {"Canvas/Controls/ActionButtons/Fire", "Fire"},
        {"Canvas/Controls/ActionButtons/Zoom", "Zoom"},
        {"Canvas/Controls/ActionButtons/Reload", "Reload"},
        {"Canvas/Controls/ActionButtons/Jump", "Jump"},
        {"Canvas/Controls/ActionButtons/Crouch", "Crouch"},
        // The kit throws with the fire button once the grenades are drawn.
        {"Canvas/Controls/ActionButtons/Grenade", "Select Next Grenade"},
        {"Canvas/Controls/WeaponSwitch/PreviousWeapon", "Select Previous Weapon"},
        {"Canvas/Controls/WeaponSwitch/NextWeapon", "Select Next Weapon"},
    };
    for (const Feed& f : buttons) {
        const GameObject* g = m.at(f.control);
        ASSERT_NE(g, nullptr) << f.control;
        const auto* b = g->getComponent<pd::TouchButton>();
        ASSERT_NE(b, nullptr) << f.control;
        EXPECT_EQ(b->buttonName, f.name) << f.control;
        const auto* image = g->getComponent<pd::Image>();
        ASSERT_NE(image, nullptr) << f.control;
        // Touches reach an image only if it is a raycast target, so the right name alone doesn't
        // make the button work.
        EXPECT_TRUE(image->raycastTarget) << f.control << " cannot be touched";
    }
    // Makes the table complete in both directions: a touch button added to the scene without a row
    // here changes the count.
    EXPECT_EQ(m.all<pd::TouchButton>().size(), std::size(buttons)) << "a touch button missing from the table above";

    struct StickFeed {
        const char* control;
        const char* x;
        const char* y;
    };
    const StickFeed sticks[] = {
        {"Canvas/Controls/MoveControls/MoveStick", "Joystick Move X", "Joystick Move Y"},
        {"Canvas/Controls/MoveControls/LookPad", "Joystick Look X", "Joystick Look Y"},
    };
    for (const StickFeed& s : sticks) {
        const auto* stick = m.at(s.control)->getComponent<pd::TouchStick>();
        ASSERT_NE(stick, nullptr) << s.control;
        EXPECT_EQ(stick->axisX, s.x);
        EXPECT_EQ(stick->axisY, s.y);
        // The handle is the part that moves under the finger, so it must be bound on both sticks.
        EXPECT_TRUE(stick->handle) << s.control;
    }
}

TEST(GamePlayScene, TheControlGroupsAndTheHudAreWhereTheControllerLooks) {
    Mission m(2);
    ASSERT_TRUE(m.loaded);
    Gameplay_Script_Handler* gsh = m.controller();
    // The controller shows and hides the controls in these four groups. Swapped references would
    // all be bound, and so pass the binding test, but would hide the wrong group; hence the
    // comparison with the exact objects.
    EXPECT_EQ(gsh->gp_1.get(), m.at("Canvas/Controls/MoveControls"));
    EXPECT_EQ(gsh->gp_2.get(), m.at("Canvas/Controls/ActionButtons"));
    EXPECT_EQ(gsh->gp_3.get(), m.at("Canvas/Controls/WeaponSwitch"));
    EXPECT_EQ(gsh->gp_4.get(), m.at("Canvas/Controls/SkyDiveControls"));
    EXPECT_FALSE(gsh->gp_4->activeSelf()) << "the sky-diving controls stay hidden on foot";
    EXPECT_NE(gsh->MiniMap->getComponent<pd::MiniMap>(), nullptr);
    // The label has to be inside the bar, since switching the bar off must hide its text too. The
    // added slash keeps the bar itself from counting as its own child.
    EXPECT_TRUE(under(gsh->TargetsKilled->gameObject(), gsh->EnemyCounterBar->path() + "/"));

    const pd::KitHud* hud = m.world.findObjectOfType<pd::KitHud>(true);
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(hud->healthBar);
    // The fill amount shows on an image of the Filled type; with another type the health bar would
    // stay full whatever the player's health.
    EXPECT_EQ(hud->healthBar->type, pd::ImageType::Filled);
    EXPECT_TRUE(under(hud->healthBar->gameObject(), gsh->HealthBar->path() + "/"));
    // The HUD writes the ammo and the controller shows and hides the counter, each through its own
    // reference. Both must lead to the same label.
    EXPECT_EQ(hud->ammoLabel.get(), gsh->AmmoCounter->getComponent<pd::Text>());

    // Every grenade label shows a grenade slot of a player in its own level.
    const std::vector<GernadeCountHandler*> labels = m.all<GernadeCountHandler>();
    EXPECT_EQ(labels.size(), 6u) << "one per on-foot level";
    for (const GernadeCountHandler* label : labels) {
        const pd::WeaponSlot* slot = label->Ref.get();
        ASSERT_NE(slot, nullptr) << label->gameObject().path();
        EXPECT_EQ(slot->kind, pd::WeaponKind::Grenade) << label->gameObject().path();
        // Cuts the label's path down to its level root: the first 14 characters, as in
        // "Levels/Level4/". The N stands for one digit, so the length fits levels 1 to 9. The slot
        // must have the same prefix, which catches a label copied from another level that still
        // points at the old player.
        const std::string level = label->gameObject().path().substr(0, std::string("Levels/LevelN/").size());
        EXPECT_TRUE(under(slot->gameObject(), level)) << label->gameObject().path() << " shows " << slot->gameObject().path();
        EXPECT_NE(label->getComponent<pd::Text>(), nullptr);
    }
}

TEST(GamePlayScene, TheSoundManagerHasItsFiveSourcesAndEveryClipExists) {
    Mission m(2);
    ASSERT_TRUE(m.loaded);
    const SoundManager_Script* sound = SoundManager_Script::_instance.get();
    ASSERT_NE(sound, nullptr);
    // Exactly five, and the loop checks each child in turn, so neither a missing source nor an
    // extra child without one gets through.
    ASSERT_EQ(sound->transform().childCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(sound->transform().getChild(i)->gameObject().getComponent<pd::AudioSource>(), nullptr) << i;

    const std::vector<std::string>& known = pd::AudioLibrary::names();
    // Treats every string field of the component as the name of a clip, so new clips are covered
    // without a change here. A string field with another purpose would fail, and would have to be
    // left out explicitly.
    auto clipsOf = [&](const pd::Component& c) {
        const pd::TypeInfo* info = pd::TypeRegistry::byName(c.typeName());
        ASSERT_NE(info, nullptr);
        for (const pd::FieldInfo& f : info->fields) {
            const std::optional<Json> v = fieldOf(c, f.name);
            // Fields that can't be read or aren't text, such as references and numbers, are
            // skipped.
            if (!v || !v->is_string()) continue;
            EXPECT_NE(std::find(known.begin(), known.end(), v->get<std::string>()), known.end())
                << c.typeName() << "." << f.name << " = " << *v << " is no sound of the game";
        }
    };
    clipsOf(*sound);
    GameObject* cutscene = m.controller()->CutsceneAudioHandler.get();
    ASSERT_NE(cutscene, nullptr);
    EXPECT_NE(cutscene->getComponent<pd::AudioSource>(), nullptr);
    const auto* clips = cutscene->getComponent<CutsceneSoundHandler>();
    ASSERT_NE(clips, nullptr);
    clipsOf(*clips);
}

TEST(GamePlayScene, BannersOnlyOutsidePlay) {
    Mission m(2);
    ASSERT_TRUE(m.loaded);
    m.frames(2);
    // Has to be checked before the pause: the capture keeps its lines, so once the pause has
    // logged the banner call, this would no longer hold.
    EXPECT_FALSE(m.log.contains("TarvelUtilities : Call sent for Banner..."));
    int banners = 0;
    for (const pd::Component* c : m.all<pd::Component>()) {
        // Compared by type name, so this test needs no header for the class.
        if (c->typeName() != "Bannercall") continue;
        ++banners;
        EXPECT_FALSE(c->gameObject().activeInHierarchy()) << c->gameObject().path();
        // No trailing slash here, so a banner on the HUD or controls object itself is refused as
        // well as one further down.
        EXPECT_FALSE(under(c->gameObject(), "Canvas/HUD") || under(c->gameObject(), "Canvas/Controls"));
    }
    // Without this the loop would also pass on a scene that has no banner at all.
    EXPECT_GE(banners, 1);
    // Pausing opens the dialogue, and the banner is requested once its object becomes active; one
    // frame later the call must be in the log.
    m.controller()->pause_game_play();
    m.frames(1);
    EXPECT_TRUE(m.log.contains("TarvelUtilities : Call sent for Banner..."));
}

// Level 4's companion fights beside the player: a grenade that kills it
// fails the mission and says why.
TEST(GamePlayScene, AGrenadeThatKillsTheCompanionFailsTheMission) {
    Mission m(4);
    ASSERT_TRUE(m.loaded);
    // 125 frames are about 2.08 s, past the 2 s loading wait, so the objectives dialogue is up and
    // can be accepted.
    m.frames(125);
    Gameplay_Script_Handler* mission = m.controller();
    ASSERT_NE(mission, nullptr);
    mission->Ok_dailoug_pressed();
    m.frames(1);
    auto* model = mission->totalLevels[4].get()->getComponent<LevelModel>();
    ASSERT_NE(model, nullptr);
    GameObject* companion = model->CompanionObj.get();
    ASSERT_NE(companion, nullptr);
    ASSERT_TRUE(companion->activeInHierarchy());
    auto* health = companion->getComponent<pd::HitPoints>();
    ASSERT_NE(health, nullptr);

    // The blast starts about 0.7 m from the companion (0.4 up, 0.6 to the side) with the player's
    // object passed along, or null without one. explode() is called directly, so no frame passes
    // in which the grenade could roll away or the companion could move.
    pd::KitGrenade* grenade = pd::KitGrenade::spawn(pd::TemplateRef{}, companion->transform().position() +
                                                                        pd::Vector3{0.0f, 0.4f, 0.6f},
                                                    pd::Vector3{}, model->player.get() ? &model->player->gameObject()
                                                                                       : nullptr);
    ASSERT_NE(grenade, nullptr);
    grenade->explode();
    m.frames(1);
    EXPECT_TRUE(health->isDead());
    // Read with activeSelf because the fail dialogue is still hidden: the reason is switched on at
    // once, but the player sees it when the dialogue opens.
    EXPECT_TRUE(mission->LevelFailReason->activeSelf());
    EXPECT_FALSE(mission->level_fail->activeInHierarchy());
    // The fail dialogue comes after a delay; 125 frames, just over 2 s, are enough for it. Then
    // the reason must be visible on screen, and the mission must not count as complete as well.
    m.frames(125);
    EXPECT_TRUE(mission->level_fail->activeInHierarchy());
    EXPECT_TRUE(mission->LevelFailReason->activeInHierarchy());
    EXPECT_FALSE(mission->level_complete->activeInHierarchy());
}

}  // namespace
