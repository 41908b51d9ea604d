#pragma once
// Timed scripts for headless runs: one command per line,
//   at T COMMAND ARGS...     (T in real seconds since start; '#' starts a comment)
// Commands at the same time run in file order at the start of the first frame
// at or after that time. Every name (object path, input, key, scene, stored
// setting, file) may be double-quoted, for names with spaces: press "Throw Grenade".
// See README for the command list.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/key_code.h"

namespace pd::app {

struct ScriptCommand {
    enum class Kind {
        Click, Press, Release, Tap, Axis, Key, PointerDown, PointerUp, PointerMove, Call, Set,
        ExpectActive, ExpectInactive, ExpectText, ExpectField, ExpectLog, ExpectNoLog, ExpectScene, ExpectPref,
        Dump, Quit
    };
    double at = 0;
    int line = 0;
    Kind kind = Kind::Quit;
    std::string path;    // object path, button or axis name, key name, pref key, scene name, file
    std::string member;  // COMPONENT.FIELD or COMPONENT.OPERATION
    std::string text;    // quoted text, or the raw argument of a call
    nlohmann::json json;
    float x = 0, y = 0;  // pointer position or axis value
    bool hasArgument = false;
    // press / release / tap KEY:NAME: a keyboard key by code instead of a named button.
    pd::KeyCode key = pd::KeyCode::None;
};

struct Script {
    std::vector<ScriptCommand> commands;  // in time order, file order within a time
};

// Parses a script; on a bad line returns nothing and sets `error` ("script: line N: ...").
std::optional<Script> parseScript(const std::string& text, std::string& error);

}  // namespace pd::app
