/*
 * Turns a textual path into an object, and perhaps a component, by following reference fields
 * through the type information. resolvePath looks up the part before the first dot in the current
 * world, then applies each later step to the target the step before it left. The result is copied
 * out only at the end, so a failed call sets the error and leaves the caller's target as it was.
 */
#include "app/object_path.h"

#include "platform/core/game_object.h"
#include "platform/core/number_text.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace pd::app {
namespace {

Component* firstOfType(std::string_view type) {
    Component* found = nullptr;
    World::current().forEachComponent([&](Component& c) {
        if (c.typeName() == type) found = &c;
        // False once a match is held, so that a later component of the same type does not replace
        // the first.
        return found == nullptr;
    });
    return found;
}

// The field named `name` on `at`: on the given component, or the first component of the object that has it.
const FieldInfo* findField(PathTarget& at, std::string_view name, Component*& owner) {
    auto fieldOf = [&](Component* c) -> const FieldInfo* {
        c->typeName();  // resolves the registered type lazily
        // A component without type information counts as having no fields, so the search moves on
        // to the next one.
        const TypeInfo* t = c->typeInfo();
        return t ? t->field(name) : nullptr;
    };
    // A path that stands on a component looks only there; the object's other components are not
    // tried.
    if (at.component) {
        owner = at.component;
        return fieldOf(at.component);
    }
    for (const auto& c : at.object->components()) {
        if (const FieldInfo* f = fieldOf(c.get())) {
            owner = c.get();
            return f;
        }
    }
    return nullptr;
}

}  // namespace

bool resolvePath(std::string_view path, PathTarget& out, std::string& error) {
    std::size_t dot = path.find('.');
    std::string_view head = path.substr(0, dot);
    // The rest keeps its leading dot: "@T.a[2].b" gives the head "@T" and the steps ".a[2].b", and
    // each round of the loop strips one dot.
    std::string_view steps = dot == std::string_view::npos ? std::string_view() : path.substr(dot);
    PathTarget at;
    if (!head.empty() && head[0] == '@') {
        Component* c = firstOfType(head.substr(1));
        if (!c) {
            error = "no active component of type '" + std::string(head.substr(1)) + "' in the loaded scenes";
            return false;
        }
        at = {&c->gameObject(), c};
    } else {
        GameObject* g = World::current().findByPath(head);
        if (!g) {
            error = "no object at '" + std::string(head) + "'";
            return false;
        }
        at = {g, nullptr};
    }
    while (!steps.empty()) {
        steps.remove_prefix(1);  // the '.'
        std::size_t end = steps.find('.');
        std::string_view step = steps.substr(0, end);
        steps = end == std::string_view::npos ? std::string_view() : steps.substr(end);
        int index = 0;
        std::string_view name = step;
        if (auto br = step.find('['); br != std::string_view::npos) {
            // For "totalLevels[2]" the bracket is at 11 of 14 characters, so one character from
            // position 12 is parsed. The test for ']' comes first because on "a[" the length would
            // wrap below zero.
            if (step.back() != ']' || !parseInt(step.substr(br + 1, step.size() - br - 2), index)) {
                error = "bad index in '" + std::string(step) + "'";
                return false;
            }
            name = step.substr(0, br);
        }
        Component* owner = nullptr;
        const FieldInfo* f = findField(at, name, owner);
        if (!f) {
            error = "'" + at.object->path() + "' has no field '" + std::string(name) + "'";
            return false;
        }
        if (!f->target) {
            error = "field '" + std::string(name) + "' of " + std::string(owner->typeName()) + " is not a reference";
            return false;
        }
        void* self = owner->typeInfo()->ownerOf(*owner);
        GameObject* next = f->target(self, index);
        if (!next) {
            error = "'" + std::string(step) + "' of " + std::string(owner->typeName()) + " on '" + at.object->path() +
                    "' refers to nothing";
            return false;
        }
        // A reference to a plain object leaves the component null, so the next step searches all
        // of that object's components.
        Component* nextComponent = f->targetComponent ? f->targetComponent(self, index) : nullptr;
        at = {next, nextComponent};
    }
    out = at;
    return true;
}

}  // namespace pd::app
