// The reward chest after levels 2 and 3: which levels get it, what the tap
// opens and reveals, and that the reveal ends even while the game is held
// still. The chest screen is built here beside the small mission scene.

#include <gtest/gtest.h>

#include <string>

#include "mission_fixture.h"
#include "platform/anim/legacy_animation.h"
#include "platform/audio/audio_source.h"
#include "platform/core/transform.h"
#include "platform/ui/button.h"

namespace mission_test {
namespace {

using pd::GameObject;

// The chest screen is put together in code and bound to the mission's fields, then reached the way
// the game does: complete a level, press Next, tap the chest. The screen is a scene root of its
// own, so it does not vanish with the level. By then the game is held still, so the reveal has to
// advance in real time.
class Chest : public MissionTest {
protected:
    GameObject* object(const std::string& name, GameObject* parent) {
        return GameObject::create(name, parent ? &parent->transform() : nullptr);
    }
    pd::AudioSource* sound(const std::string& name, GameObject* parent) {
        auto* s = object(name, parent)->addComponent<pd::AudioSource>();
        s->setPlayOnAwake(true);
        // Play-on-awake but disabled: the reveal makes it sound by enabling it, which is why the
        // tests look at enabled().
        s->setEnabled(false);
        return s;
    }
    // The chest screen, with a gun group for level 3 and a grenade group for level 2.
    void buildChest() {
        Gameplay_Script_Handler& m = *mission();
        GameObject* box = object("ChestBox", nullptr);
        box->setActive(false);
        m.ChestBox = box;
        auto* anim = box->addComponent<pd::LegacyAnimation>();
        pd::LegacyClip opening;
        opening.name = "Opening";
        opening.length = 1.0f;
        // Real time is needed because the time scale is held still while the chest is open; on
        // game time the lid would hardly move.
        opening.useRealTime = true;
        // Holds the last pose once the lid is open instead of dropping back to the start.
        opening.wrapMode = pd::WrapMode::ClampForever;
        anim->clips.push_back(opening);
        m.ChestBoxAnim = anim;
        m.ChestBoxBase = object("Base", box);
        m.ChestBoxHead = object("Head", box);
        m.Sunshine = object("Sunshine", box);
        m.Sunshine->setActive(false);
        m.Swoosh = sound("Swoosh", box);
        m.Reload = sound("Reload", box);
        GameObject* open = object("OpenButton", box);
        openButton = open->addComponent<pd::Button>();
        // Bound here, whereas the claim button further down is left without a listener on purpose:
        // one test checks that the mission binds it itself.
        openButton->onClick.addListener([&m] { m.ChestBoxOpener(); });
        open->setActive(false);
        m.ChestBoxOpenButton = open;
        GameObject* prompt = object("TapToOpen", box);
        m.TapToOpen = prompt->addComponent<pd::Text>();
        m.TapToOpen->setText("TAP TO OPEN");
        prompt->setActive(false);
        GameObject* claim = object("ClaimButton", box);
        claimButton = claim->addComponent<pd::Button>();
        claim->setActive(false);
        m.ClaimButton = claim;
        GameObject* items = object("Items", box);
        gernades = object("GernadeGroup", object("Level2", items));
        guns = object("GunGroup", object("Level3", items));
        // The order matters: the reveal turns the second child, so the rifle has to come after the
        // stand.
        object("Stand", guns);
        object("Rifle", guns);
        gernades->setActive(false);
        guns->setActive(false);
        // Indexed by level number: 2 holds the grenades and 3 the guns. Entries 0, 1 and 4 are
        // empty, and level 5 lies past the end.
        m.ChestBoxItems = {nullptr, nullptr, gernades, guns, nullptr};
    }
    // Plays level 2 up to the fight whatever `level` is, then changes the selected number just
    // before completing, so only the completion and what follows see the requested level. The
    // ASSERTs at the end leave this helper only; the calling test goes on after a failure here.
    void completeLevel(int level) {
        startLevel(2);
        buildChest();
        toTheFight();
        mission()->selectedLevel_Prefs = level;
        // Makes sure the indices 0 to 5 exist; entries already there keep their value.
        mission()->LevelRewards.resize(6, 100);
        mission()->level_complete_dailoug();
        run(2.0);
        ASSERT_EQ(pd::Time::timeScale(), Gameplay_Script_Handler::heldStill);
        ASSERT_TRUE(AdsUtility::BigbannerView());
    }

    pd::Button* openButton = nullptr;
    pd::Button* claimButton = nullptr;
    GameObject* gernades = nullptr;
    GameObject* guns = nullptr;
};

TEST_F(Chest, LevelThreesNextOpensTheChestScreenAndHidesTheBigBanner) {
    completeLevel(3);
    // Switched on so that the loop at the end proves it was hidden and not merely off from the
    // start.
    find("Canvas/Hud/MiniMap")->setActive(true);
    mission()->NextButtonNewForChest();
    EXPECT_FALSE(AdsUtility::BigbannerView());
    EXPECT_EQ(pd::World::current().activeScene().name(), "GamePlay");
    EXPECT_FALSE(active("Canvas/Complete"));
    EXPECT_TRUE(mission()->ChestBox->activeSelf());
    EXPECT_TRUE(guns->activeSelf());
    EXPECT_FALSE(gernades->activeSelf());
    EXPECT_TRUE(mission()->ChestBoxOpenButton->activeSelf());
    EXPECT_TRUE(mission()->TapToOpen->gameObject().activeSelf());
    for (const char* hud : {"Canvas/Hud/AmmoCounter", "Canvas/Hud/AmmoCounterBg", "Canvas/Hud/CrossHair", "Canvas/Hud/MiniMap"})
        EXPECT_FALSE(active(hud)) << hud;
    EXPECT_TRUE(active("Canvas/Hud/HealthBar"));
}

TEST_F(Chest, EveryOtherLevelsNextGoesStraightToTheMenu) {
    // Level 4 has an empty chest entry and level 5 none at all, yet neither may log or open
    // anything: they must not reach the chest. Each pass starts the level afresh, because the one
    // before ended in the menu.
    for (int level : {1, 4, 5}) {
        completeLevel(level);
        mission()->NextButtonNewForChest();
        EXPECT_FALSE(AdsUtility::BigbannerView()) << level;
        // The scene change takes effect with the next frame, not inside the call.
        frame();
        EXPECT_EQ(pd::World::current().activeScene().name(), "MainMenu") << level;
        EXPECT_EQ(PlayerPrefs::GetString("Coming_From_GP", ""), "Yes");
        EXPECT_EQ(pd::Time::timeScale(), 1.0f);
    }
}

TEST_F(Chest, TheGunGroupIsRevealedTurnedWithTheWeaponSoundWhileTheGameIsHeldStill) {
    completeLevel(3);
    mission()->NextButtonNewForChest();
    openButton->onClick.invoke();
    EXPECT_TRUE(log.contains("OPEN"));
    EXPECT_TRUE(mission()->ChestBoxAnim->isPlaying("Opening"));
    EXPECT_EQ(mission()->TapToOpen->text(), "New Weapon Available");
    EXPECT_TRUE(mission()->Swoosh->enabled());
    EXPECT_FALSE(openButton->interactable) << "one tap opens the chest";

    // The prompt stays for about 1.6 s: still there at 1.55, gone at 1.65, when the sunshine comes
    // on. The sunshine lasts 3 s, so everything is over by 4.65 s, the end of the last run.
    run(1.55);
    EXPECT_TRUE(mission()->TapToOpen->gameObject().activeSelf());
    EXPECT_GT(mission()->ChestBoxAnim->time("Opening"), 0.9f) << "the lid moves in real time";
    run(0.1);
    EXPECT_FALSE(mission()->TapToOpen->gameObject().activeSelf());
    EXPECT_TRUE(mission()->Sunshine->activeSelf());
    EXPECT_FALSE(mission()->ClaimButton->activeSelf());
    run(3.0);
    EXPECT_FALSE(mission()->Sunshine->activeSelf());
    EXPECT_FALSE(mission()->ChestBoxHead->activeSelf());
    EXPECT_FALSE(mission()->ChestBoxBase->activeSelf());
    EXPECT_TRUE(mission()->Reload->enabled());
    EXPECT_EQ(guns->transform().localScale(), (pd::Vector3{3, 3, 3}));
    // Child 1 is the rifle, turned a quarter about y, and child 0 the stand, which stays as it
    // was. Compared with a tolerance, since angles read back from a rotation are rarely exact.
    const pd::Vector3 turned = guns->transform().children()[1]->localEulerAngles();
    EXPECT_NEAR(turned.y, 90.0f, 1e-3f);
    EXPECT_NEAR(guns->transform().children()[0]->localEulerAngles().y, 0.0f, 1e-3f);
    EXPECT_TRUE(mission()->ClaimButton->activeSelf());
    EXPECT_EQ(pd::Time::timeScale(), Gameplay_Script_Handler::heldStill) << "the chest never touches the time scale";
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_EQ(errorCount(), 0) << errors().front();
}

TEST_F(Chest, TheGrenadeGroupSaysSoIsScaledButNotTurnedAndMakesNoWeaponSound) {
    completeLevel(2);
    mission()->NextButtonNewForChest();
    ASSERT_TRUE(gernades->activeSelf());
    mission()->ChestBoxOpener();
    EXPECT_EQ(mission()->TapToOpen->text(), "Gernade Available");
    // 4.7 s covers the whole reveal: about 1.6 s of prompt and 3 s of sunshine.
    run(4.7);
    EXPECT_EQ(gernades->transform().localScale(), (pd::Vector3{3, 3, 3}));
    EXPECT_FALSE(mission()->Reload->enabled());
    EXPECT_TRUE(mission()->ClaimButton->activeSelf());
}

TEST_F(Chest, AGroupOfAnotherNameGetsNoTextNorScaleButIsRevealed) {
    completeLevel(3);
    // The group's name decides its prompt text and its scaling, so renaming it is enough to take
    // both away. Scale {1, 1, 1} is the untouched default.
    guns->setName("Trophy");
    mission()->NextButtonNewForChest();
    mission()->ChestBoxOpener();
    EXPECT_EQ(mission()->TapToOpen->text(), "TAP TO OPEN");
    run(4.7);
    EXPECT_EQ(guns->transform().localScale(), (pd::Vector3{1, 1, 1}));
    EXPECT_FALSE(mission()->ChestBoxBase->activeSelf());
    EXPECT_TRUE(mission()->ClaimButton->activeSelf());
}

// As written a second tap restarts the lid and runs a second reveal over the first.
TEST_F(Chest, ASecondTapStartsNoSecondReveal) {
    completeLevel(3);
    mission()->NextButtonNewForChest();
    mission()->ChestBoxOpener();
    run(1.0);
    // Called on the mission directly, past the button, so it is the method itself that must ignore
    // the second tap and not just the button that no longer reacts.
    mission()->ChestBoxOpener();
    EXPECT_EQ(log.count("OPEN"), 1);
    run(3.7);
    ASSERT_TRUE(mission()->ClaimButton->activeSelf());
    // Hidden by hand as a probe. A second reveal started at 1.0 s would end near 5.7 s and show
    // the button again; the run ends at 6.7 s.
    mission()->ClaimButton->setActive(false);
    run(2.0);
    EXPECT_FALSE(mission()->ClaimButton->activeSelf()) << "no second reveal brings it back";
}

TEST_F(Chest, AnUnboundClaimButtonGoesOnToTheMenu) {
    completeLevel(3);
    mission()->NextButtonNewForChest();
    mission()->ChestBoxOpener();
    run(4.7);
    // buildChest adds no listener to this button, so one found here was added by the mission
    // during the chest sequence.
    ASSERT_TRUE(claimButton->onClick.hasListeners());
    claimButton->onClick.invoke();
    frame();
    EXPECT_EQ(pd::World::current().activeScene().name(), "MainMenu");
    EXPECT_EQ(pd::Time::timeScale(), 1.0f);
}

TEST_F(Chest, ALevelWithoutAnItemGroupIsOneErrorLineAndTheRestGoesOn) {
    completeLevel(3);
    // Leaves indices 0 and 1 only, so level 3 is out of range. Both Next and the tap meet the
    // missing group, but just one line may be logged, and the claim button must still appear so
    // that the player is not stuck.
    mission()->ChestBoxItems.resize(2);
    mission()->NextButtonNewForChest();
    mission()->ChestBoxOpener();
    run(4.7);
    ASSERT_EQ(errorCount(), 1);
    EXPECT_NE(errors()[0].find("no chest item for level 3 (ChestBoxItems has 2 entries)"), std::string::npos)
        << errors()[0];
    EXPECT_FALSE(guns->activeSelf());
    EXPECT_TRUE(mission()->ClaimButton->activeSelf());
}

}  // namespace
}  // namespace mission_test
