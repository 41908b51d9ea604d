#pragma once
// Paths the script driver names objects with:
//   A/B/C                  object names from a scene root, first match among siblings
//   @Type                  the object of the first component of that type in the loaded scenes
// either followed by steps through reference fields: .field or .field[i]
//   @Gameplay_Script_Handler.totalLevels[2]
// Object names that contain '.' cannot be named this way.

#include <string>
#include <string_view>

namespace pd {
class Component;
class GameObject;
}  // namespace pd

namespace pd::app {

struct PathTarget {
    GameObject* object = nullptr;
    Component* component = nullptr;  // set when the path ended on a component (@Type or a component field)
};

// False with `error` set when any step does not resolve.
bool resolvePath(std::string_view path, PathTarget& out, std::string& error);

}  // namespace pd::app
