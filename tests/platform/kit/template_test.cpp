// The kit's templates, as levels place them: the whole player rig and the NPC
// soldier, wired together and fighting.

#include <string>
#include <vector>

#include "kit_test_support.h"
#include "platform/kit/npc_soldier.h"
#include "platform/kit/screen_fade.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/image.h"

namespace pd::kit_test {
namespace {

// Loads the player and soldier templates from the data folder, places them on a floor and checks
// them as a level would get them. The first test reads the wiring straight after placement and the
// weapons one frame later. The second adds a scripted input to the player and lets the two fight.
// Every test asserts on the pointer from place before using it, as a failed load gives null.
class Templates : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Centred at -0.5 and 1 thick, so its top is at y 0. It reaches 20 m each way, which
        // leaves the soldier at z 12 well inside.
        box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    }
    GameObject* place(const std::string& name, Vector3 at, float yaw = 0) {
        std::vector<std::string> errors;
        TemplateRef t = library.getTemplate(name, errors);
        // Reports the loader's first error, or the template's name if it gave none, and lets the
        // caller decide whether to stop.
        EXPECT_TRUE(t) << (errors.empty() ? name : errors[0]);
        return t ? instantiate(t, at, Quaternion::Euler(0, yaw, 0)) : nullptr;
    }
    SceneLibrary library{std::string(PD_SOURCE_DIR) + "/data"};
};

TEST_F(Templates, ThePlayerTemplateIsACompleteRig) {
    GameObject* g = place("kit/Player", {0, 0.05f, 0});
    ASSERT_NE(g, nullptr);
    auto* p = g->getComponent<FpsPlayer>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g->layer(), KitCombat::PlayerLayer);
    EXPECT_TRUE(p->weaponEffects && p->weaponList && p->camera && p->look && p->movement && p->screenFade &&
                p->painFlash && p->hitHint);
    // Checked before the first frame: placing the template is enough to register its camera, its
    // control and its effects as the main ones.
    EXPECT_EQ(Camera::main(), p->camera.get());
    ASSERT_NE(CameraControl::main(), nullptr);
    EXPECT_EQ(CameraControl::main()->player.get(), p);
    EXPECT_EQ(WeaponEffects::forMainCamera(), p->weaponEffects.get());

    frames(1);
    WeaponList& weapons = *p->weaponList;
    const std::vector<std::string> names{"Hands", "Knife", "M1911", "Shotgun", "MP5", "AK47",
                                         "M4", "Sniper", "SniperRifle", "MachineGun", "Grenade"};
    // Has to stop the test on a mismatch, because the loop uses the slot index to read names.
    ASSERT_EQ(weapons.slotCount(), static_cast<int>(names.size()));
    for (int i = 0; i < weapons.slotCount(); ++i) {
        const WeaponSlot* s = weapons.slot(i);
        EXPECT_EQ(s->weaponName, names[static_cast<std::size_t>(i)]);
        if (s->isGun()) {
            EXPECT_TRUE(s->muzzle && s->muzzleFlash) << s->weaponName;
            EXPECT_EQ(s->bulletsInMagazine, s->magazineSize) << s->weaponName;
        }
    }
    EXPECT_EQ(weapons.currentIndex(), 2) << "the M1911 comes out first";
    EXPECT_TRUE(weapons.slot(10)->grenadeTemplate) << "grenades come from the kit's template";
    EXPECT_FLOAT_EQ(p->screenFade->alpha(), 0.0f);
}

TEST_F(Templates, TheTemplatePlayerAndSoldierFight) {
    logHooks(false);
    LogCapture log;
    GameObject* g = place("kit/Player", {0, 0.05f, 0});
    ASSERT_NE(g, nullptr);
    auto* input = g->addComponent<TestInput>();
    auto* p = g->getComponent<FpsPlayer>();
    // Turned by 180 degrees, the soldier looks down -z, straight at the player, who faces +z.
    // Neither has to turn to find the other.
    GameObject* enemyObject = place("kit/NpcSoldier", {0, 0, 12}, 180);
    ASSERT_NE(enemyObject, nullptr);
    EXPECT_EQ(enemyObject->layer(), KitCombat::EnemyLayer);
    auto* npc = enemyObject->getComponent<NpcSoldier>();
    ASSERT_NE(npc, nullptr);

    run(2.0);
    EXPECT_TRUE(npc->seesTarget());
    EXPECT_LT(p->hitPoints, 100.0f) << "it shoots";
    // The flash is gone half a second after a hit while the hint stays longer, so the sum is
    // enough to show a recent hit.
    EXPECT_GT(p->flashLevel() + p->hintLevel(), 0.0f);

    // The player walks up and empties the M1911 into it.
    input->fields.moveY = 1;
    run(0.5);
    input->fields.moveY = 0;
    // Seven shots at most, ending early once the soldier is down. Each press lasts one frame, and
    // the quarter second after it lets the pistol be ready again.
    for (int i = 0; i < 7 && !npc->isDead(); ++i) {
        input->fields.firePress = true;
        frames(1);
        input->fields.firePress = false;
        run(0.25);
    }
    EXPECT_TRUE(npc->isDead());
    // Shots and frames after the fatal hit must not report the death twice.
    EXPECT_EQ(hooks.npcDeaths.size(), 1u);
    EXPECT_FALSE(p->isDead());
    EXPECT_TRUE(log.lines().empty()) << (log.lines().empty() ? "" : log.lines().front().text);
}

}  // namespace
}  // namespace pd::kit_test
