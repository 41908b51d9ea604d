// The player body: damage and death, the health factor, the red flash and
// the hint towards the attacker, the pause switches and the look.

#include <cmath>

#include "kit_test_support.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace pd::kit_test {
namespace {

// Builds a player rig in a small world, writes input fields or deals damage by hand, steps the
// simulation and checks the result. Each test sets the hooks it needs before makePlayer, because
// some are read while the player comes to life. After that, frames advances by a count of frames
// and run by seconds, and input fields stay as written until the test changes them. Health, look,
// walking and pause are all read back through the shared rig.
class Player : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        floor();
    }
    // The player's HUD: the flash and the hint under a canvas.
    void addHud() {
        // Needs makePlayer first, since the canvas hangs under the player. The hint's
        // RectTransform is read back later to see where on the screen the hint was put.
        GameObject* hud = GameObject::create("Hud", &rig.player->transform());
        hud->addComponent<Canvas>();
        GameObject* flash = GameObject::create("PainFlash", &hud->transform());
        flash->addComponent<RectTransform>();
        rig.player->painFlash = flash->addComponent<Image>();
        GameObject* hint = GameObject::create("HitHint", &hud->transform());
        hint->addComponent<RectTransform>();
        rig.player->hitHint = hint->addComponent<Image>();
    }
};

TEST_F(Player, DamageToZeroCallsTheDeathHookOnce) {
    logHooks();
    makePlayer({0, 0.05f, 0});
    frames(1);
    rig.player->applyDamage(30, nullptr, false);
    EXPECT_FLOAT_EQ(rig.player->hitPoints, 70);
    EXPECT_FALSE(rig.player->isDead());
    EXPECT_EQ(hooks.playerDeaths, 0);
    // 70 - 500 would be -430, so this blow checks both the floor at 0 and the single call of the
    // death hook.
    rig.player->applyDamage(500, nullptr, false);
    EXPECT_FLOAT_EQ(rig.player->hitPoints, 0) << "never below 0";
    EXPECT_TRUE(rig.player->isDead());
    EXPECT_EQ(hooks.playerDeaths, 1);
    // Both values of the last argument are tried on the dead body, and five more frames give a
    // late second hook call the chance to show up.
    rig.player->applyDamage(10, nullptr, true);
    rig.player->applyDamage(10, nullptr, false);
    frames(5);
    EXPECT_EQ(hooks.playerDeaths, 1);
    EXPECT_FLOAT_EQ(rig.player->hitPoints, 0);
}

TEST_F(Player, NoDamageWhileRestartingAndNoneFromNonsense) {
    logHooks();
    makePlayer({0, 0.05f, 0});
    frames(1);
    rig.player->restarting = true;
    rig.player->applyDamage(500, nullptr, false);
    // The flag must be cleared before the next two calls, or it would block them and hide how a
    // negative amount and a NaN are handled.
    rig.player->restarting = false;
    rig.player->applyDamage(-20, nullptr, false);
    rig.player->applyDamage(std::nanf(""), nullptr, false);
    // A NaN that reached the sum would turn the health into NaN, which equals nothing, so this
    // check would fail.
    EXPECT_FLOAT_EQ(rig.player->hitPoints, 100);
    EXPECT_EQ(hooks.playerDeaths, 0);
}

struct FactorCase {
    const char* name;
    bool hook;
    // Ignored when hook is false, because no hook is installed then.
    int factor;
    float hitPoints;
};

class HealthFactor : public KitTest, public ::testing::WithParamInterface<FactorCase> {};

TEST_P(HealthFactor, MultipliesCurrentAndMaximumOnceAtCreation) {
    const FactorCase& c = GetParam();
    int asked = 0;
    // Installed before makePlayer, as the factor is asked for once, at creation. The lambda holds
    // asked by reference and counts the calls.
    if (c.hook)
        KitHooks::healthFactor = [&] {
            ++asked;
            return c.factor;
        };
    makePlayer({0, 0.05f, 0});
    frames(10);
    // Switching off and on must not apply the factor again: with factor 2 a second pass would give
    // 400 instead of 200.
    rig.player->setEnabled(false);
    rig.player->setEnabled(true);
    frames(1);
    EXPECT_FLOAT_EQ(rig.player->hitPoints, c.hitPoints);
    EXPECT_FLOAT_EQ(rig.player->maxHitPoints, c.hitPoints);
    EXPECT_EQ(asked, c.hook ? 1 : 0);
}

// A factor of 0 counts as no factor and leaves 100, rather than creating a player with no health.
// The names become the test suffixes.
INSTANTIATE_TEST_SUITE_P(Kit, HealthFactor,
                         ::testing::Values(FactorCase{"NoHook", false, 0, 100}, FactorCase{"Normal", true, 1, 100},
                                           FactorCase{"Doubled", true, 2, 200}, FactorCase{"Nonsense", true, 0, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Player, AHitFlashesRedAndPointsTheHintAtTheAttacker) {
    makePlayer({0, 0.05f, 0});
    addHud();
    frames(1);
    GameObject* attacker = GameObject::create("Shooter");
    // The player stands at the origin facing +z, so an attacker on +x is 90 degrees clockwise and
    // the hint belongs at (hintRadius, 0).
    attacker->transform().setPosition({10, 0, 0});  // to the right
    rig.player->applyDamage(5, &attacker->transform(), false);
    // No frame runs between the blow and these checks, so applyDamage itself must set the flash,
    // the angle and the hint.
    EXPECT_FLOAT_EQ(rig.player->painFlash->color.a, rig.player->flashAlpha);
    EXPECT_NEAR(rig.player->hintAngle(), 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rig.player->hitHint->color.a, 1.0f);
    const Vector2 at = rig.player->hitHint->getComponent<RectTransform>()->anchoredPosition;
    EXPECT_NEAR(at.x, rig.player->hintRadius, 1e-3f);
    EXPECT_NEAR(at.y, 0.0f, 1e-3f);

    run(0.25);
    // The flash fades evenly over half a second: half is left after 0.25 s, nothing after 0.55 s.
    // The hint lasts longer and is checked at 1.05 s.
    EXPECT_NEAR(rig.player->painFlash->color.a, rig.player->flashAlpha * 0.5f, 0.02f);
    run(0.3);
    EXPECT_FLOAT_EQ(rig.player->painFlash->color.a, 0.0f) << "gone after half a second";
    run(0.5);
    EXPECT_FLOAT_EQ(rig.player->hitHint->color.a, 0.0f);

    // Behind, and the player turned to face +x: the attacker is now ahead.
    rig.look->setYaw(90);
    // The attacker has not moved; only the yaw changed, so an angle of 0 shows that the hint is
    // relative to where the player faces.
    rig.player->applyDamage(5, &attacker->transform(), true);
    EXPECT_NEAR(rig.player->hintAngle(), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rig.player->painFlash->color.a, 1.0f) << "a blow up close flashes fully";
}

TEST_F(Player, PausedItNeitherMovesNorLooksNorFires) {
    makePlayer({0, 0.05f, 0});
    addSlot("Empty", WeaponKind::Empty, true);
    WeaponSlot* gun = addGun("Gun", true);
    rig.weapons->firstWeapon = 1;
    // Thirty frames let the body come to rest, as the position is later compared exactly.
    frames(30);
    const Vector3 before = rig.feet();
    rig.player->paused = true;
    rig.input->fields.moveY = 1;
    rig.input->fields.lookX = 1;
    rig.input->fields.jumpPress = true;
    rig.input->fields.firePress = true;
    run(1.0);
    EXPECT_EQ(rig.feet(), before);
    EXPECT_FLOAT_EQ(rig.look->yaw(), 0.0f);
    EXPECT_EQ(gun->bulletsInMagazine, 10);

    // Back from the pause: the look starts from rest.
    rig.player->paused = false;
    // Drops the jump and fire presses left from the pause, which would otherwise act on the first
    // frame after it.
    rig.input->fields = {};
    rig.input->fields.lookX = 1;
    rig.player->resetLookInput();
    // resetLookInput zeroes the look in the input source itself, so a swipe begun during the pause
    // cannot turn the view.
    EXPECT_EQ(rig.input->fields.lookX, 0.0f);
    rig.input->fields.moveY = 1;
    run(0.5);
    EXPECT_GT(rig.feet().z, before.z + 1.0f);
}

TEST_F(Player, SwitchedOffOrDeadItTakesNoInput) {
    makePlayer({0, 0.05f, 0});
    frames(30);
    rig.input->fields.moveY = 1;
    rig.player->setEnabled(false);
    run(0.5);
    EXPECT_NEAR(rig.feet().z, 0.0f, 1e-4f);
    // Enabled again before the fatal blow, so the second half tests death alone while moveY still
    // asks to walk.
    rig.player->setEnabled(true);
    rig.player->applyDamage(1000, nullptr, false);
    run(0.5);
    EXPECT_NEAR(rig.feet().z, 0.0f, 1e-4f);
    EXPECT_TRUE(rig.movement->grounded()) << "a dead body still stands on the floor";
}

TEST_F(Player, LookTurnsTheBodyAndPitchesTheEyeWithinItsLimits) {
    KitHooks::startYaw = [] { return 135.0f; };
    makePlayer({0, 0.05f, 0});
    frames(1);
    EXPECT_NEAR(rig.look->yaw(), 135.0f, 1e-4f);
    EXPECT_NEAR(rig.player->transform().eulerAngles().y, 135.0f, 1e-3f);

    rig.input->fields.lookX = 0.5f;  // 60 degrees a second
    run(0.5);
    // 60 degrees a second for 0.5 s adds 30 to the starting 135.
    EXPECT_NEAR(rig.look->yaw(), 165.0f, 0.5f);

    rig.input->fields.lookX = 0;
    rig.input->fields.lookY = 1;  // up
    run(2.0);
    // Looking up lowers the pitch, so it stops at minPitch and not at maxPitch.
    EXPECT_FLOAT_EQ(rig.look->pitch(), rig.look->minPitch);
    const Vector3 view = rig.camera->transform().forward();
    // The forward vector has length 1, so its y is the sine of the angle above the horizon.
    EXPECT_NEAR(Mathf::Asin(view.y) * Mathf::Rad2Deg, 80.0f, 0.1f) << "looking up 80 degrees";
    rig.input->fields.lookY = -1;
    // Longer than the two seconds upwards, because this sweep starts at one limit and has to reach
    // the other.
    run(3.0);
    EXPECT_FLOAT_EQ(rig.look->pitch(), rig.look->maxPitch);
}

TEST_F(Player, WalkingFollowsTheBodysYaw) {
    KitHooks::startYaw = [] { return 90.0f; };
    makePlayer({0, 0.05f, 0});
    frames(30);
    rig.input->fields.moveY = 1;
    run(1.0);
    EXPECT_GT(rig.feet().x, 3.0f) << "forward is +x at yaw 90";
    EXPECT_NEAR(rig.feet().z, 0.0f, 1e-3f);
    rig.input->fields.moveY = 0;
    rig.input->fields.moveX = -1;
    const float x = rig.feet().x;
    run(1.0);
    // x was noted as the sideways walk began, and 0.3 m leaves room for a little more travel along
    // the old direction.
    EXPECT_NEAR(rig.feet().x, x, 0.3f);
    EXPECT_GT(rig.feet().z, 3.0f) << "left is +z at yaw 90";
}

}  // namespace
}  // namespace pd::kit_test
