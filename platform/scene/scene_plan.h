#pragma once
// Inside the scene module. A file is first parsed into a tree of object
// descriptions (structure checked, templates expanded, field values left as
// JSON), then built into live objects (pass 1) and filled (pass 2).

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/scene/json_tree.h"
#include "platform/scene/scene_loader.h"

namespace pd::scene_detail {

using Errors = std::vector<std::string>;

// How the references in a block of field values are written.
enum class RefBase : std::uint8_t {
    Scene,     // paths from a root of the scene (or of the surviving objects)
    Template,  // paths from the root of the template file the block was written in
    Clone,     // tree indices and instance ids, from the cloner
    World,     // paths through every loaded scene (World::findByPath), for field access by name
};

// One field value of a block, made into a Json once when the file is parsed:
// a template's values are read again at every instance.
struct FieldValue {
    std::string_view key;              // into the text of the document it was written in
    const FieldInfo* field = nullptr;  // nullptr: not a field of the type
    Json value;
};

struct FieldBlock {
    const JsonTree* tree = nullptr;  // the document of the file it was written in
    std::shared_ptr<const std::vector<FieldValue>> values;  // the members of its "fields", in file order
    std::shared_ptr<const std::string> where;  // "file: object path", for messages
    RefBase base = RefBase::Scene;
    int up = 0;  // Template: the file's root is this many parents above the component's object
};

struct ComponentPlan {
    const TypeInfo* type = nullptr;
    bool enabled = true;
    std::vector<FieldBlock> blocks;  // the template's first, then overrides in file order
};

struct NodePlan {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vector3 position{};
    Quaternion rotation{};
    Vector3 scale{1, 1, 1};
    std::vector<ComponentPlan> components;
    // A template instance shares the template's plan instead of copying it:
    // the children of `inherited` (a template root, kept alive by whoever
    // holds this plan) come first, then `children`.
    const NodePlan* inherited = nullptr;
    std::vector<NodePlan> children;
    int height = 1;  // levels in this subtree, itself included
};

struct TemplateAccess {
    static void init(ObjectTemplate& t, std::string name, std::weak_ptr<LibraryState> library) {
        t.name_ = std::move(name);
        t.library_ = std::move(library);
    }
    static JsonTree& document(ObjectTemplate& t) {
        if (!t.document_) t.document_ = std::make_unique<JsonTree>();
        return *t.document_;
    }
    static void setRoot(ObjectTemplate& t, std::unique_ptr<NodePlan> root,
                        std::vector<std::shared_ptr<const ObjectTemplate>> uses) {
        t.root_ = std::move(root);
        t.uses_ = std::move(uses);
    }
    static const NodePlan* root(const ObjectTemplate& t) { return t.root_.get(); }
    static const std::vector<std::shared_ptr<const ObjectTemplate>>& uses(const ObjectTemplate& t) { return t.uses_; }
    // Whether a trial build has checked every field value of it.
    static bool checked(const ObjectTemplate& t) { return t.checked_; }
    static void setChecked(ObjectTemplate& t) { t.checked_ = true; }
    static const JsonTree* documentOf(const ObjectTemplate& t) { return t.document_.get(); }
    static std::shared_ptr<LibraryState> library(const ObjectTemplate& t) { return t.library_.lock(); }
};

// One load, instantiation or clone: where errors go and what must stay alive meanwhile.
struct Session {
    Session(LibraryState* lib, Errors& errs) : library(lib), errors(errs) {}
    LibraryState* library;  // nullptr: template references cannot be resolved
    Errors& errors;
    std::unordered_set<std::string> templateLines;  // a broken template is reported once per session
    std::vector<std::shared_ptr<const ObjectTemplate>> keepAlive;

    // Scene references: the scene being built, plus the surviving objects.
    Scene* scene = nullptr;
    std::unordered_map<std::string_view, std::vector<GameObject*>> rootsByName;
    bool rootsIndexed = false;

    // Clone references.
    const std::vector<GameObject*>* cloneObjects = nullptr;
    const std::vector<TemplateRef>* cloneTemplates = nullptr;

    void addTemplateErrors(const Errors& lines);
};

struct TemplateLookup {
    std::shared_ptr<const ObjectTemplate> t;
    std::string expected;  // what was expected, when `t` is empty
};

class LibraryState : public std::enable_shared_from_this<LibraryState> {
public:
    explicit LibraryState(std::filesystem::path root);

    const std::filesystem::path& dataRoot() const { return root_; }
    // "data/scenes/X.json": the data folder's own name, then the path inside it.
    std::string sceneLabel(std::string_view name) const;
    std::string templateLabel(std::string_view name) const;

    // `structural`: the template is expanded into the file being parsed, so
    // meeting one that is still being parsed is a cycle. Failures add the
    // template's own errors to the session.
    TemplateLookup lookup(std::string_view name, bool structural, Session& session);
    // Forgets templates that nothing but this cache holds; they load again when asked for.
    void dropUnused();

    // While a scene file is parsed, the templates it expands skip their trial
    // build: building the scene fills every value they hold anyway. Once the
    // scene has built without an error they count as checked; when it has
    // not, forgetSince takes back what the attempt loaded, so that the file
    // can be loaded again the careful way and give the very same messages.
    void setDeferChecks(bool on) { deferChecks_ = on; }
    bool deferredAny() const { return !deferred_.empty(); }
    void markDeferredChecked();
    std::vector<std::string> cachedNames() const;
    void forgetSince(const std::vector<std::string>& names);

private:
    enum class Status { Parsing, Validating, Ready, Failed, Missing };
    struct Entry {
        Status status = Status::Parsing;
        std::shared_ptr<ObjectTemplate> t;
        Errors errors;
    };
    void loadTemplate(const std::string& name, Entry& entry);

    std::filesystem::path root_;
    std::string rootLabel_;
    std::map<std::string, Entry, std::less<>> cache_;
    std::vector<std::string> parsing_;  // the chain being parsed, for cycle messages
    bool deferChecks_ = false;
    std::vector<std::shared_ptr<ObjectTemplate>> deferred_;  // loaded without a trial build
};

// Reads the text into `doc`; a syntax error adds "label: line L, column C: expected ... (JSON syntax error)".
bool parseJson(std::string_view text, const std::string& label, JsonTree& doc, Errors& errors);

class Parser {
    using Index = JsonTree::Index;

public:
    Parser(Session& session, const JsonTree& doc, std::string label, RefBase base)
        : s_(session), doc_(doc), label_(std::move(label)), base_(base) {}
    void parseScene(std::vector<NodePlan>& roots);
    // False when the object cannot be described at all (it is left out).
    // `parentWhere` is "file" or "file: parent path"; `slot` names the entry ("objects[2]").
    bool parseObject(Index j, NodePlan& out, const std::string& parentPath, const std::string& parentWhere,
                     const std::string& slot, int depth);

private:
    bool parseComponent(Index j, ComponentPlan& out, const std::shared_ptr<const std::string>& where,
                        const std::string& slot, int depth);
    void parseOverride(Index j, NodePlan& out, std::size_t templateComponents, const std::string& templateName,
                       const std::shared_ptr<const std::string>& where, const std::string& slot, int depth);
    const TypeInfo* entryType(Index j, const std::string& where, const std::string& slot, std::string_view what);
    void entryKeys(Index j, ComponentPlan& target, const std::shared_ptr<const std::string>& where, int depth);
    void parseTransform(Index j, NodePlan& out, const std::string& where);
    FieldBlock block(const TypeInfo& type, Index fields, const std::shared_ptr<const std::string>& where,
                     int depth) const;
    void error(const std::string& where, std::string_view key, std::string_view what);

    Session& s_;
    const JsonTree& doc_;
    std::string label_;
    RefBase base_;
};

// Pass 1 and pass 2 over parsed descriptions. Open a World::BuildScope around both.
class Builder {
public:
    explicit Builder(Session& session) : s_(session) {}
    // Leaves out the blocks written in these documents: a template's trial
    // build need not check again what the templates it uses checked.
    void skipDocuments(std::vector<const JsonTree*> documents) { skip_ = std::move(documents); }
    GameObject* build(const NodePlan& plan, Transform* parent);
    // Fills every field of everything built; false (errors added) on any error.
    bool fill();
    // Takes back everything built (nothing has woken yet).
    void destroyAll();
    const std::vector<GameObject*>& objects() const { return objects_; }  // in file order
    const std::vector<GameObject*>& roots() const { return roots_; }

private:
    struct Pending {
        Component* component;
        const ComponentPlan* plan;
    };
    GameObject* buildNode(const NodePlan& plan, Transform* parent);
    void buildChildren(const NodePlan& plan, Transform& parent);

    Session& s_;
    std::vector<const JsonTree*> skip_;  // a few: a linear search beats hashing
    bool skipped(const FieldBlock& b) const { return std::find(skip_.begin(), skip_.end(), b.tree) != skip_.end(); }
    std::vector<Pending> pending_;
    std::vector<GameObject*> objects_;
    std::vector<GameObject*> roots_;
};

// Reads references written the way `base` says; writes them as scene paths.
class Resolver : public RefResolver {
public:
    Resolver(Session& session, RefBase base, GameObject* templateRoot = nullptr)
        : s_(session), base_(base), root_(templateRoot) {}
    GameObject* object(const Json& value, std::string& error) override;
    Json objectToJson(const GameObject* object) override;
    TemplateRef templateRef(const Json& value, std::string& error) override;
    Json templateToJson(const TemplateRef& t) override;

private:
    GameObject* scenePath(std::string_view path);
    Session& s_;
    RefBase base_;
    GameObject* root_;
};

// The state of SceneLibrary::current(); nullptr if there is none.
LibraryState* currentLibrary();

// The registered description of a live component; nullptr for unregistered types.
const TypeInfo* typeOf(const Component& c);

// One object tree in the file format; `w` decides how references are written.
Json saveTree(const GameObject& root, WriteContext& w);

void logAll(const Errors& errors, std::size_t from);

// Builds one object tree from `plan` at a world pose (under `parent` when
// given) and wakes it; nothing stays when a field fails. A clone's references
// name the new objects by their place in the copy.
GameObject* buildPlaced(Session& session, const NodePlan& plan, Transform* parent, Vector3 position,
                        Quaternion rotation, bool clone);

}  // namespace pd::scene_detail
