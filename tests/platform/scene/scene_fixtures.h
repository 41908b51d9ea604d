/*
 * Gives scene files something to build: components and plain structs whose describe functions tie
 * string names to fields and operations. The references at the end hand each component to the
 * TypeRegistry under the name that "type" entries use, while Leg and Rig are reached only as
 * fields of Kinds. Probe reports through journal(), a list shared by the whole program, so a test
 * clears it before the calls it wants to see.
 */
#pragma once
// Component types the scene tests build from files: one holding every field
// kind, a probe that writes its lifecycle calls to a journal, and small ones
// named after the game's (health, a menu, a button) for the error messages.
// Several test files share them, so they register through inline variables
// (one registration per program) instead of PD_COMPONENT.

#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/scene/scene_loader.h"

namespace pd::scene_test {
enum class Gait { Idle, Walk, Run };
}  // namespace pd::scene_test

// Stands at global scope with qualified names, which is why the namespace is closed and opened
// again around it. The strings are the spellings used in JSON, so renaming one breaks scene files
// that contain it.
PD_ENUM_NAMES(pd::scene_test::Gait, {"Idle", pd::scene_test::Gait::Idle}, {"Walk", pd::scene_test::Gait::Walk},
              {"Run", pd::scene_test::Gait::Run})

namespace pd::scene_test {

// PD_TEST_DIR has to be defined by the build as a string literal.
inline std::string dataRoot() { return std::string(PD_TEST_DIR) + "/platform/scene/data"; }

// Lifecycle calls of every probe, in order: "awake Root/Child", "enable ...", "start ...".
inline std::vector<std::string>& journal() {
    // A static local in an inline function is one object for the whole program, so probes and
    // tests in different source files see the same list.
    static std::vector<std::string> lines;
    return lines;
}

struct Leg {
    float length = 0;
    Vector3 offset;
    static void describe(TypeBuilder<Leg>& t) { t.field("length", &Leg::length).field("offset", &Leg::offset); }
};

// Together with Leg this gives three levels of nesting, Kinds to rigs to legs, so lists of structs
// that hold lists of structs are covered.
struct Rig {
    std::string label;
    Gait gait = Gait::Idle;
    std::vector<Leg> legs;
    static void describe(TypeBuilder<Rig>& t) {
        t.field("label", &Rig::label).field("gait", &Rig::gait).field("legs", &Rig::legs);
    }
};

// Only what describe lists is loaded and saved. The counter and the last* members are left out, so
// they start at their defaults after a load, and firing onHit does not change the saved JSON.
class Kinds : public Component {
public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string title;
    Gait gait = Gait::Idle;
    Vector2 size;
    Vector3 offset;
    Quaternion turn;
    Color tint;
    std::vector<int> counts;
    std::vector<Gait> gaits;
    Rig rig;
    std::vector<Rig> rigs;
    Ref<GameObject> target;
    // Refers to a component, yet JSON gives the path of its object, such as "Other". The type in
    // Ref tells which component there is meant.
    Ref<Kinds> peer;
    std::vector<Ref<GameObject>> targets;
    TemplateRef spawn;
    Event onHit;

    // What the operations were last called with.
    int pings = 0;
    bool lastBool = false;
    int lastInt = 0;
    float lastFloat = 0;
    std::string lastString;
    Ref<GameObject> lastObject;

    // The operations differ in parameter type, so that an event can be tested with each kind of
    // argument as well as with none.
    void ping() { ++pings; }
    void takeBool(bool v) { lastBool = v; }
    void takeInt(int v) { lastInt = v; }
    void takeFloat(float v) { lastFloat = v; }
    void takeString(const std::string& v) { lastString = v; }
    void takeObject(GameObject* v) { lastObject = v; }

    static void describe(TypeBuilder<Kinds>& t) {
        // These strings are the keys in scene files, and the op names are what event calls refer
        // to. A member added to the class stays invisible to files until it is listed here.
        t.field("flag", &Kinds::flag)
            .field("count", &Kinds::count)
            .field("speed", &Kinds::speed)
            .field("title", &Kinds::title)
            .field("gait", &Kinds::gait)
            .field("size", &Kinds::size)
            .field("offset", &Kinds::offset)
            .field("turn", &Kinds::turn)
            .field("tint", &Kinds::tint)
            .field("counts", &Kinds::counts)
            .field("gaits", &Kinds::gaits)
            .field("rig", &Kinds::rig)
            .field("rigs", &Kinds::rigs)
            .field("target", &Kinds::target)
            .field("peer", &Kinds::peer)
            .field("targets", &Kinds::targets)
            .field("spawn", &Kinds::spawn)
            .field("onHit", &Kinds::onHit)
            .op("Ping", &Kinds::ping)
            .op("TakeBool", &Kinds::takeBool)
            .op("TakeInt", &Kinds::takeInt)
            .op("TakeFloat", &Kinds::takeFloat)
            .op("TakeString", &Kinds::takeString)
            .op("TakeObject", &Kinds::takeObject);
    }
};

// Lines carry the full object path but nothing to tell components apart, so two probes on one
// object write identical lines.
class Probe : public Component {
public:
    Ref<GameObject> buddy;
    // Whether `buddy` was already filled in when awake ran.
    bool buddyAtAwake = false;

    void awake() override {
        // Recorded here because a check after the load could not tell whether the reference was
        // filled before or after waking.
        buddyAtAwake = static_cast<bool>(buddy);
        journal().push_back("awake " + gameObject().path());
    }
    void onEnable() override { journal().push_back("enable " + gameObject().path()); }
    void start() override { journal().push_back("start " + gameObject().path()); }
    void onDestroy() override { journal().push_back("destroy " + gameObject().path()); }

    static void describe(TypeBuilder<Probe>& t) { t.field("buddy", &Probe::buddy); }
};

// The defaults matter to the tests: a value such as 250 or 40 can only have come from a file.
class Health : public Component {
public:
    float maxHealth = 100;
    float speed = 1;
    static void describe(TypeBuilder<Health>& t) { t.field("maxHealth", &Health::maxHealth).field("speed", &Health::speed); }
};

// Has an operation but no described fields, so resumedWith changes only when resume is called.
class Menu : public Component {
public:
    float resumedWith = 0;
    void resume(float fade) { resumedWith = fade; }
    static void describe(TypeBuilder<Menu>& t) { t.op("Resume", &Menu::resume); }
};

class Button : public Component {
public:
    bool interactable = true;
    Event onClick;
    static void describe(TypeBuilder<Button>& t) {
        t.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
    }
};

// The quoted names are also the ones that appear in error messages, so a fault in Kinds is
// reported as SceneKinds. Changing one means changing the data files and the expected texts with
// it.
inline const TypeInfo& kindsType = TypeRegistry::add(makeComponentType<Kinds>("SceneKinds"));
inline const TypeInfo& probeType = TypeRegistry::add(makeComponentType<Probe>("SceneProbe"));
inline const TypeInfo& healthType = TypeRegistry::add(makeComponentType<Health>("SceneHealth"));
inline const TypeInfo& menuType = TypeRegistry::add(makeComponentType<Menu>("SceneMenu"));
inline const TypeInfo& buttonType = TypeRegistry::add(makeComponentType<Button>("SceneButton"));

}  // namespace pd::scene_test
