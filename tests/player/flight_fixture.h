#pragma once
// A small world for the helicopter's parts: named input and keys, a canvas
// with the panel's steering stick, lift stick and lift slider (pushed with
// the UI pointer, as a thumb would), the control panel with its para trooper,
// and a helicopter body with its flight controller and two rotors.

#include <gtest/gtest.h>

#include <string>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_test_support.h"
#include "player/control_panel.h"
#include "player/heli_rotor_controller.h"
#include "player/helicopter_controller.h"

namespace flight_test {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kStep = 0.02f;

class FlightWorld : public pd::test::UiTest {
protected:
    FlightWorld() {
        pd::AudioSystem::init(true);
        pd::Random::initState(13);
        pd::Time::setTimeScale(1.0f);
        pd::Time::setFixedDeltaTime(kStep);
        input.attach(world);
    }
    ~FlightWorld() override { pd::Time::setTimeScale(1.0f); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    void run(double seconds) { frames(static_cast<int>(seconds / kFrame + 0.5)); }
    // Exactly `n` physics steps, one per frame.
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.frame(kStep);
    }

    pd::Joystick* stickAt(pd::Canvas& canvas, const std::string& name, float x) {
        pd::RectTransform* r = makeElement(name, canvas, {x, 100, 200, 200});
        r->gameObject().addComponent<pd::Image>();
        auto* j = r->gameObject().addComponent<pd::Joystick>();
        j->range = 100.0f;
        return j;
    }
    // The panel (inactive until `go`) with both sticks, the slider, the music and the trooper.
    ControlPanel* makePanel(bool withTrooper = true, bool withSticks = true) {
        pd::Canvas* canvas = makeCanvas("Canvas");
        if (withSticks) {
            steer = stickAt(*canvas, "Steer", 100);
            lift = stickAt(*canvas, "Lift", 700);
            pd::RectTransform* s = makeElement("Slider", *canvas, {1100, 100, 60, 300});
            s->gameObject().addComponent<pd::Image>();
            slider = s->gameObject().addComponent<pd::Slider>();
            slider->direction = pd::SliderDirection::BottomToTop;
        }
        pd::GameObject* g = pd::GameObject::create("Panel");
        g->setActive(false);
        panel = g->addComponent<ControlPanel>();
        panel->joystickValue = steer;
        panel->LiftInput_Joystick = lift;
        panel->LiftUPDown_Silder = slider;
        music = pd::GameObject::create("Music")->addComponent<pd::AudioSource>();
        music->setPlayOnAwake(false);
        music->setVolume(0.3f);
        panel->MusicSound = music;
        if (withTrooper) {
            pd::GameObject* t = pd::GameObject::create("ParaTrooper");
            trooper = t->addComponent<pd::Animator>();
            trooper->controller = "para_trooper";
            panel->ParaTrooper = t;
        }
        return panel;
    }
    void go() { panel->gameObject().setActive(true); }

    // Pushes a stick to (x, y) of its range with the pointer; let go with release().
    void push(pd::Joystick& stick, float x, float y) {
        const pd::Vector2 c = stick.getComponent<pd::RectTransform>()->screenRect().center();
        input.pointerDown(c);
        input.pointerMove(c + pd::Vector2{x, y} * 100.0f);
    }
    void release(pd::Joystick& stick) {
        input.pointerUp(stick.getComponent<pd::RectTransform>()->screenRect().center());
    }

    // A 1000 kg body on level ground far below, with the controller, both
    // rotors and the engine sound; the panel above drives it.
    HelicopterController* makeHelicopter(float height = 30.0f) {
        if (!panel) makePanel();
        pd::GameObject* g = pd::GameObject::create("Helicopter");
        g->setActive(false);
        g->transform().setPosition({0, height, 0});
        body = g->addComponent<pd::Rigidbody>();
        body->setMass(1000.0f);
        body->setUseGravity(false);
        body->setFreezeTilt(true);
        g->addComponent<pd::BoxCollider>()->setSize({2, 2, 6});
        heli = g->addComponent<HelicopterController>();
        heli->HelicopterModel = body;
        heli->ControlPanel = panel;
        heli->speed = 2.0f;
        main = pd::GameObject::create("MainRotor", &g->transform())->addComponent<HeliRotorController>();
        tail = pd::GameObject::create("TailRotor", &g->transform())->addComponent<HeliRotorController>();
        tail->RotateAxis = HeliRotorController::Axis::X;
        heli->MainRotorController = main;
        heli->SubRotorController = tail;
        engine = pd::GameObject::create("Engine", &g->transform())->addComponent<pd::AudioSource>();
        engine->setPlayOnAwake(false);
        engine->setLoop(true);
        engine->setClip(nullptr);
        heli->HelicopterSound = engine;
        return heli;
    }
    void fly() {
        go();
        heli->gameObject().setActive(true);
    }

    pd::InputState input;
    pd::LogCapture log;
    pd::Joystick* steer = nullptr;
    pd::Joystick* lift = nullptr;
    pd::Slider* slider = nullptr;
    ControlPanel* panel = nullptr;
    pd::AudioSource* music = nullptr;
    pd::Animator* trooper = nullptr;
    pd::Rigidbody* body = nullptr;
    HelicopterController* heli = nullptr;
    HeliRotorController* main = nullptr;
    HeliRotorController* tail = nullptr;
    pd::AudioSource* engine = nullptr;
};

}  // namespace flight_test
