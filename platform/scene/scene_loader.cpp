/*
 * Reads scene and template text, turns it into plans through the parser, and has a Builder create
 * the objects and then fill their fields inside a World::BuildScope; if that fails, the objects
 * are destroyed again. Templates load on first lookup and stay cached, and since parsing one may
 * look up others, loading is recursive and the entry's status tells how far it has come. A scene
 * load puts off the trial builds of the templates it expands: a successful build marks them
 * checked, and a failed one is repeated with the trial builds on to get precise errors. Errors
 * gather in the Session of each load and are logged at its end.
 */
#include "platform/scene/scene_loader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/world.h"
#include "platform/scene/scene_plan.h"

namespace pd {

using scene_detail::Builder;
using scene_detail::Errors;
using scene_detail::LibraryState;
using scene_detail::Parser;
using scene_detail::RefBase;
using scene_detail::Session;

ObjectTemplate::ObjectTemplate() = default;
ObjectTemplate::~ObjectTemplate() = default;

Vector3 ObjectTemplate::rootPosition() const { return root_ ? root_->position : Vector3::zero(); }

Quaternion ObjectTemplate::rootRotation() const { return root_ ? root_->rotation : Quaternion::identity(); }

namespace scene_detail {
namespace {

// On failure `why` says what stands in the way ("cannot read it").
bool readFile(const std::filesystem::path& file, std::string& text, std::string* why = nullptr) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    // A directory opens as a stream that reads as empty: it must not pass for an empty file.
    std::error_code ec;
    const auto type = std::filesystem::status(file, ec).type();
    if (type == std::filesystem::file_type::directory) return fail("it is a directory");
    // A status error is not reported here; the open below then decides whether the file can be
    // read.
    if (!ec && type != std::filesystem::file_type::regular) return fail("it is not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot read it");
    std::ostringstream s;
    // An empty file sets failbit on `s`, not on `in`, so it still counts as read and gives an
    // empty text.
    s << in.rdbuf();
    text = std::move(s).str();
    if (in.bad()) return fail("cannot read it");
    return true;
}

// Template names are file names under templates/ (sub-folders allowed), never a way out of it.
bool validTemplateName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    // Starting from a slash puts the first character under the same rule as one after a slash.
    // "a//b" fails at its second slash, because `previous` is then already '/'.
    char previous = '/';
    for (char c : name) {
        // No dot is accepted, so "../x" is refused at its first character and the name can be
        // joined to the templates folder.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  c == '/';
        if (!ok || (c == '/' && previous == '/')) return false;
        previous = c;
    }
    return true;
}

// The documents of every checked template that `t` expands, however deep:
// a checked template's trial build covered everything below it.
void checkedDocuments(const ObjectTemplate& t, std::vector<const JsonTree*>& out) {
    for (const auto& u : TemplateAccess::uses(t)) {
        if (!u) continue;
        if (TemplateAccess::checked(*u)) {
            const JsonTree* doc = TemplateAccess::documentOf(*u);
            // A document already listed had its own uses walked when it was added, so the descent
            // is skipped too.
            if (std::find(out.begin(), out.end(), doc) != out.end()) continue;
            out.push_back(doc);
        }
        checkedDocuments(*u, out);
    }
}

}  // namespace

void LibraryState::dropUnused() {
    // Only finished entries whose template nothing else holds; one being
    // parsed or checked is in use by definition.
    for (auto it = cache_.begin(); it != cache_.end();) {
        const bool finished = it->second.status != Status::Parsing && it->second.status != Status::Validating;
        // The cache's own pointer counts as one. Missing and Failed entries hold no template and
        // count zero, so they are dropped as well and the next lookup reads the file again. A
        // template held by another one stays until its user is gone, so a chain may need more than
        // one call.
        if (finished && it->second.t.use_count() <= 1) {
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

// Called after a scene built without errors, which stands in for the separate trial builds of the
// templates it expanded.
void LibraryState::markDeferredChecked() {
    for (const auto& t : deferred_) TemplateAccess::setChecked(*t);
    deferred_.clear();
}

// The names come out in the cache's own order, which must be sorted because forgetSince() searches
// the list by halves.
std::vector<std::string> LibraryState::cachedNames() const {
    std::vector<std::string> names;
    names.reserve(cache_.size());
    for (const auto& [name, entry] : cache_) names.push_back(name);
    return names;
}

// Drops every entry whose name is not in `names`, so those files are loaded anew. The deferred
// list goes too, or templates no longer cached would later be marked as checked.
void LibraryState::forgetSince(const std::vector<std::string>& names) {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (std::binary_search(names.begin(), names.end(), it->first)) {
            ++it;
        } else {
            it = cache_.erase(it);
        }
    }
    deferred_.clear();
}

LibraryState::LibraryState(std::filesystem::path root) : root_(std::move(root)) {
    std::filesystem::path p = root_;
    // A trailing slash leaves a path without a file name: "game/data/" becomes "game/data" here,
    // and the label is then "data".
    if (!p.empty() && !p.has_filename()) p = p.parent_path();
    rootLabel_ = p.filename().string();
    if (rootLabel_.empty() || rootLabel_ == ".") rootLabel_ = "data";
}

std::string LibraryState::sceneLabel(std::string_view name) const {
    return rootLabel_ + "/scenes/" + std::string(name) + ".json";
}

std::string LibraryState::templateLabel(std::string_view name) const {
    return rootLabel_ + "/templates/" + std::string(name) + ".json";
}

// Finds a template, loading it on first use. `structural` is true when the caller expands the
// template into its own tree and false when it wants only a pointer to it. With a null template,
// the second part of the result completes a message that begins with "expected".
TemplateLookup LibraryState::lookup(std::string_view name, bool structural, Session& session) {
    std::string quotedName = "'";
    quotedName.append(name).push_back('\'');
    if (!validTemplateName(name)) return {nullptr, "a template name of letters, digits, '_', '-' and '/'"};
    auto it = cache_.find(name);
    if (it == cache_.end()) {
        // The entry goes in before loading, so a nested lookup of the same name meets its status
        // instead of loading it again. The load keeps a reference to the entry while nested loads
        // insert others, so the cache must be a container whose elements stay in place.
        it = cache_.emplace(std::string(name), Entry{}).first;
        loadTemplate(it->first, it->second);
    }
    Entry& e = it->second;
    switch (e.status) {
        case Status::Parsing:
            if (structural) {
                std::string chain;
                // If A is being parsed, expands B, and B expands A, then parsing_ holds A and B
                // and the message reads "A -> B -> A".
                auto from = std::find(parsing_.begin(), parsing_.end(), name);
                for (auto p = from; p != parsing_.end(); ++p) chain += *p + " -> ";
                return {nullptr, "a template that does not contain itself (template cycle " + chain + std::string(name) + ")"};
            }
            // A plain reference needs no finished tree, so templates may refer to each other in a
            // circle as long as none contains itself.
            return {e.t, {}};
        case Status::Validating:
        case Status::Ready: return {e.t, {}};
        case Status::Missing: return {nullptr, "a known template (unknown template " + quotedName + ")"};
        // The template's stored errors go to the session, and the caller still gets the short
        // message below for the place that named it.
        case Status::Failed: session.addTemplateErrors(e.errors); break;
    }
    return {nullptr, "a valid template " + quotedName + " (it has errors)"};
}

void LibraryState::loadTemplate(const std::string& name, Entry& entry) {
    const std::string label = templateLabel(name);
    std::string text;
    if (!readFile(root_ / "templates" / (name + ".json"), text)) {
        entry.status = Status::Missing;
        return;
    }
    auto t = std::make_shared<ObjectTemplate>();
    // The template gets only a weak pointer to the library, since the cache already owns the
    // template and two strong pointers would keep both alive forever.
    TemplateAccess::init(*t, name, weak_from_this());
    entry.t = t;
    entry.status = Status::Parsing;

    Errors errors;
    // A session of its own keeps this template's errors apart from those of the file that asked
    // for it, so they can be stored with the entry.
    Session session(this, errors);
    bool parsed = false;
    JsonTree& doc = TemplateAccess::document(*t);
    if (parseJson(text, label, doc, errors)) {
        parsing_.push_back(name);
        auto root = std::make_unique<NodePlan>();
        Parser parser(session, doc, label, RefBase::Template);
        parsed = parser.parseObject(JsonTree::root(), *root, "", label, "", 0);
        parsing_.pop_back();
        // The template takes over the pointers to the templates it expanded, because its plan
        // points into their trees.
        TemplateAccess::setRoot(*t, std::move(root), std::move(session.keepAlive));
    }

    // A trial build checks every field value (references included) now, not
    // when the template is first placed in the middle of a game.
    if (parsed && deferChecks_ && errors.empty()) {
        deferred_.push_back(t);
        entry.status = Status::Ready;
        return;
    }
    // Without a world no trial build is possible; the template then becomes Ready but is not
    // marked checked.
    if (parsed && World::currentOrNull()) {
        entry.status = Status::Validating;
        World::BuildScope scope(World::current());
        Builder builder(session);
        std::vector<const JsonTree*> checked;
        checkedDocuments(*t, checked);
        // Templates that passed a trial build of their own need not have their field values
        // checked again.
        builder.skipDocuments(std::move(checked));
        builder.build(*TemplateAccess::root(*t), nullptr);
        builder.fill();
        builder.destroyAll();
    }
    if (errors.empty()) {
        if (parsed && World::currentOrNull()) TemplateAccess::setChecked(*t);
        entry.status = Status::Ready;
    } else {
        entry.status = Status::Failed;
        entry.t.reset();
        entry.errors = std::move(errors);
    }
}

namespace {

// Builds `roots` into the active scene in one build scope; on any error takes it all back.
bool buildScene(Session& session, const std::vector<scene_detail::NodePlan>& roots) {
    World& world = World::current();
    World::BuildScope scope(world);
    Builder builder(session);
    for (const auto& r : roots) scope.addRoot(builder.build(r, nullptr));
    // Parse errors are already in the session, so a scene with bad entries is still built and
    // filled to gather the field errors too, and then taken back.
    bool ok = builder.fill() && session.errors.empty();
    if (!ok) builder.destroyAll();
    return ok;
}

// Kept in order of construction, so the last element is the current library.
std::vector<SceneLibrary*>& liveLibraries() {
    static std::vector<SceneLibrary*> live;
    return live;
}

}  // namespace

LibraryState* currentLibrary() {
    SceneLibrary* lib = SceneLibrary::current();
    return lib ? lib->state_.get() : nullptr;
}

}  // namespace scene_detail

// ---------------------------------------------------------------- SceneLibrary

SceneLibrary::SceneLibrary(std::filesystem::path dataRoot)
    : state_(std::make_shared<LibraryState>(std::move(dataRoot))) {
    scene_detail::liveLibraries().push_back(this);
    // The callback holds the state weakly, so being registered does not keep the cache alive.
    unloader_ = Resources::addUnloader([state = std::weak_ptr<LibraryState>(state_)] {
        if (auto s = state.lock()) s->dropUnused();
    });
}

SceneLibrary::~SceneLibrary() {
    Resources::removeUnloader(unloader_);
    auto& live = scene_detail::liveLibraries();
    // Libraries may be destroyed in any order; the newest one left becomes current.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

SceneLibrary* SceneLibrary::current() {
    auto& live = scene_detail::liveLibraries();
    return live.empty() ? nullptr : live.back();
}

const std::filesystem::path& SceneLibrary::dataRoot() const { return state_->dataRoot(); }

bool SceneLibrary::load(Scene& scene) {
    Errors errors;
    const std::string label = state_->sceneLabel(scene.name());
    std::string text, why;
    if (!scene_detail::readFile(state_->dataRoot() / "scenes" / (scene.name() + ".json"), text, &why)) {
        errors.push_back(label + ": expected a scene file (" + why + ")");
        scene_detail::logAll(errors, 0);
        return false;
    }
    return loadText(scene, text, label, errors);
}

bool SceneLibrary::loadFile(Scene& scene, const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::string text, why;
    if (!scene_detail::readFile(file, text, &why)) {
        errors.push_back(file.generic_string() + ": expected a scene file (" + why + ")");
        // Only the line just added is logged, not those the caller already had.
        scene_detail::logAll(errors, errors.size() - 1);
        return false;
    }
    return loadText(scene, text, file.generic_string(), errors);
}

bool SceneLibrary::loadText(Scene& scene, std::string_view json, std::string_view fileLabel,
                            std::vector<std::string>& errors) {
    const std::size_t from = errors.size();
    const std::string label(fileLabel);
    // Kept apart from the caller's list so that the second attempt can clear it without losing
    // earlier lines.
    Errors mine;
    Session session(state_.get(), mine);
    session.scene = &scene;
    bool ok = false;
    if (!World::currentOrNull()) {
        mine.push_back(label + ": expected a world to build into (none exists)");
    } else if (&World::current().activeScene() != &scene) {
        mine.push_back(label + ": expected the active scene to build into (scene '" + scene.name() + "' is not active)");
    } else {
        scene_detail::JsonTree doc;
        if (scene_detail::parseJson(json, label, doc, mine)) {
            LibraryState& lib = *state_;
            // Taken before parsing, so a second attempt forgets only what this load put into the
            // cache.
            const std::vector<std::string> cachedBefore = lib.cachedNames();
            std::vector<scene_detail::NodePlan> roots;
            lib.setDeferChecks(true);
            Parser(session, doc, label, RefBase::Scene).parseScene(roots);
            // Switched off before the build: a template first loaded while fields are being filled
            // is not expanded in the scene, so it needs its own trial build.
            lib.setDeferChecks(false);
            ok = scene_detail::buildScene(session, roots);
            if (ok) {
                lib.markDeferredChecked();
            } else if (lib.deferredAny()) {
                // Something is wrong: load it again with every template checked
                // on its own, which says what is wrong where it is written.
                roots.clear();
                lib.forgetSince(cachedBefore);
                mine.clear();
                Session careful(state_.get(), mine);
                careful.scene = &scene;
                Parser(careful, doc, label, RefBase::Scene).parseScene(roots);
                ok = scene_detail::buildScene(careful, roots);
            }
        }
    }
    errors.insert(errors.end(), mine.begin(), mine.end());
    scene_detail::logAll(errors, from);
    return ok;
}

TemplateRef SceneLibrary::getTemplate(std::string_view name, std::vector<std::string>& errors) {
    const std::size_t from = errors.size();
    Session session(state_.get(), errors);
    scene_detail::TemplateLookup found = state_->lookup(name, false, session);
    if (!found.t) {
        errors.push_back(state_->templateLabel(name) + ": expected " + found.expected);
        scene_detail::logAll(errors, from);
        return {};
    }
    return TemplateRef(std::move(found.t));
}

// ---------------------------------------------------------------- instantiate

GameObject* instantiate(const TemplateRef& t, Vector3 position, Quaternion rotation, Transform* parent) {
    if (!t || !scene_detail::TemplateAccess::root(*t.get())) {
        Log::error("instantiate: expected a template (the reference is empty)");
        return nullptr;
    }
    // Held for the whole call, since the session is given just a raw pointer.
    std::shared_ptr<LibraryState> library = scene_detail::TemplateAccess::library(*t.get());
    Errors errors;
    Session session(library.get(), errors);
    GameObject* root = scene_detail::buildPlaced(session, *scene_detail::TemplateAccess::root(*t.get()), parent,
                                                 position, rotation, false);
    scene_detail::logAll(errors, 0);
    return root;
}

}  // namespace pd
