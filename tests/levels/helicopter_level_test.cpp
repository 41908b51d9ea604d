// Level 8, the valley, as shipped: how its file is put together (the
// helicopter and its parts, the panel, the route of gates, the way out that
// the last gate opens, the fail volume at the power lines, the countdown),
// that the route can be flown without touching the valley, and how it plays
// in the real mission scene: a flight from the pad to the extraction, a
// scripted take-off and hover, hard contacts that crash and soft ones that
// do not, the power lines, and the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/autoplay_heli.h"
#include "game_state/my_game_constants.h"
#include "helicopter_fixture.h"
#include "mission/animation_event_handler.h"
#include "mission/checkpoint.h"
#include "mission/level_fail.h"
#include "mission/level_model.h"
#include "mission/maptrigger.h"
#include "mission/time_script.h"
#include "platform/anim/animator.h"
#include "platform/input/on_screen_controls.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/prefs/player_prefs.h"
#include "player/flight_input.h"
#include "player/heli_rotor_controller.h"

namespace heli_test {
namespace {

using pd::GameObject;
using pd::Vector3;

constexpr int kGround = 1;  // the layers the valley is made of

int linesStarting(const pd::LogCapture& log, const std::string& start) {
    int n = 0;
    for (const pd::LogLine& l : log.lines()) n += l.text.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

std::vector<Checkpoint*> gates(const CheckpointController& route) {
    std::vector<Checkpoint*> out;
    for (const pd::Ref<Checkpoint>& c : route.CheckpointsList) out.push_back(c.get());
    return out;
}

TEST_F(Valley, TheLevelHoldsTheHelicopterItsPanelTheRouteAndTheWayOut) {
    ASSERT_TRUE(loaded);
    for (const pd::LogLine& l : log.lines()) EXPECT_NE(l.level, pd::LogLevel::Error) << l.text;
    const LevelModel* level = root->getComponent<LevelModel>();
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->isHelicopterLevel);
    EXPECT_EQ(level->player.get(), nullptr) << "nobody on foot";
    ASSERT_TRUE(level->Environment);
    ASSERT_TRUE(level->Enemies);
    EXPECT_FALSE(level->Enemies->activeSelf()) << "the mission's part comes with the objectives";

    // The helicopter: a body that turns about the vertical only, every
    // collider tagged as the player (the mission's volumes answer to it), on
    // the player's layer, and every part of the controller bound.
    ASSERT_NE(heli, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->freezeTilt());
    EXPECT_EQ(heli->HelicopterModel.get(), body);
    EXPECT_EQ(heli->ControlPanel.get(), panel);
    ASSERT_TRUE(heli->MainRotorController && heli->SubRotorController && heli->HelicopterSound);
    EXPECT_EQ(heli->MainRotorController->RotateAxis, HeliRotorController::Axis::Y);
    EXPECT_EQ(heli->SubRotorController->RotateAxis, HeliRotorController::Axis::X);
    ASSERT_TRUE(heli->HeliBody && heli->BlastBody && heli->Router && heli->BlastRouter);
    EXPECT_FALSE(heli->BlastBody->activeSelf());
    EXPECT_FALSE(heli->BlastRouter->activeSelf());
    EXPECT_GT(heli->floatStrength, 0.0f);
    EXPECT_GT(heli->speed, 0.0f);
    std::vector<pd::Collider*> colliders;
    heliObject->getComponentsInChildren<pd::Collider>(colliders, true);
    ASSERT_GE(colliders.size(), 4u);
    for (const pd::Collider* c : colliders) {
        EXPECT_TRUE(c->gameObject().compareTag("Player")) << c->gameObject().path();
        EXPECT_EQ(c->gameObject().layer(), 8) << c->gameObject().path();
        EXPECT_FALSE(c->isTrigger()) << c->gameObject().path();
    }
    ASSERT_NE(crash, nullptr);
    EXPECT_TRUE(crash->rotorDisc);
    EXPECT_EQ(crash->controller.get(), heli);

    // The panel: both sticks, the slider and the trooper in the door with his animator.
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->joystickValue && panel->LiftInput_Joystick && panel->LiftUPDown_Silder && panel->MusicSound);
    ASSERT_TRUE(panel->ParaTrooper);
    const auto* figure = panel->ParaTrooper->getComponent<pd::Animator>();
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->controller, "para_trooper");
    const auto* input = panel->getComponent<FlightInput>();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->panel.get(), panel);
    const auto* onScreen = panel->getComponent<pd::OnScreenControls>();
    ASSERT_NE(onScreen, nullptr);
    EXPECT_TRUE(onScreen->controls && onScreen->controls->getComponentInChildren<pd::Joystick>(true))
        << "the on-screen controls show for touch only";

    // The route: gates the arrow leads through; the last opens the way out.
    const auto* route = world.findByPath("Levels/Level8/Mission/Route")->getComponent<CheckpointController>();
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(route->Arrow);
    const std::vector<Checkpoint*> all = gates(*route);
    ASSERT_GE(all.size(), 4u);
    for (const Checkpoint* g : all) {
        ASSERT_NE(g, nullptr);
        const auto* box = g->getComponent<pd::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger());
        EXPECT_GE(box->size().x, 16.0f) << "a gate a helicopter can fly through";
    }
    const auto& opens = all.back()->CheckpointActivated.persistentCalls();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].operation, "DialogueAnimationCompleted");
    const GameObject* extraction = opens[0].target.get();
    ASSERT_NE(extraction, nullptr);
    EXPECT_NE(extraction->getComponent<AnimationEventHandler>(), nullptr);
    const maptrigger* exit = extraction->getComponentInChildren<maptrigger>(true);
    ASSERT_NE(exit, nullptr);
    EXPECT_FALSE(exit->gameObject().activeSelf()) << "closed until the route is flown";
    EXPECT_LE(exit->getComponent<pd::BoxCollider>()->size().y, 4.0f) << "low over the pad: it is landed on";

    std::vector<LevelFail*> fails;
    root->getComponentsInChildren<LevelFail>(fails, true);
    EXPECT_GE(fails.size(), 1u);
    const auto* clock = root->getComponentInChildren<TimeScript>(true);
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->mm_ss);
    EXPECT_GE(clock->TimerVal, 120.0f);
}

// A straight flight from each point to the next (the pad, the gates, the
// pad at the end) keeps a helicopter's width clear of the valley.
TEST_F(Valley, TheStraightLinesBetweenTheGatesStayClearOfTheValley) {
    ASSERT_TRUE(loaded);
    root->getComponent<LevelModel>()->Enemies->setActive(true);
    frames(2);
    const auto* route = world.findByPath("Levels/Level8/Mission/Route")->getComponent<CheckpointController>();
    std::vector<Vector3> points{at() + Vector3{0, 12, 0}};
    for (const Checkpoint* g : gates(*route)) points.push_back(g->transform().position());
    const maptrigger* exit = root->getComponentInChildren<maptrigger>(true);
    points.push_back(exit->transform().position() + Vector3{0, 18, 0});
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector3 from = points[i], to = points[i + 1];
        pd::RaycastHit hit;
        const bool blocked = pd::Physics::sphereCast(from, 4.0f, Vector3::Normalize(to - from), hit,
                                                     Vector3::Distance(from, to), kGround,
                                                     pd::QueryTriggerInteraction::Ignore);
        EXPECT_FALSE(blocked) << "leg " << i << " hits " << (blocked ? hit.collider->gameObject().path() : "") << " at " << hit.point.x << " " << hit.point.y << " " << hit.point.z << " from " << from.x << " " << from.y << " " << from.z << " to " << to.x << " " << to.y << " " << to.z;
    }
}

TEST_F(Valley, TheBotFliesFromThePadThroughEveryGateAndLandsOnTheExtractionPad) {
    ASSERT_TRUE(loaded);
    pd::PlayerPrefs::SetInt("UnlockedLevelsPrefs", 8);
    const int cash = MyGameConstants::getCash();
    briefed();
    pd::app::HeliPilot pilot;
    pilot.reset();
    const auto* route = world.findByPath("Levels/Level8/Mission/Route")->getComponent<CheckpointController>();
    const int total = static_cast<int>(route->CheckpointsList.size());
    for (int i = 0; i < 60 * 200 && !decided(); ++i) {
        pilot.step(input);
        world.frame(kFrame);
    }
    ASSERT_TRUE(decided());
    EXPECT_EQ(route->CheckpointId, total) << "every gate flown";
    EXPECT_FALSE(crash->crashed);
    run(0.1);
    EXPECT_TRUE(gsh->level_complete->activeSelf());
    EXPECT_FALSE(gsh->level_fail->activeSelf());
    EXPECT_EQ(pd::PlayerPrefs::GetInt("UnlockedLevelsPrefs", 0), 9);
    EXPECT_EQ(MyGameConstants::getCash(), cash + gsh->LevelRewards[8]);
    EXPECT_EQ(log.count("Activate"), total);
}

TEST_F(Valley, AScriptedFlightTakesOffClimbsFliesToAPointAndHoversThere) {
    ASSERT_TRUE(loaded);
    briefed();
    const Vector3 point{0, 30, 120};
    pd::app::HeliPilot pilot;
    pilot.reset();
    pilot.flyTo(point);
    bool arrived = false;
    for (int i = 0; i < 60 * 30 && !arrived; ++i) {
        pilot.step(input);
        world.frame(kFrame);
        arrived = Vector3::Distance(at(), point) < 3.0f && body->velocity().magnitude() < 1.0f;
    }
    ASSERT_TRUE(arrived) << "at (" << at().x << ", " << at().y << ", " << at().z << ")";
    float farthest = 0.0f;
    for (int i = 0; i < 60 * 5; ++i) {
        pilot.step(input);
        world.frame(kFrame);
        farthest = std::fmax(farthest, Vector3::Distance(at(), point));
    }
    EXPECT_LT(farthest, 4.0f) << "held within a few metres for 5 s";
    EXPECT_FALSE(crash->crashed);
    EXPECT_FALSE(decided());
}

TEST_F(Valley, FlyingIntoTheSlopeCrashesAndLosesTheMission) {
    ASSERT_TRUE(loaded);
    briefed();
    hold(pd::KeyCode::Space);
    ASSERT_TRUE(runUntil(6, [&] { return at().y > 15.0f; }));
    letGo(pd::KeyCode::Space);
    hold(pd::KeyCode::A);  // a hard turn to the left into the valley's side
    hold(pd::KeyCode::W);
    ASSERT_TRUE(runUntil(30, [&] { return crash->crashed; }));
    EXPECT_TRUE(heli->isBlast);
    EXPECT_TRUE(heli->BlastBody->activeSelf());
    EXPECT_FALSE(heli->HeliBody->activeSelf());
    EXPECT_EQ(linesStarting(log, "Helicopter crashed: "), 1);
    EXPECT_FALSE(gsh->level_fail->activeSelf()) << "the wreck is seen first";
    run(2.1);
    EXPECT_TRUE(gsh->level_fail->activeSelf());
    EXPECT_FALSE(gsh->level_complete->activeSelf());
}

TEST_F(Valley, AHardLandingCrashesAndASoftOneDoesNot) {
    ASSERT_TRUE(loaded);
    briefed();
    hold(pd::KeyCode::Space);
    ASSERT_TRUE(runUntil(6, [&] { return at().y > 25.0f; }));
    letGo(pd::KeyCode::Space);
    run(0.5);
    // Let go of everything: the helicopter settles slowly and lands whole.
    ASSERT_TRUE(runUntil(30, [&] { return at().y < 0.5f && std::fabs(body->velocity().y) < 0.1f; }))
        << at().y << " " << body->velocity().y;
    EXPECT_FALSE(crash->crashed);
    // Up again and down hard, the engine at full force pulling down close to the ground.
    hold(pd::KeyCode::Space);
    ASSERT_TRUE(runUntil(6, [&] { return at().y > 14.0f; }));
    letGo(pd::KeyCode::Space);
    hold(pd::KeyCode::C);
    ASSERT_TRUE(runUntil(10, [&] { return crash->crashed; }));
    EXPECT_EQ(linesStarting(log, "Helicopter crashed: impact at "), 1);
}

TEST_F(Valley, ThePowerLinesFailTheMissionAtOnce) {
    ASSERT_TRUE(loaded);
    briefed();
    const GameObject* volume = world.findByPath("Levels/Level8/Mission/Hazards/PowerLineVolume");
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(volume->getComponent<LevelFail>(), nullptr);
    // Placed beside the cables, a climb carries the helicopter into them.
    heliObject->transform().setPosition(volume->transform().position() + Vector3{0, -8, 0});
    body->setVelocity({});
    hold(pd::KeyCode::Space);
    ASSERT_TRUE(runUntil(5, [&] { return gsh->level_fail->activeSelf(); }));
    EXPECT_TRUE(crash->crashed);
}

TEST_F(Valley, TheWayOutOpensOnlyOnceTheRouteIsFlown) {
    ASSERT_TRUE(loaded);
    briefed();
    const maptrigger* exit = root->getComponentInChildren<maptrigger>(true);
    ASSERT_NE(exit, nullptr);
    // Straight onto the pad, with no gate flown: nothing happens.
    heliObject->transform().setPosition(exit->transform().position() + Vector3{0, 6, 0});
    body->setVelocity({});
    run(8.0);
    EXPECT_LT(at().y, 0.5f) << "landed on the pad";
    EXPECT_FALSE(decided());
    EXPECT_FALSE(exit->gameObject().activeInHierarchy());
}

TEST_F(Valley, TheClockAtZeroFailsTheMission) {
    ASSERT_TRUE(loaded);
    briefed();
    auto* clock = root->getComponentInChildren<TimeScript>(true);
    ASSERT_TRUE(clock->gameObject().activeInHierarchy());
    clock->TimerVal = 2.0f;
    run(3.0);
    EXPECT_TRUE(gsh->level_fail->activeSelf());
}

}  // namespace
}  // namespace heli_test
