// The player's weapons: what a shot reaches and who is told, which weapon is
// drawn, reloading from the reserve, and the knife's reach.

#include <algorithm>
#include <string>
#include <vector>

#include "kit_test_support.h"
#include "platform/core/log.h"
#include "platform/kit/kit_grenade.h"

namespace pd::kit_test {
namespace {

// The player at the origin looking along +z, with a pistol drawn.
class Weapons : public KitTest {
protected:
    // Slots take their numbers from the order they are added: 0 empty hands, 1 knife, 2 pistol.
    // The tests below use these numbers directly, so a weapon that a test adds itself becomes slot
    // 3, and another addSlot here would shift them all.
    void SetUp() override {
        KitTest::SetUp();
        floor();
        makePlayer({0, 0.05f, 0});
        addSlot("Empty", WeaponKind::Empty, true);
        knife = addSlot("Knife", WeaponKind::Melee, true);
        knife->range = 1.5f;
        knife->damage = 50.0f;
        pistol = addGun("M1911", true);
        // Takes effect when the first frames run, so a test may still set another slot after
        // SetUp, as long as it does so before its first frames() call.
        rig.weapons->firstWeapon = 2;
    }
    WeaponSlot* knife = nullptr;
    WeaponSlot* pistol = nullptr;
};

// The cover is the setup and hookCalled the expected outcome.
struct ShotCase {
    const char* name;
    bool cover;
    bool hookCalled;
};

class ShotAtEnemy : public Weapons, public ::testing::WithParamInterface<ShotCase> {};

// The hook is set to accept the hit, so in the open case the shot is reported there and goes no
// further. The magazine, tracer and impact checks hold for both cases, because a shot into cover
// is still a shot.
TEST_P(ShotAtEnemy, CallsTheHookWithFiveUnlessCoverIsInTheWay) {
    logHooks(true);
    Dummy* target = enemy("Enemy", {0, 0, 10});
    // Stands halfway between the player and the enemy at z 10, so the shot meets it first.
    if (GetParam().cover) box("Cover", {0, 1, 5}, {2, 2, 0.5f});
    // A weapon does not fire while it is still being drawn, so some frames have to pass before the
    // trigger is pressed.
    frames(30);
    ASSERT_EQ(rig.weapons->currentIndex(), 2);
    tap(&PlayerInputFields::firePress);
    if (GetParam().hookCalled) {
        ASSERT_EQ(hooks.enemyHits.size(), 1u);
        EXPECT_EQ(hooks.enemyHits[0].first, "Enemy");
        EXPECT_EQ(hooks.enemyHits[0].second, 5) << "five whatever the weapon's damage";
    } else {
        EXPECT_TRUE(hooks.enemyHits.empty());
    }
    // Zero in both cases for different reasons: in the open the hook accepted the hit, and behind
    // cover the shot never got to the enemy.
    EXPECT_EQ(target->hits, 0) << "the game took the hit";
    EXPECT_EQ(pistol->bulletsInMagazine, 9);
    EXPECT_EQ(rig.effects->activeTracers(), 1);
    EXPECT_EQ(rig.effects->activeImpacts(), 1) << "a burst where it struck, enemy or cover";
}

INSTANTIATE_TEST_SUITE_P(Kit, ShotAtEnemy,
                         ::testing::Values(ShotCase{"Open", false, true}, ShotCase{"BehindCover", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// gameTakesIt is the hook's answer and has no effect when hook is false. dummyTakes is the damage
// expected on the Damageable, 25 being what one pistol shot deals.
struct FallbackCase {
    const char* name;
    bool hook;
    bool gameTakesIt;
    float dummyTakes;
};

class EnemyHitFallback : public Weapons, public ::testing::WithParamInterface<FallbackCase> {};

// A hit is offered to the hook first, and the Damageable takes damage only if there is no hook or
// the hook declines. A declining hook is therefore still called once.
TEST_P(EnemyHitFallback, ADamageableTakesTheWeaponDamageWhenTheGameDoesNot) {
    const FallbackCase& c = GetParam();
    if (c.hook) logHooks(c.gameTakesIt);
    // The collider on a child, the Damageable above it.
    Dummy* target = enemy("Soldier", {0, 0, 8});
    GameObject* head = GameObject::create("Head", &target->transform());
    head->setLayer(KitCombat::EnemyLayer);
    head->addComponent<BoxCollider>();
    // With the soldier's own collider off, the shot can strike only the head. The damage then
    // reaches the Dummy only if the search goes up from the struck object to its parent.
    target->getComponent<BoxCollider>()->setEnabled(false);
    head->transform().setPosition({0, 1.6f, 8});
    frames(30);
    tap(&PlayerInputFields::firePress);
    EXPECT_FLOAT_EQ(target->taken, c.dummyTakes);
    EXPECT_EQ(hooks.enemyHits.size(), c.hook ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Kit, EnemyHitFallback,
                         ::testing::Values(FallbackCase{"NoHook", false, false, 25.0f},
                                           FallbackCase{"GameDeclines", true, false, 25.0f},
                                           FallbackCase{"GameTakesIt", true, true, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Weapons, ShotgunPelletsEachHitAndSpreadIsDrawnFromTheGameRandom) {
    logHooks(true);
    WeaponSlot* shotgun = addGun("Shotgun", true, 6, 12);
    shotgun->pellets = 8;
    // Four degrees off the axis at 6 m is about 6 * tan(4) = 0.42 m, far less than half the
    // enemy's 3 m width.
    shotgun->spread = 4.0f;
    rig.weapons->firstWeapon = 3;
    // Wide enough at 6 m for every pellet of a 4 degree cone.
    enemy("Enemy", {0, 0, 6}, {3, 4, 0.5f});
    frames(30);
    tap(&PlayerInputFields::firePress);
    // Each pellet reports its own hit, so one press gives eight calls, while the magazine goes
    // from 6 to 5.
    EXPECT_EQ(hooks.enemyHits.size(), 8u);
    EXPECT_EQ(shotgun->bulletsInMagazine, 5) << "one shell for all pellets";
    EXPECT_EQ(rig.effects->activeTracers(), 8);
}

// Holding the trigger for one second at 12 shots a second should use about 12 rounds. The
// tolerance of one covers a shot that falls on either side of the end of that second.
TEST_F(Weapons, AutomaticFireHoldsToTheFireRate) {
    WeaponSlot* mp5 = addGun("MP5", true, 30, 60);
    mp5->automatic = true;
    mp5->fireRate = 12.0f;
    rig.weapons->firstWeapon = 3;
    frames(30);
    rig.input->fields.fireHold = true;
    run(1.0);
    EXPECT_NEAR(30 - mp5->bulletsInMagazine, 12, 1);
    // A pistol fires once per press, however long the trigger is held.
    rig.input->fields.fireHold = false;
    ASSERT_TRUE(rig.weapons->selectWeapon(2));
    // Long enough for the pistol to be drawn, so that the press below is not swallowed by the
    // switch.
    run(1.0);
    rig.input->fields.firePress = true;
    rig.input->fields.fireHold = true;
    frames(1);
    // The press lasts a single frame while the hold goes on for another second. A pistol that
    // followed fireHold would shoot again and leave fewer than 9 rounds.
    rig.input->fields.firePress = false;
    run(1.0);
    EXPECT_EQ(pistol->bulletsInMagazine, 9);
}

// Setup and outcome of the first draw. errorLine is expected only where firstWeapon is no slot at
// all (below 0 or above 4); a slot that exists but is not owned falls back quietly.
struct FirstCase {
    const char* name;
    int firstWeapon;
    std::vector<bool> owned;  // slots 0..4
    int drawn;
    bool errorLine;
};

class FirstWeapon : public KitTest, public ::testing::WithParamInterface<FirstCase> {};

// Built on KitTest instead of Weapons because each case needs its own set of owned slots. If
// firstWeapon cannot be drawn, the slots are tried from 1 upwards, and empty hands are the last
// resort.
TEST_P(FirstWeapon, DrawsTheFirstWeaponOrTheFirstOwnedFromOne) {
    const FirstCase& c = GetParam();
    makePlayer({0, 0.05f, 0});
    const char* names[] = {"Empty", "Knife", "M1911", "Shotgun", "MP5"};
    for (int i = 0; i < 5; ++i)
        addSlot(names[i], i == 0 ? WeaponKind::Empty : WeaponKind::Gun, c.owned[static_cast<std::size_t>(i)]);
    rig.weapons->firstWeapon = c.firstWeapon;
    // Must exist before the first frame, since the choice is made, and the error written, during
    // that frame.
    LogCapture log;
    frames(1);
    EXPECT_EQ(rig.weapons->currentIndex(), c.drawn);
    EXPECT_EQ(linesWith(log, "firstWeapon") == 1, c.errorLine);
    // Only the drawn weapon's look is out.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rig.weapons->slot(i)->gameObject().activeSelf(), i == c.drawn) << "slot " << i;
}

// NotOwned asks for 4, finds 1 not owned either, and ends at 2. Negative skips 1 to 3 and draws 4,
// with an error line. EmptyHands shows that 0 is a valid request even when the knife and pistol
// are owned, and NothingButHands falls back to 0 without an error.
INSTANTIATE_TEST_SUITE_P(
    Kit, FirstWeapon,
    ::testing::Values(FirstCase{"Owned", 3, {true, true, true, true, false}, 3, false},
                      FirstCase{"NotOwned", 4, {true, false, true, true, false}, 2, false},
                      FirstCase{"PastTheEnd", 9, {true, true, true, false, false}, 1, true},
                      FirstCase{"Negative", -1, {true, false, false, false, true}, 4, true},
                      FirstCase{"EmptyHands", 0, {true, true, true, false, false}, 0, false},
                      FirstCase{"NothingButHands", 2, {true, false, false, false, false}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SwitchCase {
    const char* name;
    int from;
    // A pointer to the input field to press; null means that the case turns the wheel instead.
    bool PlayerInputFields::*key;
    float wheel;
    int to;
};

// Slots: 0 hands, 1 knife, 2 pistol, 3 shotgun (not owned), 4 MP5, 5 grenades (not owned).
class Switching : public KitTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switching, GoesOnlyToOwnedSlots) {
    const SwitchCase& c = GetParam();
    makePlayer({0, 0.05f, 0});
    addSlot("Empty", WeaponKind::Empty, true);
    addSlot("Knife", WeaponKind::Melee, true);
    addGun("M1911", true);
    addGun("Shotgun", false);
    addGun("MP5", true);
    // It is given ammo on purpose: the grenade key is then refused because the slot is not owned,
    // not because it is empty.
    addSlot("Grenades", WeaponKind::Grenade, false)->ammo = 3;
    rig.weapons->firstWeapon = c.from;
    frames(1);
    // Without this, a case that expects no change could pass for the wrong reason.
    ASSERT_EQ(rig.weapons->currentIndex(), c.from);
    LogCapture log;
    if (c.key) {
        tap(c.key);
    } else {
        rig.input->fields.mouseWheel = c.wheel;
        frames(1);
        // Put back after one frame so that the turn counts as a single step.
        rig.input->fields.mouseWheel = 0;
    }
    EXPECT_EQ(rig.weapons->currentIndex(), c.to);
    EXPECT_TRUE(log.lines().empty()) << "keys for slots that are not there are no error";
}

// From 2, next passes 3 and lands on 4. From 4, next passes 5 and the hands at 0 and lands on 1;
// from 1, previous goes the same way back to 4. Next, previous and the wheel skip the hands, which
// holster does reach.
INSTANTIATE_TEST_SUITE_P(
    Kit, Switching,
    ::testing::Values(SwitchCase{"KeyToOwned", 2, &PlayerInputFields::selectWeap4Press, 0, 4},
                      SwitchCase{"KeyToNotOwned", 2, &PlayerInputFields::selectWeap3Press, 0, 2},
                      SwitchCase{"KeyPastTheList", 2, &PlayerInputFields::selectWeap9Press, 0, 2},
                      SwitchCase{"GrenadeKeyWithoutGrenades", 2, &PlayerInputFields::selectGrenPress, 0, 2},
                      SwitchCase{"NextSkipsNotOwned", 2, &PlayerInputFields::selectNextPress, 0, 4},
                      SwitchCase{"NextWrapsPastHands", 4, &PlayerInputFields::selectNextPress, 0, 1},
                      SwitchCase{"Previous", 2, &PlayerInputFields::selectPrevPress, 0, 1},
                      SwitchCase{"PreviousWraps", 1, &PlayerInputFields::selectPrevPress, 0, 4},
                      SwitchCase{"WheelUp", 2, nullptr, 1.0f, 4},
                      SwitchCase{"WheelDown", 4, nullptr, -1.0f, 2},
                      SwitchCase{"Holster", 4, &PlayerInputFields::holsterPress, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a key press for a missing slot, a direct selectWeapon call with a bad index is reported:
// one line for 7 and one for -1, as the fixture has slots 0 to 2 only. Asking slot() for a missing
// index just gives null.
TEST_F(Weapons, DrawingASlotThatIsNotThereIsAnErrorAndChangesNothing) {
    frames(1);
    LogCapture log;
    EXPECT_FALSE(rig.weapons->selectWeapon(7));
    EXPECT_FALSE(rig.weapons->selectWeapon(-1));
    EXPECT_EQ(rig.weapons->currentIndex(), 2);
    EXPECT_EQ(linesWith(log, "cannot draw slot"), 2);
    EXPECT_EQ(rig.weapons->slot(12), nullptr);
}

TEST_F(Weapons, ASwitchTakesTimeBeforeTheNewWeaponFires) {
    addGun("MP5", true);
    frames(30);
    tap(&PlayerInputFields::selectWeap3Press);
    // The index changes at once; only firing has to wait for switchTime.
    ASSERT_EQ(rig.weapons->currentIndex(), 3);
    EXPECT_FALSE(rig.weapons->fire()) << "still being drawn";
    run(rig.weapons->switchTime + 0.05);
    EXPECT_TRUE(rig.weapons->fire());
}

// The rounds before, whether the reload key is pressed, and the rounds expected once the reload
// time is over.
struct ReloadCase {
    const char* name;
    int inMagazine, reserve;
    bool press;
    int magazineAfter, reserveAfter;
};

class Reload : public Weapons, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(Reload, RefillsTheMagazineFromTheReserveAfterTheReloadTime) {
    const ReloadCase& c = GetParam();
    // Fixed at one second so that the two waits below, 0.8 s and then 0.4 s more, fall on either
    // side of its end.
    pistol->reloadTime = 1.0f;
    frames(30);
    // Set only after the opening frames, because an empty magazine starts reloading by itself and
    // would otherwise do so before the checks begin.
    pistol->bulletsInMagazine = c.inMagazine;
    pistol->ammo = c.reserve;
    if (c.press) {
        tap(&PlayerInputFields::reloadPress);
    } else {
        frames(1);
    }
    // A full magazine or an empty reserve leaves the count unchanged, and in those cases no reload
    // may start, even with the key pressed.
    const bool expectReload = c.magazineAfter != c.inMagazine;
    EXPECT_EQ(rig.weapons->reloading(), expectReload);
    run(0.8);
    EXPECT_EQ(pistol->bulletsInMagazine, c.inMagazine) << "not before the reload time";
    if (expectReload) {
        EXPECT_FALSE(rig.weapons->fire()) << "no shots while reloading";
    }
    run(0.4);
    EXPECT_FALSE(rig.weapons->reloading());
    EXPECT_EQ(pistol->bulletsInMagazine, c.magazineAfter);
    EXPECT_EQ(pistol->ammo, c.reserveAfter);
}

// A magazine holds 10. TopUpOnPress moves only the missing 3 rounds, so 30 becomes 27.
// ShortReserve needs 10 but finds 4, so it loads those and leaves the reserve at 0.
INSTANTIATE_TEST_SUITE_P(Kit, Reload,
                         ::testing::Values(ReloadCase{"EmptyReloadsByItself", 0, 30, false, 10, 20},
                                           ReloadCase{"ShortReserve", 0, 4, false, 4, 0},
                                           ReloadCase{"TopUpOnPress", 7, 30, true, 10, 27},
                                           ReloadCase{"NothingInReserve", 3, 0, true, 3, 0},
                                           ReloadCase{"AlreadyFull", 10, 30, true, 10, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KnifeCase {
    const char* name;
    float distance;  // from the eye to the enemy's near face
    bool hits;
};

class Knife : public Weapons, public ::testing::WithParamInterface<KnifeCase> {};

TEST_P(Knife, HitsAtShortRangeOnly) {
    // The hook is called but declines, so a single stab shows up both as a hook call and as damage
    // on the Dummy.
    logHooks(false);
    // The enemy is 0.5 m deep and placed by its centre, so half of that is added: for 1.4 the
    // centre is at 1.65 and the near face at 1.4, just inside the knife's 1.5 m range.
    Dummy* target = enemy("Enemy", {0, 0, GetParam().distance + 0.25f}, {0.8f, 1.8f, 0.5f});
    rig.weapons->firstWeapon = 1;
    frames(30);
    tap(&PlayerInputFields::firePress);
    EXPECT_EQ(hooks.enemyHits.size(), GetParam().hits ? 1u : 0u);
    EXPECT_FLOAT_EQ(target->taken, GetParam().hits ? 50.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Kit, Knife,
                         ::testing::Values(KnifeCase{"Close", 0.5f, true}, KnifeCase{"ArmsLength", 1.4f, true},
                                           KnifeCase{"TwoMetres", 2.0f, false}, KnifeCase{"Far", 5.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The melee key uses the knife from its own slot while the pistol stays the current weapon. The
// full magazine shows that the hit came from the knife and not from a shot.
TEST_F(Weapons, QuickKnifeStabsWithoutPuttingTheGunAway) {
    logHooks(true);
    enemy("Enemy", {0, 0, 1.2f});
    frames(30);
    tap(&PlayerInputFields::meleePress);
    EXPECT_EQ(hooks.enemyHits.size(), 1u);
    EXPECT_EQ(rig.weapons->currentIndex(), 2);
    EXPECT_EQ(pistol->bulletsInMagazine, 10);
}

TEST_F(Weapons, TheSniperZoomNarrowsTheViewAndSlowsTheLook) {
    WeaponSlot* sniper = addGun("Sniper", true, 5, 10);
    sniper->zoomFov = 15.0f;
    rig.weapons->firstWeapon = 3;
    frames(30);
    const float normal = rig.camera->fieldOfView;
    rig.input->fields.zoomHold = true;
    // Half a second lets the view settle at its new angle before the exact comparison; the same
    // holds after the release.
    run(0.5);
    EXPECT_TRUE(rig.weapons->zoomed());
    EXPECT_FLOAT_EQ(rig.camera->fieldOfView, 15.0f);
    // The look slows in proportion to the view: if the normal angle were 60 degrees, a zoom to 15
    // would give a scale of 0.25.
    EXPECT_NEAR(rig.look->sensitivityScale, 15.0f / normal, 1e-4f);
    rig.input->fields.zoomHold = false;
    run(0.5);
    EXPECT_FLOAT_EQ(rig.camera->fieldOfView, normal);
    EXPECT_FLOAT_EQ(rig.look->sensitivityScale, 1.0f);
}

TEST_F(Weapons, GrenadesAreThrownFromTheSlotsCountAndTheLastPutsThemAway) {
    WeaponSlot* grenades = addSlot("Grenades", WeaponKind::Grenade, true);
    grenades->ammo = 2;
    // One throw a second, which is why a full second passes before the second press.
    grenades->fireRate = 1.0f;
    rig.weapons->firstWeapon = 3;
    frames(30);
    tap(&PlayerInputFields::firePress);
    EXPECT_EQ(grenades->ammo, 1);
    KitGrenade* thrown = findObjectOfType<KitGrenade>();
    ASSERT_NE(thrown, nullptr);
    frames(10);
    EXPECT_GT(thrown->transform().position().z, 1.0f) << "thrown forward";
    run(1.0);
    tap(&PlayerInputFields::firePress);
    EXPECT_EQ(grenades->ammo, 0);
    // Throwing the last grenade starts a switch by itself, and it needs switchTime like any other.
    run(rig.weapons->switchTime);
    EXPECT_EQ(rig.weapons->currentIndex(), 2) << "back to the pistol";
}

}  // namespace
}  // namespace pd::kit_test
