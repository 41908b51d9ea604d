// The weapons in the player's hands (kit/Player with the weapon models):
// where they sit and who draws them, the muzzle flash at the barrel, the
// recoil, the reload, the draw and the scope; then the hit markers at the
// cross-hair for a wound and for a kill.

#include <string>
#include <vector>

#include "kit_test_support.h"
#include "platform/kit/hit_marker.h"
#include "platform/kit/weapon_viewmodel.h"
#include "platform/look/mesh_renderer.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/image.h"

namespace pd::kit_test {
namespace {

// Runs the complete player template with its weapon models and watches how the gun in hand moves.
// The set-up places the player and adds a scripted input; a test then draws a weapon, triggers an
// action through the input fields and reads the viewmodel's offset and tilt, at the end or along
// the way. The marker tests build on the same fixture and add a small HUD that reacts to shots at
// a box. Weapons live on a layer of their own, which the camera tests rely on.
constexpr int kViewLayer = 9;

// Dies once it has taken `health`.
class Mortal : public Component, public Damageable {
public:
    float health = 50.0f;
    // Health is not held at 0, so a strong shot can take it below, and isDead therefore tests for
    // zero or less.
    void takeDamage(float amount, Transform*) override { health -= amount; }
    bool isDead() const override { return health <= 0.0f; }
};

class WeaponMotion : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        floor();
        std::vector<std::string> errors;
        TemplateRef t = library.getTemplate("kit/Player", errors);
        // A fatal failure in the set-up keeps the test body from running, so the tests need not
        // check these pointers again.
        ASSERT_TRUE(t) << (errors.empty() ? "" : errors[0]);
        body = instantiate(t, {0, 0.05f, 0}, Quaternion::identity());
        input = body->addComponent<TestInput>();
        player = body->getComponent<FpsPlayer>();
        weapons = player->weaponList.get();
        motion = weapons->getComponent<WeaponViewmodel>();
        ASSERT_NE(motion, nullptr);
        frames(1);
    }

    // Owns every slot and draws `index`, then waits for the switch to end.
    void draw(int index) {
        for (int i = 0; i < weapons->slotCount(); ++i) weapons->slot(i)->haveWeapon = true;
        // A failed assert here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(weapons->selectWeapon(index));
        run(1.0);
    }
    void fireOnce() {
        // Press and hold go up together for exactly one frame and are cleared again, so a later
        // run cannot fire a second shot.
        input->fields.firePress = true;
        input->fields.fireHold = true;
        frames(1);
        input->fields.firePress = false;
        input->fields.fireHold = false;
    }
    Transform& slotOf(int index) { return weapons->slot(index)->transform(); }

    SceneLibrary library{std::string(PD_SOURCE_DIR) + "/data"};
    GameObject* body = nullptr;
    TestInput* input = nullptr;
    FpsPlayer* player = nullptr;
    WeaponList* weapons = nullptr;
    WeaponViewmodel* motion = nullptr;
};

TEST_F(WeaponMotion, EveryGunHoldsItsModelWithTheFlashJustAheadOfTheMuzzle) {
    for (int i = 0; i < weapons->slotCount(); ++i) {
        const WeaponSlot* s = weapons->slot(i);
        SCOPED_TRACE(s->weaponName);
        // The empty hands are the one kind of slot that needs no model.
        if (s->kind == WeaponKind::Empty) continue;
        Transform* model = s->transform().find("Model");
        ASSERT_NE(model, nullptr) << "every weapon has a model in hand";
        if (!s->isGun()) continue;
        ASSERT_TRUE(s->muzzle && s->muzzleFlash);
        EXPECT_EQ(&s->muzzle->transform().parent()->gameObject(), &model->gameObject()) << "the model's own muzzle";
        const Vector3 m = s->muzzle->transform().localPosition(), f = s->muzzleFlash->transform().localPosition();
        EXPECT_NEAR(f.x, m.x, 1e-4f);
        EXPECT_NEAR(f.y, m.y, 1e-4f);
        // The flash has to be ahead of the muzzle, or it would start inside the barrel, but by
        // less than 15 cm so that it still looks attached.
        EXPECT_GT(f.z, m.z);
        EXPECT_LT(f.z, m.z + 0.15f);
        // Held in front of the eye, a little right and below, pointing ahead.
        const Vector3 muzzle = player->camera->transform().inverseTransformPoint(s->muzzle->transform().position());
        EXPECT_GT(muzzle.z, 0.4f);
        EXPECT_GT(muzzle.x, 0.0f);
        EXPECT_LT(muzzle.y, 0.0f);
        // A dot product of 0.98 allows about 11 degrees between the barrel and the view.
        EXPECT_GT(Vector3::Dot(s->muzzle->transform().forward(), player->camera->transform().forward()), 0.98f);
    }
}

TEST_F(WeaponMotion, OnlyTheWeaponCameraDrawsTheWeaponsAndTheyCastNoShadow) {
    std::vector<MeshRenderer*> renderers;
    // The last argument takes in inactive objects too, so weapons that are not in hand are checked
    // as well.
    weapons->gameObject().getComponentsInChildren<MeshRenderer>(renderers, true);
    // Keeps the loop below from passing on an empty or nearly empty list.
    ASSERT_GT(renderers.size(), 100u);
    for (const MeshRenderer* r : renderers) {
        EXPECT_EQ(r->gameObject().layer(), kViewLayer) << r->gameObject().path();
        EXPECT_FALSE(r->castShadows) << r->gameObject().path();
    }
    ASSERT_TRUE(motion->weaponCamera);
    EXPECT_FALSE(player->camera->draws(kViewLayer));
    EXPECT_TRUE(player->camera->draws(0));
    EXPECT_TRUE(motion->weaponCamera->draws(kViewLayer));
    EXPECT_FALSE(motion->weaponCamera->draws(0));
    EXPECT_GT(motion->weaponCamera->depth, player->camera->depth) << "drawn over the world";
    // Clearing only the depth keeps the world's picture and lets the gun draw over it, even when a
    // wall is closer than the barrel.
    EXPECT_EQ(motion->weaponCamera->clearFlags, CameraClearFlags::Depth);
}

TEST_F(WeaponMotion, AShotFlashesAtTheBarrelAndKicksTheGunBackAndUpUntilItSettles) {
    draw(5);  // AK47
    // Read after draw has waited for the switch to end, or the raise would be part of the rest
    // position.
    const Vector3 rest = slotOf(5).localPosition();
    GameObject* flash = weapons->slot(5)->muzzleFlash.get();
    EXPECT_FALSE(flash->activeSelf());
    fireOnce();
    EXPECT_TRUE(flash->activeInHierarchy());
    EXPECT_LT((flash->transform().position() - weapons->slot(5)->muzzle->transform().position()).magnitude(), 0.15f);
    // Offset and tilt are measured from rest: negative z is towards the player, and a negative
    // tilt about x lifts the muzzle.
    EXPECT_LT(motion->offset().z, -0.005f) << "back";
    EXPECT_LT(motion->tilt().x, -1.0f) << "the muzzle climbs";
    EXPECT_LT(slotOf(5).localPosition().z, rest.z);
    run(0.1);
    EXPECT_FALSE(flash->activeSelf()) << "a flash is a moment";
    run(0.6);
    // By now 0.7 s have passed since the shot, and the kick must have died away.
    EXPECT_NEAR(motion->offset().z, 0.0f, 1e-3f);
    EXPECT_NEAR(motion->tilt().x, 0.0f, 0.1f);
}

TEST_F(WeaponMotion, AHarderKickThrowsTheGunFurther) {
    float back[2];
    const int slots[2] = {2, 3};  // M1911, Shotgun
    for (int k = 0; k < 2; ++k) {
        // The second that draw waits also lets the previous gun's kick fade before the next one is
        // measured.
        draw(slots[k]);
        fireOnce();
        // Back is negative z, so the sign is turned to make a harder kick a larger number.
        back[k] = -motion->offset().z;
    }
    EXPECT_GT(back[1], 2.0f * back[0]);
}

TEST_F(WeaponMotion, AReloadDipsAndTiltsTheGunWhileTheMagazineGoesOutAndBackIn) {
    draw(5);  // AK47, 2.5 s reload
    const Vector3 rest = slotOf(5).localPosition();
    Transform* magazine = weapons->slot(5)->transform().find("Model/Magazine");
    ASSERT_NE(magazine, nullptr);
    const Vector3 seated = magazine->localPosition();
    // Three rounds left gives the reload something to do, and the count of 30 afterwards shows
    // that it finished.
    weapons->slot(5)->bulletsInMagazine = 3;
    input->fields.reloadPress = true;
    frames(1);
    input->fields.reloadPress = false;
    ASSERT_TRUE(weapons->reloading());
    float lowest = 0.0f, roll = 0.0f, magazineOut = 0.0f;
    // Slightly longer than the 2.5 s reload. The extremes are collected on the way, because at the
    // end the gun and the magazine are back in place.
    run(2.6, [&] {
        lowest = std::min(lowest, motion->offset().y);
        roll = std::max(roll, motion->tilt().z);
        magazineOut = std::max(magazineOut, seated.y - magazine->localPosition().y);
    });
    EXPECT_LT(lowest, -0.05f);
    EXPECT_GT(roll, 15.0f);
    EXPECT_GT(magazineOut, 0.2f);
    EXPECT_FALSE(weapons->reloading());
    EXPECT_EQ(weapons->slot(5)->bulletsInMagazine, 30);
    // Compared exactly: the magazine has to return to its seat, as a small error would add up over
    // many reloads.
    EXPECT_EQ(magazine->localPosition(), seated);
    EXPECT_LT((slotOf(5).localPosition() - rest).magnitude(), 0.01f);
}

TEST_F(WeaponMotion, ADrawnWeaponComesUpFromBelowAndThePutAwayOneIsLeftAtRest) {
    draw(2);
    const Vector3 pistolRest = slotOf(2).localPosition();
    // Calls selectWeapon directly, as draw would wait until the movement under test is over.
    ASSERT_TRUE(weapons->selectWeapon(5));
    frames(1);
    EXPECT_LT(motion->offset().y, -0.15f);
    // The pistol's slot must be exactly at rest one frame into the switch, so no leftover offset
    // is there when it is next drawn.
    EXPECT_EQ(slotOf(2).localPosition(), pistolRest);
    run(0.5);
    EXPECT_GT(motion->offset().y, -0.01f);
}

TEST_F(WeaponMotion, AStabThrustsTheKnifeForward) {
    draw(1);
    float furthest = 0.0f;
    input->fields.firePress = true;
    frames(1);
    input->fields.firePress = false;
    // Keeps the furthest point of the thrust, which may be on its way back when the run ends.
    run(0.3, [&] { furthest = std::max(furthest, motion->offset().z); });
    EXPECT_GT(furthest, 0.1f);
}

TEST_F(WeaponMotion, TheScopeReplacesTheGunWhileZoomedAndTheGunComesBackAfter) {
    draw(7);  // Sniper
    GameObject* scope = motion->scopeOverlay.get();
    ASSERT_NE(scope, nullptr);
    EXPECT_FALSE(scope->activeSelf());
    input->fields.zoomHold = true;
    run(0.5);
    EXPECT_TRUE(scope->activeSelf());
    // The gun is hidden by switching off the weapon camera, and the main camera goes on showing
    // the world behind the scope.
    EXPECT_FALSE(motion->weaponCamera->enabled());
    input->fields.zoomHold = false;
    run(0.5);
    EXPECT_FALSE(scope->activeSelf());
    EXPECT_TRUE(motion->weaponCamera->enabled());
}

// The cross-hair's markers, as the GamePlay HUD has them.
class HitMarkers : public WeaponMotion {
protected:
    void SetUp() override {
        WeaponMotion::SetUp();
        GameObject* hud = GameObject::create("Hud");
        marker = hud->addComponent<HitMarker>();
        GameObject* h = GameObject::create("Hit", &hud->transform());
        marker->hitImage = h->addComponent<Image>();
        GameObject* k = GameObject::create("Kill", &hud->transform());
        marker->killImage = k->addComponent<Image>();
        // Given before the first frame, so the marker finds this alpha when it starts; the kill
        // test expects the fade to begin below 0.8.
        k->getComponent<Image>()->color = {1, 0, 0, 0.8f};
        frames(1);
    }
    HitMarker* marker = nullptr;
};

TEST_F(HitMarkers, AHitShowsTheHitMarkerAKillTheKillMarkerAndADeadBodyNeither) {
    // The box is centred 1.65 m up and its near face is at z 5.5, so a level shot straight ahead
    // hits it.
    auto* target = box("Target", {0, 1.65f, 6}, {1, 1, 1}, KitCombat::EnemyLayer)->gameObject().addComponent<Mortal>();
    target->health = 40.0f;  // two M1911 rounds
    draw(2);
    // Without spread the shot follows the aim exactly, and the test does not depend on chance.
    weapons->slot(2)->spread = 0.0f;
    EXPECT_FALSE(marker->showingHit() || marker->showingKill());
    fireOnce();
    // One more frame gives the marker time to notice the shot.
    frames(1);
    EXPECT_TRUE(marker->showingHit());
    EXPECT_FALSE(marker->showingKill());
    run(0.5);
    EXPECT_FALSE(marker->showingHit()) << "it fades out";
    fireOnce();
    frames(1);
    ASSERT_TRUE(target->isDead());
    EXPECT_TRUE(marker->showingKill());
    EXPECT_FALSE(marker->showingHit());
    EXPECT_LT(marker->killImage->color.a, 0.8f) << "fading from the scene's alpha";
    run(1.0);
    EXPECT_FALSE(marker->showingKill());
    fireOnce();
    frames(1);
    EXPECT_FALSE(marker->showingHit() || marker->showingKill()) << "the body was down already";
    // The fatal round counts as a hit as well as a kill, while the third, into the dead body, adds
    // to neither.
    EXPECT_EQ(weapons->hitCount(), 2);
    EXPECT_EQ(weapons->killCount(), 1);
}

TEST_F(HitMarkers, AMissShowsNothing) {
    draw(2);
    input->fields.lookY = 0;
    // Nothing but the floor is in the scene, so the shot finds no target ahead.
    fireOnce();
    frames(1);
    EXPECT_FALSE(marker->showingHit() || marker->showingKill());
    EXPECT_EQ(weapons->hitCount(), 0);
}

TEST_F(HitMarkers, TheGameTellsAWoundFromAKillOfItsOwnEnemies) {
    box("Enemy", {0, 1.65f, 6}, {1, 1, 1}, KitCombat::EnemyLayer);
    // The first round must leave some of the 10 and the second must use it up, so this works for
    // amounts from 5 to 9 a round.
    int health = 10;
    KitHooks::enemyHit = [&](GameObject&, int amount) {
        if (health > 0) health -= amount;
        return true;
    };
    // Lets the game decide who is down. This box has no health component, so wound and kill are
    // told apart by the hooks alone.
    KitHooks::enemyDown = [&](GameObject&) { return health <= 0; };
    draw(2);
    weapons->slot(2)->spread = 0.0f;
    fireOnce();
    frames(1);
    EXPECT_TRUE(marker->showingHit());
    run(0.5);
    fireOnce();
    frames(1);
    EXPECT_TRUE(marker->showingKill());
    run(1.0);
    // The enemy is already down before this shot, so it must be neither a wound nor a second kill.
    fireOnce();
    frames(1);
    EXPECT_FALSE(marker->showingHit() || marker->showingKill());
    EXPECT_EQ(weapons->killCount(), 1);
}

}  // namespace
}  // namespace pd::kit_test
