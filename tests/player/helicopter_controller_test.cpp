// The flight controller and its rotors: the engine force's steps, limits and
// air idle, the rotors and the engine sound that follow it, hover and lift
// with their fade by height, travel and turns from the eased stick, ground
// mode, the blast switch, and a subscription to the panel that lives only
// while the controller is enabled.
#include <gtest/gtest.h>

#include <cmath>

#include "flight_fixture.h"
#include "platform/audio/audio_library.h"

namespace flight_test {
namespace {

// Flies the helicopter with keys held through the control panel. SetUp leaves panel and helicopter
// inactive, so a test can change the height, the mode or the engine first and then call fly().
// Time goes in steps of 0.02 s, one physics step per frame, which lets the tests predict exact
// values from a number of steps.
class FlightTest : public FlightWorld {
protected:
    // The panel comes first because makeHelicopter() hands it to the controller. That method
    // leaves the engine source without a clip, so one is set here for the tests that expect it to
    // play.
    void SetUp() override {
        makePanel();
        makeHelicopter();
        engine->setClip(pd::AudioLibrary::get("engine"));
    }
    // The key held from the next frame on, and the steps it has been seen in.
    void holdFor(pd::KeyCode key, int physicsSteps) {
        // The key stays down after this returns and keeps acting in later steps until the test
        // calls releaseKey().
        input.pressKey(key);
        steps(physicsSteps);
    }
};

TEST_F(FlightTest, SpeedUpHeldFromRestClimbsHalfAStepToExactlyFifty) {
    fly();
    // The controller subscribes to the panel in its first frame. Spending that frame before the
    // key goes down makes step n of the loop match exactly n increases.
    steps(1);
    input.pressKey(pd::KeyCode::Space);
    for (int n = 1; n <= 100; ++n) {
        steps(1);
        // Multiples of 0.5 are exact in a float, so equality can be asked for. At step 19 the
        // engine is at 9.5 and the rotor at 15 x 80 = 1200; at step 20 it reaches 10 and the rotor
        // drops to 800; from 37.5 on the rotor is held at 3000.
        const float e = 0.5f * static_cast<float>(n);
        ASSERT_EQ(heli->_engineForce, e) << "step " << n;
        // In the air the rotors run at 15 while the engine is below 10.
        ASSERT_EQ(main->RotarSpeed(), std::fmin(3000.0f, (e < 10.0f ? 15.0f : e) * 80.0f)) << "step " << n;
    }
    // Forty more steps would bring the engine to 70 if it had no upper limit. At 50 the tail rotor
    // turns at 50 x 40 = 2000, and the pitch of 50 / 40 = 1.25 is held at 1.2.
    steps(40);
    EXPECT_EQ(heli->_engineForce, 50.0f);
    EXPECT_EQ(main->RotarSpeed(), 3000.0f) << "50 x 80 is clamped";
    EXPECT_EQ(tail->RotarSpeed(), 2000.0f);
    EXPECT_TRUE(heli->isStart);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_FLOAT_EQ(engine->pitch(), 1.2f);
}

TEST_F(FlightTest, SpeedDownInTheAirStopsAtHalfWithTheRotorsAtTheAirIdle) {
    fly();
    heli->EngineForce(10.0f);
    // From 10 down to 0.5 takes 19 steps of 0.5; the rest of the 60 show that the engine stays
    // there. The rotors and the pitch use the idle value of 15 instead: 15 x 80 = 1200, 15 x 40 =
    // 600 and 15 / 40 = 0.375.
    holdFor(pd::KeyCode::C, 60);
    EXPECT_EQ(heli->_engineForce, 0.5f);
    EXPECT_EQ(main->RotarSpeed(), 1200.0f);
    EXPECT_EQ(tail->RotarSpeed(), 600.0f);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_FLOAT_EQ(engine->pitch(), 15.0f / 40.0f);
}

TEST_F(FlightTest, SpeedDownInGroundModeRunsTheEngineDownAndSilencesIt) {
    heli->IsOnGround = true;
    fly();
    heli->EngineForce(3.0f);
    EXPECT_EQ(main->RotarSpeed(), 240.0f) << "on the ground the rotors follow the engine all the way";
    // Six steps take 3 down to 0, and the spare ones show that it does not go below. Unlike in the
    // air there is no idle: the rotor stops, isStart falls and the sound ends.
    holdFor(pd::KeyCode::C, 20);
    EXPECT_EQ(heli->_engineForce, 0.0f);
    EXPECT_EQ(main->RotarSpeed(), 0.0f);
    EXPECT_FALSE(heli->isStart);
    EXPECT_FALSE(engine->isPlaying());
}

TEST_F(FlightTest, WritingTheEngineForceKeepsTheValueGiven) {
    struct Case {
        bool onGround;
        float value, rotor, pitch;
    };
    // In the air 4 is below 10, so the idle of 15 gives 1200 and 0.375, while 10 itself is used as
    // it is: 800 and 0.25. A force of 60 is kept as 60, but its rotor speed of 4800 is held at
    // 3000 and its pitch of 1.5 at 1.2. On the ground -2 is kept too, with the rotor at 0.
    const Case cases[] = {
        {false, 4.0f, 1200.0f, 0.375f}, {false, 10.0f, 800.0f, 0.25f}, {false, 60.0f, 3000.0f, 1.2f},
        {true, 4.0f, 320.0f, 0.1f},     {true, -2.0f, 0.0f, 0.01f},
    };
    fly();
    for (const Case& c : cases) {
        heli->IsOnGround = c.onGround;
        // No step runs inside the loop, so the write itself has to update the rotors and the
        // sound.
        heli->EngineForce(c.value);
        EXPECT_EQ(heli->EngineForce(), c.value);
        EXPECT_EQ(main->RotarSpeed(), c.rotor) << c.value;
        EXPECT_FLOAT_EQ(engine->pitch(), c.pitch) << c.value << " (pitch 0 reads as the source's least)";
    }
}

TEST_F(FlightTest, WithNoFlagTheHoverForceAloneActsAndTheStickDriftsBack) {
    body->setUseGravity(true);
    body->setDrag(2.0f);
    // The strength is divided by the step because it has to balance the weight after being scaled
    // by it: 490500 x 0.02 = 9810 N, the weight of 1000 kg.
    heli->floatStrength = 1000.0f * 9.81f / kStep;
    fly();
    holdFor(pd::KeyCode::W, 10);
    input.releaseKey(pd::KeyCode::W);
    steps(1);
    const float y = heli->hMove.y;
    // Five steps of drift take off 5 x 0.02 = 0.1, so a start above 0.3 cannot reach zero during
    // the next check and hide a wrong rate.
    ASSERT_GT(y, 0.3f);
    steps(5);
    EXPECT_NEAR(heli->hMove.y, y - 5 * kStep, 1e-5f) << "one fixed step per physics step";
    // 200 steps could take off 4, far more than the stick's range of 1, so this checks that the
    // drift stops at exactly zero.
    steps(200);
    EXPECT_EQ(heli->hMove.y, 0.0f);
    EXPECT_NEAR(body->velocity().y, 0.0f, 0.05f) << "the hover force carries the weight";
}

TEST_F(FlightTest, BackMovesTheStickBackButNeverPushesBackwards) {
    fly();
    holdFor(pd::KeyCode::S, 40);
    // The stick value goes right to its backward limit, yet the body gets no push along z. The
    // forward key then has to bring the value back from -1 before the body starts to move.
    EXPECT_EQ(heli->hMove.y, -1.0f);
    EXPECT_EQ(body->velocity().z, 0.0f);
    input.releaseKey(pd::KeyCode::S);
    holdFor(pd::KeyCode::W, 60);
    EXPECT_GT(body->velocity().z, 1.0f);
}

TEST_F(FlightTest, LiftFadesWithHeightToNothingAtTheEffectiveHeight) {
    struct Case {
        float height;
        float climbAfterOneSecond;  // with the engine held at 50
    };
    // Without gravity: each step adds lerp(0, E, 1 - h / 100) m/s^2.
    const Case cases[] = {{100.0f, 0.0f}, {140.0f, 0.0f}, {0.0f, 1.0f}};
    // Already at its limit, so holding the speed-up key raises the lift flag without changing the
    // engine force.
    heli->EngineForce(50.0f);
    fly();
    for (const Case& c : cases) {
        heli->gameObject().transform().setPosition({0, c.height, 0});
        // The same body serves each case, so the speed from the one before has to be cleared.
        body->setVelocity({});
        holdFor(pd::KeyCode::Space, 50);
        input.releaseKey(pd::KeyCode::Space);
        steps(1);
        // The expected climb is used just to tell zero from more than zero. At 140 m the factor 1
        // - 140 / 100 is -0.4 and must be clamped to 0, or the lift would pull the body down.
        if (c.climbAfterOneSecond == 0.0f) {
            EXPECT_EQ(body->velocity().y, 0.0f) << c.height;
        } else {
            EXPECT_GT(body->velocity().y, 10.0f) << c.height;
        }
    }
}

TEST_F(FlightTest, BothSpeedFlagsPushDownWithTheFactorTheUpStepLeft) {
    heli->gameObject().transform().setPosition({0, 50, 0});
    heli->EngineForce(20.0f);
    fly();
    input.pressKey(pd::KeyCode::Space);
    input.pressKey(pd::KeyCode::C);
    // Lets the controller subscribe and see both keys before the speed is noted, so the next step
    // alone is measured. The expected change is 10 x 0.02 = 0.2 m/s downwards.
    steps(2);
    const float v0 = body->velocity().y;
    steps(1);
    // Up 20 x 0.5, down 20 x lerp parameter clamped to 1: 10 m/s^2 down.
    EXPECT_EQ(heli->_engineForce, 20.0f) << "up and down steps cancel";
    EXPECT_NEAR(body->velocity().y - v0, -10.0f * kStep, 1e-3f);
}

TEST_F(FlightTest, TurnButtonsAndTheSidewaysStickTurnTheBody) {
    fly();
    holdFor(pd::KeyCode::E, 30);
    EXPECT_GT(body->angularVelocity().y, 0.05f) << "turn right";
    input.releaseKey(pd::KeyCode::E);
    // Stops the turn left by the previous key, so each sign that follows comes from the key being
    // tested.
    body->setAngularVelocity({});
    holdFor(pd::KeyCode::Q, 30);
    EXPECT_LT(body->angularVelocity().y, -0.05f) << "turn left";
    input.releaseKey(pd::KeyCode::Q);
    body->setAngularVelocity({});
    holdFor(pd::KeyCode::A, 30);
    EXPECT_EQ(heli->hMove.x, -1.0f);
    EXPECT_LT(heli->hTurn, -1.0f);
    EXPECT_LT(body->angularVelocity().y, -0.05f);
}

TEST_F(FlightTest, InGroundModeTheForwardFlagEndsTheLoopBeforeATurn) {
    heli->IsOnGround = true;
    fly();
    input.pressKey(pd::KeyCode::W);
    input.pressKey(pd::KeyCode::E);
    // Both keys are held. The forward flag is handled first and ends the loop on the ground, so
    // the turn key has no effect and even the stick value stays at zero.
    steps(30);
    EXPECT_EQ(heli->hMove, pd::Vector2{});
    EXPECT_EQ(body->angularVelocity().y, 0.0f);
    EXPECT_EQ(body->velocity(), pd::Vector3{});
}

TEST_F(FlightTest, ABlastStopsTheFlightButLeavesTheRotorsAndTheSound) {
    fly();
    holdFor(pd::KeyCode::Space, 20);
    input.releaseKey(pd::KeyCode::Space);
    steps(1);
    const float rotor = main->RotarSpeed();
    heli->isBlast = true;
    // Gravity is off, so after this any force still acting on the body would show as a speed other
    // than zero.
    body->setVelocity({});
    input.pressKey(pd::KeyCode::W);
    steps(30);
    EXPECT_EQ(body->velocity(), pd::Vector3{});
    EXPECT_EQ(main->RotarSpeed(), rotor);
    EXPECT_TRUE(engine->isPlaying());
}

TEST_F(FlightTest, TheSubscriptionToThePanelLivesWhileTheControllerIsEnabled) {
    EXPECT_EQ(panel->KeyPressed.listenerCount(), 0);
    fly();
    steps(1);
    EXPECT_EQ(panel->KeyPressed.listenerCount(), 1) << "subscribed at the first frame";
    // Disabling drops the listener at once and enabling restores it at once: both counts are read
    // with no step in between.
    heli->setEnabled(false);
    EXPECT_EQ(panel->KeyPressed.listenerCount(), 0);
    input.pressKey(pd::KeyCode::Space);
    steps(5);
    EXPECT_EQ(heli->_engineForce, 0.0f) << "a controller switched off hears nothing";
    heli->setEnabled(true);
    EXPECT_EQ(panel->KeyPressed.listenerCount(), 1);
    steps(2);
    EXPECT_GT(heli->_engineForce, 0.0f);
    pd::destroy(&heli->gameObject());
    // The destroyed object is given one step to go before the listeners are counted.
    steps(1);
    EXPECT_EQ(panel->KeyPressed.listenerCount(), 0);
    steps(5);  // the panel goes on raising its event to nobody
}

TEST_F(FlightTest, RotorsClampTheirSpeedAndTurnAboutTheirAxis) {
    struct Case {
        float asked, kept;
    };
    // NaN compares false with both limits, so a plain clamp would let it through; it has to end as
    // 0.
    const Case cases[] = {{-5.0f, 0.0f}, {1200.0f, 1200.0f}, {4000.0f, 3000.0f}, {NAN, 0.0f}};
    for (const Case& c : cases) {
        main->RotarSpeed(c.asked);
        EXPECT_EQ(main->RotarSpeed(), c.kept) << c.asked;
    }
    tail->transform().setLocalEulerAngles({0, 20, 30});
    tail->RotateAxis = HeliRotorController::Axis::X;
    fly();
    steps(1);
    tail->RotarSpeed(100.0f);
    world.frame(0.25);  // 25 degrees
    const pd::Vector3 e = tail->transform().localEulerAngles();
    EXPECT_NEAR(tail->rotateDegree, 25.0f, 1e-3f);
    EXPECT_NEAR(e.x, 25.0f, 1e-2f);
    // The other two angles must survive the spin, so the rotor may replace just the angle of its
    // own axis.
    EXPECT_NEAR(e.y, 20.0f, 1e-2f);
    EXPECT_NEAR(e.z, 30.0f, 1e-2f);
    main->RotarSpeed(3000.0f);
    // 3000 degrees in one second is more than eight turns, so the angle has to be wrapped to stay
    // below 360.
    run(1.0);
    EXPECT_GE(main->rotateDegree, 0.0f);
    EXPECT_LT(main->rotateDegree, 360.0f);
}

}  // namespace
}  // namespace flight_test
