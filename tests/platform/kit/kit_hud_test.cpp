// The HUD's health bar and ammunition label follow the player in play.

#include <string>

#include "kit_test_support.h"
#include "platform/kit/kit_hud.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace pd::kit_test {
namespace {

// No test hands the HUD a player: it has to find the one in play by itself, so a frame must run
// before its readings mean anything.
class Hud : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        floor();
        GameObject* g = GameObject::create("Hud");
        hud = g->addComponent<KitHud>();
        bar = GameObject::create("HealthBar", &g->transform())->addComponent<Image>();
        bar->type = ImageType::Filled;
        label = GameObject::create("Ammo", &g->transform())->addComponent<Text>();
        // A text that no weapon shows, so a label the HUD never wrote to cannot pass for a
        // reading.
        label->setText("ammo");
        hud->healthBar = bar;
        hud->ammoLabel = label;
    }
    // A rig with hands, knife, a 7-round pistol with 35 in reserve and 3 grenades.
    void armedPlayer(Vector3 at, int first) {
        // The order of the slots gives their indices: 0 hands, 1 knife, 2 pistol, 3 grenades.
        // `first` and AmmoCase::slot both count on it.
        makePlayer(at);
        addSlot("Empty", WeaponKind::Empty, true);
        addSlot("Knife", WeaponKind::Melee, true);
        addGun("M1911", true, 7, 35);
        WeaponSlot* grenades = addSlot("Grenades", WeaponKind::Grenade, true);
        grenades->ammo = 3;
        rig.weapons->firstWeapon = first;
    }
    KitHud* hud = nullptr;
    Image* bar = nullptr;
    Text* label = nullptr;
};

TEST_F(Hud, TheBarIsTheShareOfHitPointsLeft) {
    armedPlayer({0, 0.05f, 0}, 2);
    frames(1);
    EXPECT_EQ(hud->player(), rig.player);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1.0f);
    // With the maximum raised to 200, the hit of 50 leaves 150 / 200 = 0.75. A bar that took 100
    // for full would not show that.
    rig.player->maxHitPoints = 200.0f;
    rig.player->hitPoints = 200.0f;
    rig.player->applyDamage(50, nullptr, false);
    frames(1);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.75f);
    // Far more than the 150 left: the share must stop at 0 and not go negative.
    rig.player->applyDamage(1000, nullptr, false);
    frames(1);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.0f);
}

struct AmmoCase {
    const char* name;
    int slot;
    const char* shows;
};

TEST_F(Hud, TheLabelShowsWhatTheDrawnWeaponCarries) {
    const AmmoCase cases[] = {
        {"a gun: magazine / reserve", 2, "7 / 35"},
        {"grenades: how many", 3, "3"},
        {"the knife: nothing", 1, ""},
        {"bare hands: nothing", 0, ""},
    };
    armedPlayer({0, 0.05f, 0}, 2);
    frames(1);
    for (const AmmoCase& c : cases) {
        ASSERT_TRUE(rig.weapons->selectWeapon(c.slot)) << c.name;
        frames(1);
        EXPECT_EQ(label->text(), c.shows) << c.name;
    }
}

TEST_F(Hud, ShotsAndReloadsShowAtOnce) {
    armedPlayer({0, 0.05f, 0}, 2);
    run(0.5);
    ASSERT_TRUE(rig.weapons->fire());
    frames(1);
    EXPECT_EQ(label->text(), "6 / 35");
    // Only the missing round is moved: the magazine goes from 6 to 7 and the reserve from 35 to
    // 34.
    rig.weapons->reload();
    run(2.0);
    EXPECT_EQ(label->text(), "7 / 34");
}

TEST_F(Hud, ItFollowsThePlayerThatIsInPlayAndKeepsTheLastReadingWithoutOne) {
    armedPlayer({0, 0.05f, 0}, 2);
    FpsPlayer* first = rig.player;
    // Leaves 60 of 100, so a bar that reset to full or empty when the player goes would be noticed
    // below.
    first->applyDamage(40, nullptr, false);
    frames(1);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.6f);

    // The level with the first player goes away: nothing to show, nothing changes.
    first->gameObject().setActive(false);
    frames(1);
    EXPECT_EQ(hud->player(), nullptr);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.6f);
    EXPECT_EQ(label->text(), "7 / 35");

    // Another level's player comes in with a knife out and full health.
    rig = {};
    // The first player is still in the world, only inactive; the rig has merely forgotten it. The
    // HUD must pick the active one. Knife and full health differ from both held readings, 0.6 and
    // "7 / 35", so each has to be refreshed.
    armedPlayer({5, 0.05f, 0}, 1);
    frames(1);
    EXPECT_EQ(hud->player(), rig.player);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 1.0f);
    EXPECT_EQ(label->text(), "");
}

TEST_F(Hud, APausedPlayerIsStillTheOneShown) {
    armedPlayer({0, 0.05f, 0}, 2);
    frames(1);
    // The pause switches the player's component off; its readings still show.
    rig.player->setEnabled(false);
    // Written straight to the field, so the HUD must read it afresh. Unlike the inactive object in
    // the test above, a disabled component on an active object still counts as in play.
    rig.player->hitPoints = 25.0f;
    frames(1);
    EXPECT_EQ(hud->player(), rig.player);
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.25f);
}

}  // namespace
}  // namespace pd::kit_test
