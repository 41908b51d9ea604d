/*
 * Turns live objects into the JSON of the file format, copies object trees, and reads or writes
 * one component field by name. Saving and cloning share saveTree; only the resolver in the
 * WriteContext differs, giving paths for a save and numbers for a clone. A clone is written,
 * dumped to text, parsed into a plan and built from that. The field functions skip the tree and
 * call the field's own read or write on the component.
 */
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/scene/scene_plan.h"

namespace pd {

using scene_detail::Errors;
using scene_detail::RefBase;
using scene_detail::Session;

namespace scene_detail {

// Writes the object itself, then recurses into its children in order, so a parent stands before
// its descendants. CloneWriter numbers objects in that same order, and its indices only name the
// right objects while the two walks agree.
Json saveTree(const GameObject& g, WriteContext& w) {
    Json o = Json::object();
    o["name"] = g.name();
    o["active"] = g.activeSelf();
    o["tag"] = g.tag();
    o["layer"] = g.layer();
    const Transform& t = g.transform();
    Json transform = Json::object();
    transform["position"] = Codec<Vector3>::write(t.localPosition(), w);
    transform["rotation"] = Codec<Quaternion>::write(t.localRotation(), w);
    transform["scale"] = Codec<Vector3>::write(t.localScale(), w);
    o["transform"] = std::move(transform);
    Json components = Json::array();
    for (const auto& c : g.components()) {
        const TypeInfo* type = typeOf(*c);
        // An entry is read back by finding its type and creating a component, so one that cannot
        // be is logged and left out. The rest of the object is still written.
        if (!type || !type->create) {
            Log::error(g.path() + ": " + std::string(c->typeName()) +
                       ": left out of the copy (not a registered component type)");
            continue;
        }
        Json entry = Json::object();
        entry["type"] = type->name;
        entry["enabled"] = c->enabled();
        entry["fields"] = writeFields(*type, type->ownerOf(*c), w);
        components.push_back(std::move(entry));
    }
    o["components"] = std::move(components);
    Json children = Json::array();
    for (const Transform* child : t.children()) children.push_back(saveTree(child->gameObject(), w));
    o["children"] = std::move(children);
    return o;
}

namespace {

// Writes references into the tree as indices in file order, references out of
// it as instance ids, and templates as indices into a list kept beside.
class CloneWriter : public RefResolver {
public:
    // The whole tree is numbered before anything is written, because a parent's field may refer to
    // a child that comes later in the output.
    CloneWriter(const GameObject& root, std::vector<TemplateRef>& templates) : templates_(templates) { index(root); }
    GameObject* object(const Json&, std::string& error) override {
        error = "no reading here";
        return nullptr;
    }
    Json objectToJson(const GameObject* object) override {
        if (!object) return Json();
        // A root with children A and C, where A has a child B, is numbered root 0, A 1, B 2, C 3.
        // A reference to C becomes 3; one to an object outside the tree with instance id 57
        // becomes {"id": 57}, so the clone keeps pointing at that same object.
        if (auto it = indices_.find(object); it != indices_.end()) return it->second;
        Json id = Json::object();
        id["id"] = object->instanceId();
        return id;
    }
    TemplateRef templateRef(const Json&, std::string& error) override {
        error = "no reading here";
        return {};
    }
    Json templateToJson(const TemplateRef& t) override {
        if (!t) return Json();
        // The number written is the place of the entry just added: the first is 0. A template met
        // twice gets two entries, which does no harm as both name the same template.
        templates_.push_back(t);
        return templates_.size() - 1;
    }

private:
    void index(const GameObject& g) {
        indices_.emplace(&g, indices_.size());
        for (const Transform* c : g.transform().children()) index(c->gameObject());
    }
    std::unordered_map<const GameObject*, std::size_t> indices_;
    std::vector<TemplateRef>& templates_;
};

}  // namespace
}  // namespace scene_detail

Json saveObject(const GameObject& root) {
    Errors errors;
    Session session(nullptr, errors);
    scene_detail::Resolver paths(session, RefBase::World);
    WriteContext w{&paths};
    return scene_detail::saveTree(root, w);
}

GameObject* instantiate(GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
    std::vector<TemplateRef> templates;
    scene_detail::CloneWriter writer(original, templates);
    WriteContext w{&writer};
    // Must outlive the plan, whose field keys are views into this document's text.
    scene_detail::JsonTree copy;
    Errors errors;
    const std::string label = "clone of '" + original.path() + "'";
    scene_detail::parseJson(scene_detail::saveTree(original, w).dump(), label, copy, errors);

    Session session(nullptr, errors);
    session.cloneTemplates = &templates;
    scene_detail::NodePlan plan;
    GameObject* root = nullptr;
    // Later steps run only if the earlier ones succeeded. The second look at the errors is needed
    // because parseObject returns false only for an object it cannot describe at all, so a true
    // result may still come with errors.
    if (errors.empty() &&
        scene_detail::Parser(session, copy, label, RefBase::Clone)
            .parseObject(scene_detail::JsonTree::root(), plan, "", label, "", 0) &&
        errors.empty()) {
        root = scene_detail::buildPlaced(session, plan, parent, position, rotation, true);
    }
    scene_detail::logAll(errors, 0);
    return root;
}

// ---------------------------------------------------------------- fields by name

namespace {

struct FieldTarget {
    const TypeInfo* type = nullptr;
    const FieldInfo* field = nullptr;
    void* owner = nullptr;
};

// On failure the error says what was expected, and `owner` stays null, so callers must not touch
// the target then.
bool findField(const Component& c, std::string_view name, FieldTarget& out, std::string& error) {
    out.type = scene_detail::typeOf(c);
    if (!out.type) {
        error = "expected a described component ('" + std::string(c.typeName()) + "' is not registered)";
        return false;
    }
    out.field = out.type->field(name);
    if (!out.field) {
        error = "expected a known field of " + out.type->name + " (unknown field '" + std::string(name) + "')";
        return false;
    }
    // The description's cast only adjusts the pointer; reading through it stays const.
    out.owner = out.type->ownerOf(const_cast<Component&>(c));
    return true;
}

}  // namespace

bool setField(Component& c, std::string_view field, const Json& value, std::string& error) {
    FieldTarget t;
    if (!findField(c, field, t, error)) return false;
    Errors templateErrors;
    // The current library is passed so that a value naming a template can be resolved. A broken
    // template's own errors go to the log, while the caller's error speaks of this field alone.
    Session session(scene_detail::currentLibrary(), templateErrors);
    scene_detail::Resolver resolver(session, RefBase::World);
    ReadContext ctx;
    ctx.resolver = &resolver;
    ctx.field = std::string(field);
    bool ok = t.field->read(t.owner, value, ctx);
    scene_detail::logAll(templateErrors, 0);
    if (ok) return true;
    // The read may have changed ctx.field to name a part inside the value. Then that name goes in
    // front; otherwise the text begins with "expected", as the caller knows the field it asked
    // for.
    error = (ctx.field == field ? std::string() : ctx.field + ": ") + "expected " + ctx.expected;
    return false;
}

// An empty optional means the component type or the field is unknown. A JSON null inside the
// optional is a value that was read.
std::optional<Json> getField(const Component& c, std::string_view field, std::string& error) {
    FieldTarget t;
    if (!findField(c, field, t, error)) return std::nullopt;
    Errors unused;
    Session session(nullptr, unused);
    scene_detail::Resolver resolver(session, RefBase::World);
    WriteContext w{&resolver};
    return t.field->write(t.owner, w);
}

}  // namespace pd
