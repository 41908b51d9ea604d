/*
 * Turns a JSON document into plans for objects and components without creating any of them.
 * parseScene() walks the root list and parseObject() recurses through the children; an object that
 * names a template starts from a copy of that template root's parts and lays its own keys over
 * them. Field values are only collected into blocks here, to be read when the plan is built.
 * Errors go to the shared session and parsing carries on where it can, so one pass may report
 * many, and the caller must look at the session's errors as well as at the results.
 */
#include <algorithm>

#include "platform/scene/scene_plan.h"

namespace pd::scene_detail {
namespace {

// Deeper trees are certainly broken data; the limit keeps recursion bounded.
constexpr int kMaxDepth = 100;

// These lists serve only the error text. The chain of key tests in parseObject() decides what is
// accepted, so a new key has to be added in both places.
constexpr std::string_view kObjectKeys = "name, active, tag, layer, transform, components, children";
constexpr std::string_view kInstanceKeys = "template, name, active, tag, layer, transform, overrides, components, children";

std::string inQuotes(std::string_view s) {
    std::string q = "'";
    q.append(s).push_back('\'');
    return q;
}

}  // namespace

bool parseJson(std::string_view text, const std::string& label, JsonTree& doc, Errors& errors) {
    std::string error;
    if (doc.parse(text, error)) return true;
    errors.push_back(label + ": " + error);
    return false;
}

// Joins place, key and message with colons, leaving the key out when it is empty. With place
// "data/scenes/Menu.json" and key "objects[2]" the line begins "data/scenes/Menu.json: objects[2]:
// ".
void Parser::error(const std::string& where, std::string_view key, std::string_view what) {
    std::string line = where;
    if (!key.empty()) {
        line += ": ";
        line += key;
    }
    line += ": ";
    line += what;
    s_.errors.push_back(std::move(line));
}

// Pairs each value with its field description but reads none of them, and reports no unknown field
// here. The block points at the document, which must therefore outlive every plan made from it.
// The values sit behind a shared pointer, so copying a component plan does not copy them.
FieldBlock Parser::block(const TypeInfo& type, Index fields, const std::shared_ptr<const std::string>& where,
                         int depth) const {
    auto values = std::make_shared<std::vector<FieldValue>>();
    values->reserve(doc_.size(fields));
    for (Index m : doc_.children(fields)) {
        const std::string_view key = doc_.key(m);
        values->push_back({key, type.field(key), doc_.toJson(m)});
    }
    return FieldBlock{&doc_, std::move(values), where, base_, depth};
}

void Parser::parseScene(std::vector<NodePlan>& roots) {
    const Index doc = JsonTree::root();
    if (!doc_.isObject(doc)) {
        error(label_, "", "expected a scene {\"objects\": [...]}");
        return;
    }
    for (Index m : doc_.children(doc))
        if (doc_.key(m) != "objects") error(label_, doc_.key(m), "expected only \"objects\" (unknown key)");
    const Index objects = doc_.find(doc, "objects");
    // A scene without "objects" is an empty scene, not an error.
    if (objects == JsonTree::npos) return;
    if (!doc_.isArray(objects)) {
        error(label_, "objects", "expected an array of objects");
        return;
    }
    roots.reserve(doc_.size(objects));
    std::size_t i = 0;
    for (Index o : doc_.children(objects)) {
        NodePlan n;
        // The index advances for entries that fail as well, so the number in an error is the
        // position in the file. A failed entry is left out and the next ones are still parsed.
        if (parseObject(o, n, "", label_, "objects[" + std::to_string(i++) + "]", 0)) roots.push_back(std::move(n));
    }
}

// False means the object could not be set up at all (not an object, too deep, badly named or with
// an unusable template) and `out` is to be dropped. True does not mean free of errors: a bad value
// further in is reported and the rest of the object is kept.
bool Parser::parseObject(Index j, NodePlan& out, const std::string& parentPath, const std::string& parentWhere,
                         const std::string& slot, int depth) {
    if (!doc_.isObject(j)) {
        error(parentWhere, slot, "expected an object {\"name\": ..., ...}");
        return false;
    }
    // Roots are at depth 0, so depths 0 to 99 pass, which makes 100 levels.
    if (depth >= kMaxDepth) {
        error(parentWhere, slot, "expected at most " + std::to_string(kMaxDepth) + " levels of children");
        return false;
    }
    const Index nameAt = doc_.find(j, "name");
    const Index templateAt = doc_.find(j, "template");
    const bool named = nameAt != JsonTree::npos;
    const bool instance = templateAt != JsonTree::npos;
    // A slash separates the parts of an object path, so a name holding one could not be told from
    // two levels.
    if (named && (!doc_.isString(nameAt) || doc_.string(nameAt).empty() ||
                  doc_.string(nameAt).find('/') != std::string_view::npos)) {
        error(parentWhere, slot, "expected a name that is not empty and has no '/'");
        return false;
    }
    // A NUL would cut the name short wherever it is read as C text (and no path could name it).
    if (named && doc_.string(nameAt).find('\0') != std::string_view::npos) {
        error(parentWhere, slot, "expected a name without a NUL character");
        return false;
    }
    if (!named && !instance) {
        error(parentWhere, slot, "expected an object with a name (missing name)");
        return false;
    }

    std::size_t templateComponents = 0;
    std::string templateName;
    if (instance) {
        // Without a name of its own the instance has no path yet, as the template is still to be
        // found. The place is then the parent and the slot, such as "Canvas: children[1]" instead
        // of "Canvas/Gun".
        const std::string where =
            named ? label_ + ": " + (parentPath.empty() ? "" : parentPath + "/") + std::string(doc_.string(nameAt))
                  : parentWhere + ": " + slot;
        if (!doc_.isString(templateAt)) {
            error(where, "template", "expected a template name");
            return false;
        }
        templateName = doc_.string(templateAt);
        if (!s_.library) {
            error(where, "template", "expected a template library (none is loaded)");
            return false;
        }
        // The lookup is structural, since the tree is expanded here: a template still being parsed
        // is refused as a cycle.
        TemplateLookup found = s_.library->lookup(templateName, true, s_);
        if (!found.t) {
            error(where, "template", "expected " + found.expected);
            return false;
        }
        const NodePlan* root = TemplateAccess::root(*found.t);
        if (!root) {
            error(where, "template", "expected a valid template " + inQuotes(templateName) + " (it has errors)");
            return false;
        }
        // The stored height limits the template's whole tree without walking it. A template of
        // height 3 fits at depth 97, since 97 + 3 is 100, but not at depth 98.
        if (depth + root->height > kMaxDepth) {
            error(where, "template", "expected at most " + std::to_string(kMaxDepth) + " levels of children");
            return false;
        }
        // The root's own parts are copied (overrides and additions change
        // them); everything below it is shared with the template.
        out.name = root->name;
        out.tag = root->tag;
        out.layer = root->layer;
        out.active = root->active;
        out.position = root->position;
        out.rotation = root->rotation;
        out.scale = root->scale;
        out.components = root->components;
        // A plain pointer into the template's own plan, valid only while the template lives; the
        // keepAlive entry below sees to that.
        out.inherited = root;
        out.height = root->height;
        // Counted before the instance adds components of its own, so that overrides can be kept to
        // those of the template.
        templateComponents = out.components.size();
        s_.keepAlive.push_back(std::move(found.t));
    }
    // An instance without a name keeps the name of the template's root.
    if (named) out.name = doc_.string(nameAt);

    const std::string path = parentPath.empty() ? out.name : parentPath + "/" + out.name;
    // Shared because every field block of this object keeps it, to name the place in errors found
    // after parsing.
    auto where = std::make_shared<const std::string>(label_ + ": " + path);
    const std::string& w = *where;

    // Keys are handled in file order, so "components" may come before "overrides" and nothing
    // below may count on the other having run.
    for (Index v : doc_.children(j)) {
        const std::string_view key = doc_.key(v);
        if (key == "name" || key == "template") continue;
        if (key == "active") {
            // A value of the wrong kind is reported and leaves in place what was there, the
            // default or the template's value. The tag and layer cases do the same.
            if (doc_.isBool(v)) {
                out.active = doc_.boolean(v);
            } else {
                error(w, key, "expected a bool");
            }
        } else if (key == "tag") {
            if (doc_.isString(v)) {
                out.tag = doc_.string(v);
            } else {
                error(w, key, "expected a string");
            }
        } else if (key == "layer") {
            if (doc_.integerIn(v, 0, 31)) {
                out.layer = static_cast<int>(doc_.integer(v));
            } else {
                error(w, key, "expected a layer 0..31");
            }
        } else if (key == "transform") {
            parseTransform(v, out, w);
        } else if (key == "components") {
            if (!doc_.isArray(v)) {
                error(w, key, "expected an array of components");
                continue;
            }
            out.components.reserve(out.components.size() + doc_.size(v));
            std::size_t i = 0;
            for (Index c : doc_.children(v)) {
                ComponentPlan plan;
                if (parseComponent(c, plan, where, "components[" + std::to_string(i++) + "]", depth))
                    out.components.push_back(std::move(plan));
            }
        } else if (key == "children") {
            if (!doc_.isArray(v)) {
                error(w, key, "expected an array of objects");
                continue;
            }
            out.children.reserve(out.children.size() + doc_.size(v));
            std::size_t i = 0;
            for (Index c : doc_.children(v)) {
                NodePlan child;
                if (parseObject(c, child, path, w, "children[" + std::to_string(i++) + "]", depth + 1)) {
                    // Children parsed here can only raise the height: an added child of height 4
                    // makes it at least 5, while a template whose own tree is taller keeps its
                    // value.
                    out.height = std::max(out.height, child.height + 1);
                    // Holds only the children written in this file; those of the template are
                    // reached through `inherited`.
                    out.children.push_back(std::move(child));
                }
            }
        } else if (key == "overrides" && instance) {
            if (!doc_.isArray(v)) {
                error(w, key, "expected an array of overrides {\"type\": name, \"fields\": {...}}");
                continue;
            }
            std::size_t i = 0;
            // Overrides change the components already copied into `out`, so the template itself
            // stays as it was for other instances.
            for (Index o : doc_.children(v))
                parseOverride(o, out, templateComponents, templateName, where, "overrides[" + std::to_string(i++) + "]",
                              depth);
        } else {
            error(w, key, "expected one of " + std::string(instance ? kInstanceKeys : kObjectKeys) + " (unknown key)");
        }
    }
    return true;
}

// Keys that are absent leave their part of the pose alone, so an instance can move a template
// without losing its rotation or scale.
void Parser::parseTransform(Index j, NodePlan& out, const std::string& where) {
    if (!doc_.isObject(j)) {
        error(where, "transform", "expected an object {\"position\", \"rotation\", \"scale\"}");
        return;
    }
    ReadContext ctx;
    for (Index v : doc_.children(j)) {
        const std::string_view key = doc_.key(v);
        bool ok = false;
        if (key == "position") {
            ok = Codec<Vector3>::read(out.position, doc_.toJson(v), ctx);
        } else if (key == "rotation") {
            ok = Codec<Quaternion>::read(out.rotation, doc_.toJson(v), ctx);
        } else if (key == "scale") {
            ok = Codec<Vector3>::read(out.scale, doc_.toJson(v), ctx);
        } else {
            // `ok` stays false, so an unknown key is reported by the same line as a value that
            // cannot be read.
            ctx.expected = "one of position, rotation, scale (unknown key)";
        }
        if (!ok) error(where, "transform." + std::string(key), "expected " + ctx.expected);
    }
}

// The type of a component entry or override; nullptr (error added) when it has none or an unknown one.
const TypeInfo* Parser::entryType(Index j, const std::string& where, const std::string& slot, std::string_view what) {
    if (!doc_.isObject(j)) {
        error(where, slot, "expected " + std::string(what) + " {\"type\": name, \"enabled\": bool, \"fields\": {...}}");
        return nullptr;
    }
    const Index typeAt = doc_.find(j, "type");
    if (typeAt == JsonTree::npos || !doc_.isString(typeAt)) {
        error(where, slot, "expected " + std::string(what) + " {\"type\": name, ...} (missing type)");
        return nullptr;
    }
    const std::string_view typeName = doc_.string(typeAt);
    const TypeInfo* type = TypeRegistry::byName(typeName);
    // A registered type that has no create function cannot be made into a component, so it is
    // treated as unknown.
    if (!type || !type->create) {
        error(where, slot, "expected a known component type (unknown component " + inQuotes(typeName) + ")");
        return nullptr;
    }
    return type;
}

// "enabled" and "fields" of a component entry or override, laid onto `target`.
void Parser::entryKeys(Index j, ComponentPlan& target, const std::shared_ptr<const std::string>& where, int depth) {
    const std::string prefix = target.type->name + ": ";
    for (Index v : doc_.children(j)) {
        const std::string_view key = doc_.key(v);
        if (key == "type") continue;
        if (key == "enabled") {
            if (doc_.isBool(v)) {
                // Without an "enabled" key the target keeps its state, which for an override is
                // the one from the template.
                target.enabled = doc_.boolean(v);
            } else {
                error(*where, prefix + std::string(key), "expected a bool");
            }
        } else if (key == "fields") {
            if (!doc_.isObject(v)) {
                error(*where, prefix + std::string(key), "expected an object of fields");
            } else if (!doc_.empty(v)) {
                // Appended after the blocks the component already has, so the template's values
                // come first and those of an override last. An empty object adds no block.
                target.blocks.push_back(block(*target.type, v, where, depth));
            }
        } else {
            error(*where, prefix + std::string(key), "expected one of type, enabled, fields (unknown key)");
        }
    }
}

bool Parser::parseComponent(Index j, ComponentPlan& out, const std::shared_ptr<const std::string>& where,
                            const std::string& slot, int depth) {
    // The type has to be set before entryKeys(), which reads its name and fields through `out`.
    out.type = entryType(j, *where, slot, "a component");
    if (!out.type) return false;
    entryKeys(j, out, where, depth);
    return true;
}

void Parser::parseOverride(Index j, NodePlan& out, std::size_t templateComponents, const std::string& templateName,
                           const std::shared_ptr<const std::string>& where, const std::string& slot, int depth) {
    const TypeInfo* type = entryType(j, *where, slot, "an override");
    if (!type) return;
    // The search stops at the template's own components. With two from the template and one added
    // by the instance, only the first two are looked at, whichever key came first in the file.
    auto end = out.components.begin() + static_cast<std::ptrdiff_t>(std::min(templateComponents, out.components.size()));
    // The first component of exactly this type is taken; a second one of the same type cannot be
    // reached by an override.
    auto target = std::find_if(out.components.begin(), end, [&](const ComponentPlan& c) { return c.type == type; });
    if (target == end) {
        error(*where, slot,
              "expected a component of the template root (template " + inQuotes(templateName) + " has no " + type->name +
                  ")");
        return;
    }
    // entryKeys() changes the component in place and adds nothing to the component list, so the
    // iterator stays valid.
    entryKeys(j, *target, where, depth);
}

}  // namespace pd::scene_detail
