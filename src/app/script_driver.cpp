/*
 * Steps through a parsed script in time order and turns each command into an action on the live
 * world or a check of its state. runDue hands every due command to run, which looks up its target
 * at that moment and then acts, compares, or goes through fail to record the reason. A false
 * result travels back up through runDue, so the first failure leaves the later commands
 * unexecuted. The checks share sameJson for values, and dumpScenes gives a text picture of what is
 * active.
 */
#include "app/script_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/object_path.h"
#include "platform/core/log.h"
#include "platform/core/number_text.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace pd::app {
namespace {

using K = ScriptCommand::Kind;

// Numbers compare at float precision: fields hold 32-bit floats.
bool sameJson(const Json& a, const Json& b) {
    // The allowance is 1e-6 up to magnitude 1 and grows with the larger value beyond that. A field
    // holding 0.1f widens to about 0.1000000015 and still equals a scripted 0.1; near 1000 a
    // difference of 0.001 passes. Integers and floats mix freely here, so 1 equals 1.0.
    if (a.is_number() && b.is_number()) {
        double x = a.get<double>(), y = b.get<double>();
        return std::fabs(x - y) <= 1e-6 * std::max(1.0, std::max(std::fabs(x), std::fabs(y)));
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        // Elements are compared by recursion, so the numeric allowance also reaches numbers nested
        // in arrays and objects.
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameJson(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object() && b.is_object()) {
        // With equal sizes, finding each key of a in b proves that the key sets are the same, so b
        // needs no second pass.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !sameJson(it.value(), b[it.key()])) return false;
        return true;
    }
    // Strings, booleans, nulls and pairs of different kinds end up here and must match exactly.
    return a == b;
}

// Walks the tree depth first, indenting two spaces per level. An inactive object ends its branch,
// since nothing below it can be active in the hierarchy.
void dumpTree(const GameObject& g, int depth, std::ostringstream& out) {
    if (!g.activeInHierarchy()) return;
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << g.name();
    if (const auto* t = g.getComponent<Text>()) out << " \"" << t->text() << "\"";
    out << '\n';
    for (const Transform* c : g.transform().children()) dumpTree(c->gameObject(), depth + 1, out);
}

Component* componentOn(GameObject& g, const std::string& type) { return g.getComponentByTypeName(type); }

}  // namespace

std::string dumpScenes() {
    std::ostringstream out;
    for (Scene* s : World::current().loadedScenes()) {
        // Only a scene without roots loses its heading; one whose roots are all inactive still
        // prints its name.
        if (s->roots().empty()) continue;
        out << "[" << s->name() << "]\n";
        for (const GameObject* r : s->roots()) dumpTree(*r, 1, out);
    }
    return out.str();
}

// The log is kept by reference, so lines added later are seen by the log checks, and the caller's
// vector must outlive the driver.
ScriptDriver::ScriptDriver(Script script, const std::vector<std::string>& log)
    : script_(std::move(script)), log_(log) {}

bool ScriptDriver::runDue(double now) {
    // The frame clock is a product of frame count and frame time; its rounding
    // grows with the time, so the allowance does too.
    const double due = now + 1e-9 * std::max(1.0, now);
    // The loop can stop at the first command that is not yet due because the list is sorted by
    // time. With now at 1.9999999999, due is about 2.0000000019, so a command at 2 runs in this
    // frame instead of the next.
    while (next_ < script_.commands.size() && script_.commands[next_].at <= due) {
        // The index moves on before the command runs, so a failed command is not tried again by a
        // later call.
        const ScriptCommand& cmd = script_.commands[next_++];
        if (!run(cmd)) return false;
    }
    return true;
}

// Returns false in every case, so callers can record the reason and leave with a single return
// statement.
bool ScriptDriver::fail(const ScriptCommand& cmd, const std::string& why) {
    failure_ = "script: line " + std::to_string(cmd.line) + ": " + why;
    return false;
}

bool ScriptDriver::run(const ScriptCommand& cmd) {
    // This may be null; the input commands below then do nothing and still count as carried out.
    InputState* input = InputState::current();
    // Paths are resolved when the command runs, not when the script is parsed, so each lookup sees
    // the objects as they are now.
    auto target = [&](PathTarget& t) {
        std::string error;
        if (!resolvePath(cmd.path, t, error)) return fail(cmd, error);
        return true;
    };
    // Splits at the first dot: "Door.Open" gives "Door" and "Open". Without a dot, npos + 1 wraps
    // to 0 and both parts receive the whole text.
    auto splitMember = [&](std::string& type, std::string& name) {
        auto dot = cmd.member.find('.');
        type = cmd.member.substr(0, dot);
        name = cmd.member.substr(dot + 1);
    };
    switch (cmd.kind) {
        case K::Click: {
            PathTarget t;
            if (!target(t)) return false;
            // The click goes straight to the button, without any pointer position, so the state
            // checks below have to be made here before click() is called.
            auto* b = t.object->getComponent<Button>();
            if (!b) return fail(cmd, "click " + cmd.path + ": no Button there");
            if (!t.object->activeInHierarchy() || !b->enabled())
                return fail(cmd, "click " + cmd.path + ": the button is inactive");
            if (!b->interactable) return fail(cmd, "click " + cmd.path + ": the button is not interactable");
            b->click();
            return true;
        }
        case K::Press:
            // A key code other than None selects the keyboard call; otherwise the path is taken as
            // a button name. Release and tap choose the same way.
            if (input) cmd.key != pd::KeyCode::None ? input->pressKey(cmd.key) : input->pressButton(cmd.path);
            return true;
        case K::Release:
            if (input) cmd.key != pd::KeyCode::None ? input->releaseKey(cmd.key) : input->releaseButton(cmd.path);
            return true;
        case K::Tap:
            if (input) cmd.key != pd::KeyCode::None ? input->tapKey(cmd.key) : input->tapButton(cmd.path);
            return true;
        case K::Axis:
            if (input) input->setAxis(cmd.path, cmd.x);
            return true;
        case K::Key:
            if (input) input->pressBackKey();
            return true;
        case K::PointerDown:
            if (input) input->pointerDown({cmd.x, cmd.y});
            return true;
        case K::PointerUp:
            if (input) input->pointerUp({cmd.x, cmd.y});
            return true;
        case K::PointerMove:
            if (input) input->pointerMove({cmd.x, cmd.y});
            return true;
        case K::Call: {
            PathTarget t;
            if (!target(t)) return false;
            std::string type, op;
            splitMember(type, op);
            Component* c = componentOn(*t.object, type);
            if (!c) return fail(cmd, "'" + t.object->path() + "' has no " + type);
            // The component instance was found above, but its operations are listed in the type
            // registry. An unregistered type and an unknown operation both end in the same
            // message.
            const TypeInfo* info = TypeRegistry::byName(type);
            const OperationInfo* o = info ? info->operation(op) : nullptr;
            if (!o) return fail(cmd, type + " has no operation '" + op + "'");
            Argument arg;
            bool ok = true;
            switch (o->arg) {
                // An operation without a parameter rejects a supplied argument instead of ignoring
                // it.
                case ArgType::None: ok = !cmd.hasArgument; break;
                case ArgType::Bool: ok = cmd.json.is_boolean(); if (ok) arg = cmd.json.get<bool>(); break;
                // JSON 3.0 is a float and is refused here, whereas the Float case below accepts a
                // plain 3.
                case ArgType::Int: ok = cmd.json.is_number_integer(); if (ok) arg = cmd.json.get<int>(); break;
                case ArgType::Float: ok = cmd.json.is_number(); if (ok) arg = cmd.json.get<float>(); break;
                case ArgType::String:
                    ok = cmd.hasArgument;
                    // A JSON string is used by its value; anything else falls back to the raw
                    // text, so an unquoted 42 can still be passed to a string operation.
                    arg = cmd.json.is_string() ? cmd.json.get<std::string>() : cmd.text;
                    break;
                case ArgType::Object: {
                    PathTarget a;
                    std::string error;
                    std::string p = cmd.json.is_string() ? cmd.json.get<std::string>() : cmd.text;
                    // The argument is itself an object path. The test for its presence comes
                    // first, so resolvePath is not tried without one.
                    ok = cmd.hasArgument && resolvePath(p, a, error);
                    if (ok) arg = Ref<GameObject>(a.object);
                    break;
                }
            }
            // All argument mismatches meet here, before the call, so an operation is not invoked
            // with a value of the wrong type.
            if (!ok)
                return fail(cmd, type + "." + op + " takes " + std::string(argTypeName(o->arg)) +
                                     (cmd.hasArgument ? ", not '" + cmd.text + "'" : ""));
            o->call(*c, arg);
            return true;
        }
        // Setting and checking a field share the lookup of object and component, and part ways
        // only once the component is known to exist.
        case K::Set:
        case K::ExpectField: {
            PathTarget t;
            if (!target(t)) return false;
            std::string type, field;
            splitMember(type, field);
            Component* c = componentOn(*t.object, type);
            if (!c) return fail(cmd, "'" + t.object->path() + "' has no " + type);
            std::string error;
            if (cmd.kind == K::Set) {
                if (!setField(*c, field, cmd.json, error)) return fail(cmd, "set " + cmd.member + ": " + error);
                return true;
            }
            auto value = getField(*c, field, error);
            if (!value) return fail(cmd, "expect field " + cmd.member + ": " + error);
            if (!sameJson(*value, cmd.json))
                return fail(cmd, "expected " + cmd.path + " " + cmd.member + " to be " + cmd.json.dump() + ", but it is " +
                                     value->dump());
            return true;
        }
        case K::ExpectActive:
        case K::ExpectInactive: {
            PathTarget t;
            if (!target(t)) return false;
            bool want = cmd.kind == K::ExpectActive;
            if (t.object->activeInHierarchy() != want)
                return fail(cmd, "expected " + cmd.path + " to be " + (want ? "active" : "inactive") + ", but it is " +
                                     (want ? "inactive" : "active"));
            return true;
        }
        case K::ExpectText: {
            PathTarget t;
            if (!target(t)) return false;
            auto* label = t.object->getComponent<Text>();
            if (!label) return fail(cmd, "'" + t.object->path() + "' has no Text label");
            if (label->text() != cmd.text)
                return fail(cmd, "expected " + cmd.path + " to read \"" + cmd.text + "\", but it reads \"" +
                                     label->text() + "\"");
            return true;
        }
        case K::ExpectLog:
        case K::ExpectNoLog: {
            bool seen = false;
            // A match needs the whole line, not a part of it. Only lines logged up to now count,
            // so a "no log" check says nothing about lines that come later.
            for (const auto& l : log_)
                if (l == cmd.text) seen = true;
            if (cmd.kind == K::ExpectLog && !seen) return fail(cmd, "expected the log line \"" + cmd.text + "\"");
            if (cmd.kind == K::ExpectNoLog && seen) return fail(cmd, "did not expect the log line \"" + cmd.text + "\"");
            return true;
        }
        case K::ExpectScene: {
            // Only the active scene is compared; other loaded scenes do not satisfy the check.
            const std::string& now = World::current().activeScene().name();
            if (now != cmd.path) return fail(cmd, "expected scene " + cmd.path + ", but it is " + now);
            return true;
        }
        case K::ExpectPref: {
            const std::string& key = cmd.path;
            const Json& want = cmd.json;
            bool ok;
            std::string have;
            // An expected null means that the key must not exist at all.
            if (want.is_null()) {
                ok = !PlayerPrefs::HasKey(key);
                have = ok ? "absent" : "present";
            } else if (want.is_string()) {
                // Reading twice with different defaults reveals a missing value: if the reads fall
                // back they return "\x01" and "\x02" and disagree, while a stored string comes
                // back the same both times.
                std::string a = PlayerPrefs::GetString(key, "\x01"), b = PlayerPrefs::GetString(key, "\x02");
                ok = a == b && a == want.get<std::string>();
                have = a == b ? "\"" + a + "\"" : "no string";
            } else if (want.is_number_integer()) {
                // Integers are tested before numbers in general, since is_number() is true for
                // them too. An expected 1 therefore reads an int, and 1.0 reads a float.
                int a = PlayerPrefs::GetInt(key, std::numeric_limits<int>::min()),
                    b = PlayerPrefs::GetInt(key, std::numeric_limits<int>::max());
                ok = a == b && a == want.get<int>();
                have = a == b ? toText(a) : "no int";
            } else if (want.is_number()) {
                float a = PlayerPrefs::GetFloat(key, -1e30f), b = PlayerPrefs::GetFloat(key, 1e30f);
                // The stored float is widened to double for the comparison, so it needs the
                // tolerance of sameJson: 0.1f would not equal 0.1 exactly.
                ok = a == b && sameJson(Json(a), want);
                have = a == b ? toText(a) : "no float";
            } else {
                return fail(cmd, "expect pref takes an int, float, string or null");
            }
            if (!ok) return fail(cmd, "expected pref " + key + " = " + want.dump() + ", but it is " + have);
            return true;
        }
        case K::Dump: {
            std::string text = dumpScenes();
            if (cmd.path.empty()) {
                std::fwrite(text.data(), 1, text.size(), stdout);
                std::fflush(stdout);
            } else {
                // Opening the stream this way replaces an existing file. A failed open leaves the
                // stream in a failed state, which the test after the write picks up.
                std::ofstream f(cmd.path);
                f << text;
                if (!f) return fail(cmd, "could not write " + cmd.path);
            }
            return true;
        }
        case K::Quit:
            // This only requests the quit and reports success, so further commands due in the same
            // frame still run.
            World::current().requestQuit();
            return true;
    }
    return true;
}

}  // namespace pd::app
