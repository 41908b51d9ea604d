/*
 * Turns node plans into live game objects in two passes and resolves the references in their
 * fields. The first pass creates the objects and components and queues those with values to read;
 * the second reads the values, so a reference can reach an object created later than its holder.
 * During the second pass a Resolver looks references up according to the base of their field
 * block. Field errors collect in the session instead of stopping at the first, and buildPlaced
 * undoes its build if one occurs.
 */
#include <algorithm>

#include "platform/core/log.h"
#include "platform/scene/scene_plan.h"

namespace pd::scene_detail {

// A template line joins the errors the first time the session meets it, so a template used ten
// times reports its faults once.
void Session::addTemplateErrors(const Errors& lines) {
    for (const auto& l : lines)
        if (templateLines.insert(l).second) errors.push_back(l);
}

// Passing the error count noted earlier as from logs just the lines added since.
void logAll(const Errors& errors, std::size_t from) {
    for (std::size_t i = from; i < errors.size(); ++i) Log::error(errors[i]);
}

const TypeInfo* typeOf(const Component& c) {
    c.typeName();  // binds the registered description on first use
    return c.typeInfo();
}

// ---------------------------------------------------------------- pass 1

GameObject* Builder::build(const NodePlan& plan, Transform* parent) {
    GameObject* g = buildNode(plan, parent);
    roots_.push_back(g);
    return g;
}

// Depth first, with an object recorded before its children: A with children B and D, where B holds
// C, is recorded as A, B, C, D.
GameObject* Builder::buildNode(const NodePlan& plan, Transform* parent) {
    GameObject* g = GameObject::create(plan.name, parent);
    objects_.push_back(g);
    if (!plan.active) g->setActive(false);
    if (plan.tag != g->tag()) g->setTag(plan.tag);
    if (plan.layer != 0) g->setLayer(plan.layer);
    Transform& t = g->transform();
    t.setLocalPosition(plan.position);
    t.setLocalRotation(plan.rotation);
    t.setLocalScale(plan.scale);
    for (const ComponentPlan& c : plan.components) {
        Component* added = g->addComponent(c.type->create(), c.type->phases, c.type->cppName);
        if (!c.enabled) added->setEnabled(false);
        if (c.blocks.empty()) continue;
        // A component whose blocks would be skipped in pass 2 is not queued.
        if (std::all_of(c.blocks.begin(), c.blocks.end(), [&](const FieldBlock& b) { return skipped(b); })) continue;
        // Keeps a pointer into the plan, so the plan must stay alive and unmoved until fill has
        // run.
        pending_.push_back({added, &c});
    }
    buildChildren(plan, t);
    return g;
}

void Builder::buildChildren(const NodePlan& plan, Transform& parent) {
    // Inherited children come first, through the whole chain, and then the plan's own. Just the
    // children are taken from the inherited plan here.
    if (plan.inherited) buildChildren(*plan.inherited, parent);
    for (const NodePlan& child : plan.children) buildNode(child, &parent);
}

// ---------------------------------------------------------------- pass 2

bool Builder::fill() {
    // The session may already hold errors from earlier work; success means that this call added
    // none.
    const std::size_t before = s_.errors.size();
    ReadContext ctx;
    for (const Pending& p : pending_) {
        const TypeInfo& type = *p.plan->type;
        void* owner = type.ownerOf(*p.component);
        for (const FieldBlock& b : p.plan->blocks) {
            if (skipped(b)) continue;
            GameObject* root = nullptr;
            if (b.base == RefBase::Template) {
                Transform* t = &p.component->transform();
                // Climbs from the component's object to the template root its paths start from:
                // with up = 2, a component on Root/Arm/Hand gets Root. The climb stops early at an
                // object without a parent.
                for (int i = 0; i < b.up && t->parent(); ++i) t = t->parent();
                root = &t->gameObject();
            }
            // Base and root differ between blocks, so each block gets its own resolver; ctx points
            // at this local and is set again for the next block.
            Resolver resolver(s_, b.base, root);
            ctx.resolver = &resolver;
            // Field by field rather than readFields, so one bad field does not hide the next.
            for (const FieldValue& v : *b.values) {
                const FieldInfo* f = v.field;
                ctx.field = v.key;
                // Cleared so that the text of an earlier failed field cannot appear in this one's
                // error.
                ctx.expected.clear();
                if (!f) {
                    ctx.expected = "a known field (unknown field)";
                } else if (f->read(owner, v.value, ctx)) {
                    continue;
                }
                s_.errors.push_back(*b.where + ": " + type.name + ": " + ctx.field + ": expected " + ctx.expected);
            }
        }
    }
    return s_.errors.size() == before;
}

void Builder::destroyAll() {
    World& w = World::current();
    // Roots go in reverse order of creation. The lists are cleared afterwards because their
    // pointers are no longer valid.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) w.destroyImmediate(*it);
    roots_.clear();
    objects_.clear();
    pending_.clear();
}

// ---------------------------------------------------------------- references

GameObject* Resolver::scenePath(std::string_view path) {
    if (!s_.rootsIndexed) {
        // Built on first use, after pass 1: every root of the file is in place.
        s_.rootsIndexed = true;
        auto add = [&](const Scene& scene) {
            for (GameObject* r : scene.roots()) s_.rootsByName[r->name()].push_back(r);
        };
        if (s_.scene) add(*s_.scene);
        if (World* w = World::currentOrNull()) {
            Scene* survivors = w->loadedScenes().front();
            // Skipped when it is the same scene, which would list its roots twice. The session's
            // scene is added first, so its roots win over others of the same name.
            if (survivors != s_.scene) add(*survivors);
        }
    }
    auto slash = path.find('/');
    auto it = s_.rootsByName.find(path.substr(0, slash));
    if (it == s_.rootsByName.end()) return nullptr;
    // Roots may share a name. If two are called Enemy and the second alone has a child Gun,
    // "Enemy/Gun" finds that child, while plain "Enemy" gives the first root.
    for (GameObject* r : it->second) {
        if (slash == std::string_view::npos) return r;
        if (Transform* t = r->transform().find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

GameObject* Resolver::object(const Json& value, std::string& error) {
    if (base_ == RefBase::Clone) {
        const auto& objects = *s_.cloneObjects;
        // In a clone, a number is an index into the objects of this build, and an object with an
        // id refers to an existing object by identity.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() < objects.size())
            return objects[value.get<std::size_t>()];
        auto id = value.is_object() ? value.find("id") : value.end();
        if (value.is_object() && id != value.end() && id->is_number_unsigned()) {
            auto n = id->get<std::uint64_t>();
            // The id packs two 32-bit halves, low half first: 4294967301 splits into 5 and 1. The
            // cast also refuses an id that belongs to something other than a GameObject.
            if (auto* g = dynamic_cast<GameObject*>(Object::find({static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(n >> 32)})))
                return g;
        }
        error = "an object that still exists";
        return nullptr;
    }
    if (!value.is_string()) {
        error = "an object path or null";
        return nullptr;
    }
    const std::string& path = value.get_ref<const std::string&>();
    GameObject* g = nullptr;
    if (base_ == RefBase::Template) {
        // A single dot means the template root itself; other paths are searched below it.
        if (path == ".") return root_;
        if (Transform* t = root_->transform().find(path)) g = &t->gameObject();
        if (!g) error = "an object at path '" + path + "' in the template (dangling reference)";
        return g;
    }
    g = base_ == RefBase::World ? World::current().findByPath(path) : scenePath(path);
    if (!g) error = "an object at path '" + path + "' (dangling reference)";
    return g;
}

Json Resolver::objectToJson(const GameObject* object) { return object ? Json(object->path()) : Json(); }

TemplateRef Resolver::templateRef(const Json& value, std::string& error) {
    if (base_ == RefBase::Clone) {
        const auto& stash = *s_.cloneTemplates;
        // Clone values carry an index into the session's stashed templates, so no library is
        // needed for them.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() < stash.size()) return stash[value.get<std::size_t>()];
        error = "a template of the original";
        return {};
    }
    if (!value.is_string()) {
        error = "a template name or null";
        return {};
    }
    if (!s_.library) {
        error = "a template library (none is loaded)";
        return {};
    }
    TemplateLookup found = s_.library->lookup(value.get_ref<const std::string&>(), false, s_);
    if (!found.t) {
        error = found.expected;
        return {};
    }
    return TemplateRef(std::move(found.t));
}

Json Resolver::templateToJson(const TemplateRef& t) { return t ? Json(t.get()->name()) : Json(); }

GameObject* buildPlaced(Session& session, const NodePlan& plan, Transform* parent, Vector3 position,
                        Quaternion rotation, bool clone) {
    World::BuildScope scope(World::current());
    Builder builder(session);
    // Must be set before fill, which resolves numeric clone references through this list.
    if (clone) session.cloneObjects = &builder.objects();
    GameObject* root = builder.build(plan, parent);
    // Replaces the position and rotation that the plan gave the root, before field values are
    // read.
    root->transform().setPositionAndRotation(position, rotation);
    if (!builder.fill()) {
        builder.destroyAll();
        return nullptr;
    }
    // Reached just when every field was read, so a failed build is not handed to the scope.
    scope.addRoot(root);
    return root;
}

}  // namespace pd::scene_detail
