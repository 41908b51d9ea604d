#pragma once
// Scene files and object templates: JSON becomes objects and components.
//
// Scene file (data/scenes/NAME.json):
//
//   { "objects": [ OBJECT, ... ] }
//
//   OBJECT = { "name": "Canvas",                 required, not empty, no '/'
//              "active": true,                   default true
//              "tag": "Untagged",                default "Untagged"
//              "layer": 5,                       0..31, default 0
//              "transform": { "position": [x, y, z],
//                             "rotation": [ex, ey, ez] (Euler degrees) or [x, y, z, w],
//                             "scale": [x, y, z] },          default identity
//              "components": [ { "type": "Button", "enabled": true,
//                                "fields": { "interactable": true,
//                                            "onClick": [ { "target": "Canvas/Pause", "component": "PauseMenu",
//                                                           "op": "Resume", "arg": 1.5 } ] } } ],
//              "children": [ OBJECT, ... ] }
//
// Template instance, anywhere an OBJECT may stand:
//
//   { "template": "EnemySoldier",     data/templates/EnemySoldier.json
//     "name", "active", "tag", "layer", "transform"      replace the template root's (each transform key alone)
//     "overrides": [ { "type": "EnemyAI", "enabled": false, "fields": { ... } } ],
//                                     laid over the first component of that type on the template root
//     "components": [ ... ],          added after the template root's own
//     "children": [ ... ] }           added after the template root's own
//
// Template file (data/templates/NAME.json): one OBJECT, which may itself use
// templates (a template that ends up containing itself is an error).
//
// Field values go through the component's describe() (platform/core/reflect.h).
// References (object refs, component refs = the first component of the
// field's type on the object, event targets, object arguments) are paths:
//   - in a scene file, "Root/Child/Leaf" from a root of the scene being loaded
//     or of the surviving objects, as World::findByPath reads them (below the
//     root, the first child of each name wins);
//   - in a template file, from the template root: "." is the root itself,
//     "Gun/Muzzle" a path below it;
//   - overrides and added parts of an instance use the paths of the file they
//     are written in.
// null is the empty reference. A template reference is the template's name.
// Unknown keys anywhere are errors, and so is a key given twice in one object.
// Trees nest at most 100 levels, templates included.
//
// Loading takes two passes inside a World::BuildScope: every object and
// component is created first, then every field is filled, so references may
// point forward. A file with any error leaves nothing behind (no awake or
// enable has run); every error is logged and returned, one line each, naming
// the file, the object path, the component, the field and what was expected:
//   data/scenes/GamePlay.json: Canvas/Pause/Resume: Button: onClick[0]: expected an operation of PauseMenu (...)

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"

namespace pd {

namespace scene_detail {
struct NodePlan;
class JsonTree;
class LibraryState;
struct TemplateAccess;
LibraryState* currentLibrary();
}  // namespace scene_detail

// A parsed, checked template file; immutable once loaded, shared by every TemplateRef to it.
class ObjectTemplate {
public:
    ObjectTemplate();
    ~ObjectTemplate();
    ObjectTemplate(const ObjectTemplate&) = delete;
    ObjectTemplate& operator=(const ObjectTemplate&) = delete;

    // The name it is loaded by ("EnemySoldier" for data/templates/EnemySoldier.json).
    const std::string& name() const { return name_; }
    // The root's pose as written in the template file (identity when it has none).
    Vector3 rootPosition() const;
    Quaternion rootRotation() const;

private:
    friend struct scene_detail::TemplateAccess;
    std::string name_;
    std::unique_ptr<scene_detail::JsonTree> document_;  // field values are read from here at each build
    std::unique_ptr<scene_detail::NodePlan> root_;
    std::vector<std::shared_ptr<const ObjectTemplate>> uses_;  // templates expanded into this one
    std::weak_ptr<scene_detail::LibraryState> library_;        // resolves template references in fields
    bool checked_ = false;                                     // by a trial build, with every template it uses
};

class SceneLibrary {
public:
    // `dataRoot` holds scenes/ and templates/.
    explicit SceneLibrary(std::filesystem::path dataRoot);
    ~SceneLibrary();
    SceneLibrary(const SceneLibrary&) = delete;
    SceneLibrary& operator=(const SceneLibrary&) = delete;

    // The most recently constructed library still alive; nullptr if none.
    static SceneLibrary* current();

    // Builds <dataRoot>/scenes/<scene.name()>.json into `scene`; logs errors; false on any error.
    bool load(Scene& scene);
    // `errors` gains one line per error (each also logged). `scene` must be the active scene.
    bool loadFile(Scene& scene, const std::filesystem::path& file, std::vector<std::string>& errors);
    bool loadText(Scene& scene, std::string_view json, std::string_view fileLabel, std::vector<std::string>& errors);
    // Loaded once and cached, failures included; empty (with `errors`) when it cannot be used.
    TemplateRef getTemplate(std::string_view name, std::vector<std::string>& errors);
    const std::filesystem::path& dataRoot() const;

private:
    friend scene_detail::LibraryState* scene_detail::currentLibrary();
    std::shared_ptr<scene_detail::LibraryState> state_;
    int unloader_ = 0;  // Resources::unloadUnusedAssets drops unused templates
};

// Builds a new object tree from the template at the given world pose, in the
// active scene or under `parent`; awake and enable run inside the call.
// nullptr (errors logged) when it cannot be built.
GameObject* instantiate(const TemplateRef& t, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
// Clones a live object tree: fields are copied through the descriptions;
// references into the tree point to the clone's own objects, references out
// of it stay as they are. Components of unregistered types are left out (an
// error line each).
GameObject* instantiate(GameObject& original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);

// Field access by name (script driver, tests). References are scene paths
// (World::findByPath); template references are names in SceneLibrary::current().
bool setField(Component& c, std::string_view field, const Json& value, std::string& error);
std::optional<Json> getField(const Component& c, std::string_view field, std::string& error);

// A live object tree in the file format (references as scene paths, rotation as [x, y, z, w]).
Json saveObject(const GameObject& root);

}  // namespace pd
