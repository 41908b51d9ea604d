// What the dive shows and sounds like: the altitude and the zone marker of
// the dive HUD, the wind that follows the speed, the canopy's crack and the
// landing rustle.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dive_fixture.h"
#include "mission/gameplay_script_handler.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"
#include "player/dive_hud.h"
#include "player/dive_sounds.h"
#include "player/sky_diver.h"

namespace dive_test {
namespace {

using pd::Vector3;

// Adds sound and a diver to the dive world. Sounds are checked through the event list that the
// null audio backend keeps, and the HUD through its texts, marker position and active state, so no
// device or drawn picture is needed.
class DiveShowAndSound : public DiveWorld {
protected:
    // Has to come before the first use of backend(), which follows the null backend's pointer
    // without a check.
    DiveShowAndSound() { pd::AudioSystem::init(true); }

    SkyDiver* diverAt(Vector3 at, bool released) {
        pd::GameObject* g = pd::GameObject::create("Diver");
        // The body, force and collider are added and set while the object is inactive, so SkyDiver
        // finds them ready when it is activated.
        g->setActive(false);
        g->setLayer(8);
        g->transform().setPosition(at);
        auto* body = g->addComponent<pd::Rigidbody>();
        body->setMass(80.0f);
        body->setDrag(0.25f);
        // An unreleased diver is kinematic and hangs at the given height, which keeps the HUD's
        // numbers steady; a released one falls under physics.
        body->setIsKinematic(!released);
        g->addComponent<pd::ConstantForce>();
        g->addComponent<pd::CapsuleCollider>();
        auto* d = g->addComponent<SkyDiver>();
        g->setActive(true);
        return d;
    }
    Gameplay_Script_Handler* mission(pd::GameObject* controls) {
        pd::GameObject* g = pd::GameObject::create("Mission");
        g->setActive(false);
        auto* m = g->addComponent<Gameplay_Script_Handler>();
        // Set before activation. The HUD test switches this object on and off to show and hide the
        // HUD.
        m->gp_4 = controls;
        g->setActive(true);
        return m;
    }
    static pd::Text* label(const std::string& name, pd::Transform* parent) {
        pd::GameObject* g = pd::GameObject::create(name, parent);
        g->addComponent<pd::RectTransform>();
        return g->addComponent<pd::Text>();
    }
    pd::NullAudioBackend& backend() { return *pd::AudioSystem::nullBackend(); }
    // Counts events that begin with "play " and end with the clip's name, whatever stands between.
    // The length test comes first because the subtraction is unsigned and would wrap for an event
    // shorter than the name. A clip whose name ends in another clip's name would be counted for
    // both.
    int plays(const std::string& clip) {
        const auto& e = backend().events();
        return static_cast<int>(std::count_if(e.begin(), e.end(), [&](const std::string& s) {
            return s.rfind("play ", 0) == 0 && s.size() > clip.size() && s.compare(s.size() - clip.size(), clip.size(), clip) == 0;
        }));
    }
};

TEST_F(DiveShowAndSound, TheHudShowsWithTheDiveControlsTheAltitudeAndWhereTheZoneIs) {
    CameraManager* r = rig();
    pd::GameObject* controls = pd::GameObject::create("Gp4");
    controls->setActive(false);
    mission(controls);
    shaker();
    SkyDiver* d = diverAt({0, 800, 0}, false);
    r->target = &d->gameObject();
    // Starts the rig at the diver, so the camera does not have 800 m to travel before the first
    // checks.
    r->transform().setPosition({0, 800, 0});
    pd::GameObject* zone = pd::GameObject::create("Zone");
    zone->transform().setPosition({0, 0, 300});

    pd::GameObject* canvas = pd::GameObject::create("Canvas");
    canvas->addComponent<pd::Canvas>();
    pd::GameObject* root = pd::GameObject::create("DiveHud", &canvas->transform());
    root->addComponent<pd::RectTransform>();
    pd::GameObject* content = pd::GameObject::create("Content", &root->transform());
    content->addComponent<pd::RectTransform>();
    auto* hud = root->addComponent<DiveHud>();
    // The HUD's object is already active, so its references are filled in before the first frame
    // runs.
    hud->diver = d;
    hud->landingZone = zone;
    hud->content = content;
    hud->altitude = label("Altitude", &content->transform());
    hud->phase = label("Phase", &content->transform());
    pd::GameObject* marker = pd::GameObject::create("Marker", &content->transform());
    hud->marker = marker->addComponent<pd::RectTransform>();
    hud->markerLabel = label("Distance", &marker->transform());

    frames(2);
    EXPECT_FALSE(content->activeSelf()) << "hidden while the dive controls are";
    controls->setActive(true);
    frames(2);
    ASSERT_TRUE(content->activeSelf());
    // The diver hangs at y = 800 and the zone lies at y = 0, so the altitude is the full 800 m.
    EXPECT_EQ(hud->altitude->text(), "ALT 800 m");
    EXPECT_EQ(hud->phase->text(), "FREE FALL");
    // The rig at the diver looks along +z: the zone 300 m ahead and 800 m down is below the view.
    EXPECT_EQ(hud->markerLabel->text(), "\u2193 LZ 300 m");
    // The zone shares the rig's x, so the marker is centred across. It would fall below the view,
    // so it is held at the edge margin. The label gives the distance over the ground: 300 m, not
    // the 854 m of the straight line.
    EXPECT_NEAR(hud->marker->anchoredPosition.x, 640.0f, 1.0f);
    EXPECT_NEAR(hud->marker->anchoredPosition.y, hud->edgeMargin, 1.0f);

    // Looking straight down on it from 800 m, the marker sits over it, with no arrow.
    r->transform().setPosition({0, 810, 300});
    r->pivot->transform().setLocalRotation(pd::Quaternion::Euler(90, 0, 0));
    // Keeps the view placed by hand from being steered back during the next frame.
    r->holdCamera = true;
    // Written directly, so the phase text can be checked without a real fall.
    d->curSate = SkyDiver::DiveState::parachute;
    frames(1);
    // Still 300 m although the camera is now above the zone: the distance is taken from the diver,
    // who has not moved.
    EXPECT_EQ(hud->markerLabel->text(), "LZ 300 m");
    EXPECT_EQ(hud->phase->text(), "CANOPY OPEN");
    pd::Vector2 px;
    bool inView = false;
    ASSERT_TRUE(DiveHud::project(zone->transform().position(), px, inView));
    EXPECT_TRUE(inView);
    // project() gives screen pixels while anchoredPosition is in canvas units, so the pixels are
    // divided by the scale. At a scale of 1.5, pixel 960 would be unit 640.
    const float scale = canvas->getComponent<pd::Canvas>()->scaleFactor();
    EXPECT_NEAR(hud->marker->anchoredPosition.x, px.x / scale, 0.5f);
    EXPECT_NEAR(hud->marker->anchoredPosition.y, px.y / scale, 0.5f);
    controls->setActive(false);
    frames(1);
    EXPECT_FALSE(content->activeSelf());
}

TEST_F(DiveShowAndSound, WindFollowsTheSpeedTheCanopyCracksOnceAndTheLandingRustlesOnce) {
    shaker();
    ground();
    SkyDiver* d = diverAt({0, 120, 0}, true);
    pd::GameObject* w = pd::GameObject::create("Wind", &d->transform());
    auto* wind = w->addComponent<pd::AudioSource>();
    // With play on awake off, a wind that is playing later must have been started by DiveSounds.
    wind->setPlayOnAwake(false);
    wind->setLoop(true);
    wind->setClip(pd::AudioLibrary::get("wind"));
    pd::GameObject* fx = pd::GameObject::create("Effects", &d->transform());
    auto* effects = fx->addComponent<pd::AudioSource>();
    effects->setPlayOnAwake(false);
    auto* sounds = d->gameObject().addComponent<DiveSounds>();
    sounds->diver = d;
    sounds->wind = wind;
    sounds->effects = effects;

    // Pins the curve at its ends and middle: silent up to 4 m/s, half at 27 and full by 80. The
    // ends are compared exactly because they are limits, the middle with a tolerance.
    EXPECT_EQ(sounds->windVolume(0.0f), 0.0f);
    EXPECT_EQ(sounds->windVolume(4.0f), 0.0f);
    EXPECT_NEAR(sounds->windVolume(27.0f), 0.5f, 1e-5f);
    EXPECT_EQ(sounds->windVolume(80.0f), 1.0f);
    EXPECT_LT(sounds->windPitch(10.0f), sounds->windPitch(40.0f));

    run(2.0);
    EXPECT_TRUE(wind->isPlaying());
    const float early = wind->volume();
    EXPECT_GT(early, 0.0f);
    ASSERT_EQ(plays("parachute_open"), 0);
    // Waits for the canopy for at most 1200 frames, or 20 s, so a diver that fails to open it
    // cannot hang the test.
    for (int i = 0; i < 1200 && d->curSate != SkyDiver::DiveState::parachute; ++i) frames(1);
    // Read on the frame the state changes, before the canopy has had time to slow the fall and
    // quieten the wind.
    EXPECT_GT(wind->volume(), early) << "louder the faster it falls";
    // One more frame lets the sounds see the new state whichever of the two components updates
    // first.
    frames(1);
    EXPECT_EQ(plays("parachute_open"), 1);
    for (int i = 0; i < 1800 && !sounds->heardLanding(); ++i) frames(1);
    ASSERT_TRUE(sounds->heardLanding());
    // The half metre allows for the distance fallen within one frame: at 30 m/s that is 30 / 60 =
    // 0.5 m.
    EXPECT_LE(d->transform().position().y, sounds->landingHeight + 0.5f);
    EXPECT_GT(d->transform().position().y, d->parachuteGroundDis) << "heard before the landing ends the mission";
    // Runs on past both cues; a sound tied to a lasting state instead of to its start would be
    // counted again here.
    run(3.0);
    EXPECT_EQ(plays("parachute_open"), 1);
    EXPECT_EQ(plays("landing_rustle"), 1);
}

}  // namespace
}  // namespace dive_test
