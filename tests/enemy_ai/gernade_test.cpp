// Enemy grenades: the explosion at first contact (blast effect, sound,
// player damage, pushes) and the head-up display's grenade count label.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "enemy_ai/gernade_count_handler.h"
#include "enemy_ai/gernade_script.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/weapon_slot.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/text.h"

namespace {

namespace fs = std::filesystem;
using pd::Vector3;

// Both constants repeat numbers written in the template text below (PlayerDamage 25,
// ExplosionRange 4); change them together.
constexpr float kDamage = 25.0f;
constexpr float kRange = 4.0f;

const char* const kBlastTemplate = R"({"name": "Blast"})";

// The sound fragment carries its own trailing comma, so leaving it out still gives valid JSON.
std::string grenadeTemplate(bool withSound) {
    std::string sound = withSound
        ? R"({"type": "AudioSource", "fields": {"clip": "grenade_blast", "playOnAwake": false}},)"
        : "";
    return R"({"name": "Gernade", "components": [
        {"type": "SphereCollider", "fields": {"radius": 0.1}},
        {"type": "Rigidbody", "fields": {"mass": 0.4}},)" +
           sound + R"(
        {"type": "GernadeScript", "fields": {"ExplosionForce": 300, "PlayerDamage": 25, "BlastPrefab": "Blast",
                                            "ExplosionRange": 4, "playerTag": "Player"}}]})";
}

// Each test gets its own template folder on disk, a physics world with a floor, and helpers to
// place victims and launch grenades. Time moves only through step().
class GernadeTest : public ::testing::Test {
protected:
    GernadeTest() {
        // The hooks are process-wide, so they are reset before and after each test.
        pd::KitHooks::reset();
        pd::AudioSystem::init(true);
        std::string leaf = std::string("gernade_test_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterized tests have a slash in their name, as in "Something/PlayerInRange".
        // Replacing it keeps the folder a single level instead of a nested path.
        for (char& ch : leaf) ch = ch == '/' ? '_' : ch;
        dir = fs::temp_directory_path() / leaf;
        fs::create_directories(dir / "templates");
        write("Blast", kBlastTemplate);
        write("Gernade", grenadeTemplate(false));
        write("LoudGernade", grenadeTemplate(true));
        library = std::make_unique<pd::SceneLibrary>(dir);
        // Top of the floor at y = 0.
        box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    }
    ~GernadeTest() override {
        pd::KitHooks::reset();
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal cannot throw out of the
        // destructor.
        fs::remove_all(dir, ignored);
    }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / "templates" / (name + ".json")) << text;
    }
    void step(int n = 1) {
        // Each frame lasts exactly one fixed time step, so step counts convert directly to
        // seconds: at 0.02 s, 50 steps make one second.
        for (int i = 0; i < n; ++i) world.frame(pd::Time::fixedDeltaTime());
    }
    pd::TemplateRef templ(const std::string& name) {
        std::vector<std::string> errors;
        pd::TemplateRef t = library->getTemplate(name, errors);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(errors.empty()) << errors.front();
        return t;
    }
    pd::BoxCollider* box(const std::string& name, Vector3 centre, Vector3 size = {1, 1, 1}, int layer = 0) {
        pd::GameObject* g = pd::GameObject::create(name);
        g->setLayer(layer);
        g->transform().setPosition(centre);
        auto* b = g->addComponent<pd::BoxCollider>();
        b->setSize(size);
        return b;
    }
    // A floating body that only the blast can move.
    pd::Rigidbody* body(pd::Collider* c) {
        auto* rb = c->gameObject().addComponent<pd::Rigidbody>();
        rb->setUseGravity(false);
        return rb;
    }
    // The kit's player on a collider tagged "Player".
    pd::FpsPlayer* player(Vector3 centre) {
        pd::BoxCollider* c = box("Player", centre, {0.6f, 1.8f, 0.6f}, 8);
        c->gameObject().setTag("Player");
        return c->gameObject().addComponent<pd::FpsPlayer>();
    }
    // A grenade as the enemy launches it, falling onto the floor.
    GernadeScript* launch(Vector3 at, const std::string& name = "Gernade") {
        pd::GameObject* g = pd::instantiate(templ(name), at, pd::Quaternion::identity());
        EXPECT_NE(g, nullptr);
        // The returned pointer dies with the explosion. A test that steps past it should keep a
        // pd::Ref, which turns false once the grenade is gone.
        g->getComponent<pd::Rigidbody>()->setVelocity({0, -2, 0});
        return g->getComponent<GernadeScript>();
    }
    // Steps until the grenade is gone (at most 2 s).
    void untilExploded(const pd::Ref<GernadeScript>& g) {
        for (int i = 0; i < 100 && g; ++i) step();
        // A fatal assertion in a helper leaves only the helper; the calling test carries on with
        // its next line.
        ASSERT_FALSE(g) << "the grenade never exploded";
    }

    pd::LogCapture log;
    fs::path dir;
    pd::World world;
    std::unique_ptr<pd::SceneLibrary> library;
};

TEST_F(GernadeTest, TemplateFieldsReachTheComponent) {
    GernadeScript* g = launch({0, 0.5f, 0});
    EXPECT_FLOAT_EQ(g->ExplosionForce, 300.0f);
    EXPECT_FLOAT_EQ(g->PlayerDamage, kDamage);
    EXPECT_FLOAT_EQ(g->ExplosionRange, kRange);
    EXPECT_EQ(g->playerTag, "Player");
    EXPECT_TRUE(g->BlastPrefab);
    EXPECT_TRUE(g->effectedObjects.empty());
}

TEST_F(GernadeTest, ExplodesAtFirstContactAndTheBlastLastsThreeSeconds) {
    // The landing point is off the origin in x and z, so a blast spawned at the default position
    // would fail the distance check.
    pd::Ref<GernadeScript> g = launch({1, 0.4f, 2});
    // The sphere has a radius of 0.1 and starts at height 0.4, leaving a gap of 0.3. At about 2
    // units per second one step covers only around 0.04.
    step();
    ASSERT_TRUE(g) << "still in the air";
    EXPECT_EQ(world.findByPath("Blast"), nullptr);
    Vector3 last = g->transform().position();
    for (int i = 0; i < 100 && g; ++i) {
        // The position is saved before each step because the transform can't be read after the
        // explosion. The tolerance of 0.15 leaves room for the distance fallen in the step that
        // makes contact.
        last = g->transform().position();
        step();
    }
    ASSERT_FALSE(g);
    pd::GameObject* blast = world.findByPath("Blast");
    ASSERT_NE(blast, nullptr);
    EXPECT_LT((blast->transform().position() - last).magnitude(), 0.15f);
    EXPECT_EQ(blast->transform().rotation(), pd::Quaternion::identity());
    // Adding 0.5 rounds to the nearest step, since the float division can land just below a whole
    // number. For 3 s at 0.02 s this gives 150, and the blast is checked after 145 steps and again
    // after 155.
    const int threeSeconds = static_cast<int>(GernadeScript::blastLifetime / pd::Time::fixedDeltaTime() + 0.5f);
    step(threeSeconds - 5);
    EXPECT_NE(world.findByPath("Blast"), nullptr);
    step(10);
    EXPECT_EQ(world.findByPath("Blast"), nullptr);
}

// One row of the blast table. The log line depends on the tag and the range, while losing hit
// points also needs the kit's player component, so damageLines can be 1 with damaged false. The
// pushed value is checked only for rows that have a rigidbody.
struct Victim {
    const char* name;
    float distance;     // from the grenade's landing point, along +x
    bool tagged;        // carries the player tag
    bool kitPlayer;     // carries the kit's player component
    bool rigidbody;
    int layer;
    int damageLines;    // "DamagePlayer"
    bool damaged;
    bool pushed;
};

class BlastVictims : public GernadeTest, public ::testing::WithParamInterface<Victim> {};

TEST_P(BlastVictims, HurtsOnlyTheKitPlayerAndPushesEveryBodyInRange) {
    const Victim& v = GetParam();
    // The box is 0.6 wide, so a victim at distance 2 has its near face at 1.7, well inside the
    // range of 4. At distance 6 the face is at 5.7, clearly outside.
    pd::BoxCollider* c = box(v.name, {v.distance, 1.0f, 0}, {0.6f, 1.0f, 0.6f}, v.layer);
    if (v.tagged) c->gameObject().setTag("Player");
    pd::FpsPlayer* p = v.kitPlayer ? c->gameObject().addComponent<pd::FpsPlayer>() : nullptr;
    pd::Rigidbody* rb = v.rigidbody ? body(c) : nullptr;
    step();
    pd::Ref<GernadeScript> g = launch({0, 0.3f, 0});
    untilExploded(g);
    step(2);
    EXPECT_EQ(log.count("DamagePlayer"), v.damageLines);
    if (p) {
        EXPECT_FLOAT_EQ(p->hitPoints, v.damaged ? 100.0f - kDamage : 100.0f);
    }
    if (rb) {
        if (v.pushed) {
            // Victims stand on the +x side, so a push away from the blast must give a positive x
            // velocity.
            EXPECT_GT(rb->velocity().x, 0.1f) << "away from the blast";
        } else {
            // Without gravity nothing else moves the body, so an unpushed one stays at exactly
            // zero velocity.
            EXPECT_FLOAT_EQ(rb->velocity().magnitude(), 0.0f);
        }
    }
}

// The victim's name becomes part of the test name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlastVictims,
    ::testing::Values(Victim{"PlayerInRange", 2, true, true, false, 8, 1, true, false},
                      Victim{"PlayerWithBody", 2, true, true, true, 8, 1, true, true},
                      Victim{"PlayerOutOfRange", 6, true, true, true, 8, 0, false, false},
                      Victim{"TaggedWithoutPlayer", 2, true, false, true, 0, 1, false, true},
                      Victim{"UntaggedPlayerComponent", 2, false, true, false, 8, 0, false, false},
                      Victim{"EnemyBody", 2, false, false, true, 13, 0, false, true},
                      Victim{"EnemyOutOfRange", 6, false, false, true, 13, 0, false, false},
                      Victim{"OddLayerBody", 3, false, false, true, 30, 0, false, true}),
    [](const ::testing::TestParamInfo<Victim>& info) { return std::string(info.param.name); });

// The contact is delivered by hand, without a step, so the grenade still exists and its list can
// be read afterwards. Triggers and the grenade's own collider belong in the list. FarWall does
// not: its near face is at z = 5.5, beyond the range of 4.
TEST_F(GernadeTest, ListsEveryColliderInRangeOnEveryLayer) {
    box("Wall", {2, 1, 0}, {1, 1, 1}, 30);
    box("Trigger", {-2, 1, 0})->setIsTrigger(true);
    box("FarWall", {0, 1, 6});
    step();
    GernadeScript* g = launch({0, 2, 0});
    pd::Collision contact;
    contact.collider = world.findByPath("Floor")->getComponent<pd::Collider>();
    g->onCollisionEnter(contact);
    std::vector<std::string> names;
    for (const auto& c : g->effectedObjects) names.push_back(c->gameObject().name());
    // The comparison includes the order, which here is the order in which the objects were
    // created: the floor first, in the fixture's constructor, and the grenade last.
    EXPECT_EQ(names, (std::vector<std::string>{"Floor", "Wall", "Trigger", "Gernade"}));
    EXPECT_EQ(log.count("DamagePlayer"), 0);
}

// Two contacts arrive with no step between them, so the grenade from the first is still there to
// receive the second. The explosion must guard against the repeat itself, because its destruction
// comes too late to do so.
TEST_F(GernadeTest, SeveralContactsInOneStepExplodeOnce) {
    pd::FpsPlayer* p = player({2, 1, 0});
    step();
    GernadeScript* g = launch({0, 2, 0});
    pd::Collision contact;
    contact.collider = world.findByPath("Floor")->getComponent<pd::Collider>();
    g->onCollisionEnter(contact);
    const std::size_t caught = g->effectedObjects.size();
    g->onCollisionEnter(contact);
    EXPECT_EQ(g->effectedObjects.size(), caught) << "the second contact finds nothing new";
    step(2);
    // One explosion leaves 100 - 25 = 75; a second would leave 50.
    EXPECT_FLOAT_EQ(p->hitPoints, 100.0f - kDamage);
    EXPECT_EQ(log.count("DamagePlayer"), 1);
    // Finding "Blast" by path would show only that one exists, so the roots of each loaded scene
    // are counted instead.
    int blasts = 0;
    for (pd::Scene* s : world.loadedScenes())
        for (pd::GameObject* root : s->roots()) blasts += root->name() == "Blast" ? 1 : 0;
    EXPECT_EQ(blasts, 1);
}

// The range search returns colliders, not objects, so one player or body can turn up several
// times. Damage and push must be applied once per player and once per body, however many colliders
// they own.
TEST_F(GernadeTest, APlayerOrBodyWithSeveralCollidersIsHurtAndPushedOnce) {
    pd::FpsPlayer* p = player({2, 1, 0});
    auto* head = p->gameObject().addComponent<pd::SphereCollider>();
    head->setCenter({0, 0.8f, 0});
    // Two bodies alike but for their number of colliders, on either side.
    pd::Rigidbody* single = body(box("Single", {0, 1, 2}));
    pd::BoxCollider* doubleBox = box("Double", {0, 1, -2});
    doubleBox->gameObject().addComponent<pd::SphereCollider>()->setRadius(0.2f);
    pd::Rigidbody* twice = body(doubleBox);
    step();
    pd::Ref<GernadeScript> g = launch({0, 0.3f, 0});
    untilExploded(g);
    step(2);
    // The box and the head sphere share the tagged object, so two lines are logged while the hit
    // points drop by 25 only once.
    EXPECT_EQ(log.count("DamagePlayer"), 2) << "one line per tagged collider";
    EXPECT_FLOAT_EQ(p->hitPoints, 100.0f - kDamage);
    EXPECT_NEAR(twice->velocity().magnitude(), single->velocity().magnitude(), 1e-3f);
    EXPECT_GT(single->velocity().z, 0.1f);
    EXPECT_LT(twice->velocity().z, -0.1f);
}

TEST_F(GernadeTest, ThePushFallsOffWithDistanceToNothingAtTheRange) {
    pd::Rigidbody* near = body(box("Near", {1, 1, 0}, {0.4f, 0.4f, 0.4f}));
    pd::Rigidbody* far = body(box("Far", {-3, 1, 0}, {0.4f, 0.4f, 0.4f}));
    step();
    pd::Ref<GernadeScript> g = launch({0, 0.3f, 0});
    untilExploded(g);
    step(2);
    // The blast object marks where the grenade went off; the grenade itself is gone by now.
    const Vector3 centre = world.findByPath("Blast")->transform().position();
    const float dn = (near->position() - centre).magnitude();
    const float df = (far->position() - centre).magnitude();
    // At or beyond the range the divisor below would be zero or negative and the ratio
    // meaningless.
    ASSERT_LT(df, kRange);
    // The push scales with 1 - distance / range. With the centre near height 0.1, the distances
    // are about 1.35 and 3.13, giving 0.66 / 0.22, so the near body should be roughly three times
    // as fast. The bodies have drifted a little before they are measured, hence the tolerance of
    // 10 percent.
    const float expected = (1.0f - dn / kRange) / (1.0f - df / kRange);
    EXPECT_NEAR(near->velocity().magnitude() / far->velocity().magnitude(), expected, 0.1f * expected);
    EXPECT_GT(near->velocity().x, 0.0f);
    EXPECT_LT(far->velocity().x, 0.0f);
}

TEST_F(GernadeTest, AContactWithoutCollisionDataOnlyTreatsTheListedColliders) {
    pd::FpsPlayer* p = player({30, 1, 0});
    step();
    GernadeScript* g = launch({0, 2, 0});
    pd::Ref<GernadeScript> ref(g);
    // The player stands 30 units away, far out of range, so only this manual entry can explain the
    // damage.
    g->effectedObjects.emplace_back(p->gameObject().getComponent<pd::Collider>());
    // An empty collision skips the blast effect, yet the listed colliders are still treated and
    // the grenade is still removed.
    g->onCollisionEnter(pd::Collision{});
    step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.findByPath("Blast"), nullptr);
    EXPECT_FLOAT_EQ(p->hitPoints, 100.0f - kDamage);
}

TEST_F(GernadeTest, TheSoundOutlivesTheGrenade) {
    pd::NullAudioBackend* audio = pd::AudioSystem::nullBackend();
    ASSERT_NE(audio, nullptr);
    pd::Ref<GernadeScript> g = launch({0, 0.3f, 0}, "LoudGernade");
    untilExploded(g);
    step(5);
    // The sound plays on an object of its own, so destroying the grenade does not cut it off.
    pd::GameObject* holder = world.findByPath("GernadeSound");
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->getComponent<pd::AudioSource>()->isPlaying());
    int plays = 0;
    // Only events that begin with "play" and name this clip are counted; each match adds 1.
    for (const std::string& e : audio->events()) plays += e.find("play") == 0 && e.find("grenade_blast") != std::string::npos;
    EXPECT_EQ(plays, 1);
    // The clip length is converted to steps, with 5 more as a margin for the cleanup. Some of the
    // clip has already played, so the real margin is larger.
    step(static_cast<int>(holder->getComponent<pd::AudioSource>()->clip()->length() / pd::Time::fixedDeltaTime()) + 5);
    EXPECT_EQ(world.findByPath("GernadeSound"), nullptr) << "cleared once the clip is over";
}

TEST_F(GernadeTest, WithoutAnAudioSourceItExplodesSilently) {
    pd::Ref<GernadeScript> g = launch({0, 0.3f, 0});
    untilExploded(g);
    EXPECT_EQ(world.findByPath("GernadeSound"), nullptr);
    // This is broader than the check in the sound test: "play" may not occur anywhere in an event.
    for (const std::string& e : pd::AudioSystem::nullBackend()->events()) EXPECT_EQ(e.find("play"), std::string::npos) << e;
}

TEST_F(GernadeTest, AWithoutBlastTemplateStillHurts) {
    pd::FpsPlayer* p = player({2, 1, 0});
    step();
    GernadeScript* g = launch({0, 0.3f, 0});
    // The reference is cleared on this instance only, after it was created and before it can land.
    g->BlastPrefab = pd::TemplateRef{};
    pd::Ref<GernadeScript> ref(g);
    untilExploded(ref);
    EXPECT_EQ(world.findByPath("Blast"), nullptr);
    EXPECT_FLOAT_EQ(p->hitPoints, 100.0f - kDamage);
}

// The grenade count label.
class GernadeCountTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 50.0;
    GernadeCountTest() {
        pd::GameObject* w = pd::GameObject::create("Grenades");
        slot = w->addComponent<pd::WeaponSlot>();
        slot->kind = pd::WeaponKind::Grenade;
        slot->ammo = 3;
        pd::GameObject* l = pd::GameObject::create("GrenadeCount");
        label = l->addComponent<pd::Text>();
        label->setText("x");
        handler = l->addComponent<GernadeCountHandler>();
        handler->Ref = slot;
    }
    void run(double seconds) {
        // Rounds to whole frames, so a quotient just under a whole number loses none: 0.9 s gives
        // 45 frames and 1.1 s gives 55.
        const int n = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }

    pd::World world;
    pd::WeaponSlot* slot = nullptr;
    pd::Text* label = nullptr;
    GernadeCountHandler* handler = nullptr;
};

TEST_F(GernadeCountTest, ShowsTheInitialTextForASecondThenTheCount) {
    run(0.9);
    EXPECT_EQ(label->text(), "x");
    run(0.2);
    EXPECT_EQ(label->text(), "3");
    EXPECT_EQ(handler->textComponent.get(), label);
}

TEST_F(GernadeCountTest, AChangeShowsWithinASecond) {
    // This stops 0.1 s after the first refresh. Each later run of 1.0 s then contains one refresh,
    // at about 0.9 s. The -1 is expected to be shown as it is, not clamped to 0.
    run(1.1);
    for (int count : {2, 0, 12, -1}) {
        slot->ammo = count;
        run(1.0);
        EXPECT_EQ(label->text(), std::to_string(count));
    }
}

TEST_F(GernadeCountTest, StandsStillWhileTheGameIsHeld) {
    run(1.1);
    slot->ammo = 7;
    // At this scale 3 s of frames advance game time by only 3e-7 s, so a refresh that waits on
    // game time never comes due.
    pd::Time::setTimeScale(1e-7f);
    run(3.0);
    EXPECT_EQ(label->text(), "3");
    // The time scale is global, so it has to return to 1 before the test ends. The check above is
    // not fatal, so this line is reached even when that check fails.
    pd::Time::setTimeScale(1.0f);
    run(1.0);
    EXPECT_EQ(label->text(), "7");
}

TEST_F(GernadeCountTest, KeepsRefreshingAfterTheHudIsHiddenAndShownAgain) {
    run(1.1);
    handler->gameObject().setActive(false);
    slot->ammo = 5;
    run(2.0);
    EXPECT_EQ(label->text(), "3");
    handler->gameObject().setActive(true);
    // Slightly more than a second, as the wait may start afresh when the object is shown again.
    run(1.05);
    EXPECT_EQ(label->text(), "5");
    // A second change shows that the refresh keeps repeating and did not merely run once on being
    // shown.
    slot->ammo = 4;
    run(1.0);
    EXPECT_EQ(label->text(), "4") << "one refresh chain, still going";
}

TEST_F(GernadeCountTest, AMissingWeaponLeavesTheTextAlone) {
    handler->Ref = nullptr;
    // Long enough for two refreshes, both of which have to cope with the null weapon.
    run(2.5);
    EXPECT_EQ(label->text(), "x");
}

}  // namespace
