/*
 * Advances one world frame by frame and owns the bookkeeping behind its components, scenes and
 * timed routines. frame() moves the clocks, then runs hooks, starts, fixed steps, updates,
 * routines and late updates in a set order, and leaves destruction, scene changes and list
 * clean-up for the end, when no pass is walking the lists. Components sit in per-phase lists and
 * per-type buckets, where a removed one leaves a null hole so that stored indices hold until the
 * clean-up. Work that outlives a call is kept as object ids, or as routine slots with a generation
 * and a token, and is checked again before use.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/time.h"

namespace pd {
namespace {
World* g_current = nullptr;

// These index lists_, idle_, holes_ and a component's listIndex_. kPhaseBits below is in the same
// order, so the two must change together.
constexpr int kUpdate = 0, kLate = 1, kFixed = 2;
constexpr std::size_t kPrefetchAhead = 16;
constexpr std::uint8_t kPhaseBits[3] = {detail::PhaseUpdate, detail::PhaseLateUpdate, detail::PhaseFixedUpdate};

// A wait is over once its elapsed time reaches the wait, give or take float
// rounding of the requested seconds (a 1.7 s wait at 60 frames a second ends
// on frame 102, not 103).
double waitThreshold(double now, double seconds) {
    // The slack is a millionth of a second for waits up to one second and grows in proportion
    // above that, as float rounding does: a wait of 3600 s may end 0.0036 s early.
    return now + seconds - 1e-6 * std::max(1.0, seconds);
}
}  // namespace

// Worlds nest like a stack: the newest is current and remembers the one before it, so they have to
// be destroyed in reverse order of creation.
World::World() : previous_(g_current) {
    g_current = this;
    // The keeper scene must stay at index 0: dontDestroyOnLoad moves trees into scenes_[0], and
    // applyPendingSceneLoad unloads down to that one and no further.
    scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad", -1));
    slots_.resize(1);  // slot 0 is never used, so a zero handle is always invalid
    gameWaits_.reserve(1024);
    realWaits_.reserve(256);
    due_.reserve(1024);
}

World::~World() {
    tearingDown_ = true;
    // Objects go with their callbacks, so components can let go of what they hold.
    for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it) unloadScene(**it);
    // unloadScene only queues the roots, so the callbacks and the freeing happen here, while the
    // scenes still exist.
    processDestroys();
    // Ends routines that outlived their owner, such as one that was running when its component
    // went and was only asked to stop.
    for (std::uint32_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].active) finishSlot(i);
    // Scenes go before g_current is put back, so code run by their destruction still finds this
    // world through current().
    scenes_.clear();
    g_current = previous_;
}

World& World::current() {
    if (!g_current) {
        Log::error("World: no world exists; the engine was used before start-up");
        std::abort();
    }
    return *g_current;
}

World* World::currentOrNull() { return g_current; }

// ---------------------------------------------------------------- frame

void World::frame(double realDeltaTime) {
    // Written as a negated test so that NaN, which fails any comparison, becomes 0 along with
    // negative values.
    if (!(realDeltaTime >= 0)) realDeltaTime = 0;
    ++frameCount_;
    // Only the game side and unscaledTime_ are clamped. With a maximum of 0.1 and a stall of 0.5
    // s, realtime_ moves by 0.5 and unscaledTime_ by 0.1, while time_ moves by 0.1 times the
    // scale.
    double clamped = std::min(realDeltaTime, Time::maximumDeltaTime);
    unscaledDeltaTime_ = static_cast<float>(realDeltaTime);
    realtime_ += realDeltaTime;
    unscaledTime_ += clamped;
    deltaTime_ = static_cast<float>(clamped * timeScale_);
    time_ += clamped * timeScale_;
    // The first frame takes its own delta, as blending with an empty history would pull the value
    // towards zero. Later frames keep four fifths of the old value.
    smoothDeltaTime_ = frameCount_ == 1 ? deltaTime_ : smoothDeltaTime_ * 0.8f + deltaTime_ * 0.2f;

    runHooks(FrameHook::Input);
    // Starts run before the fixed steps and updates, so a component enabled since the last frame
    // is set up before its first step.
    runStarts();

    accumulator_ += clamped * timeScale_;
    const double step = fixedDeltaTime_;
    // The most fixed steps one frame may run, at least one. The small addition keeps a quotient
    // such as 4.9999999 from being floored to 4 when the maximum is five steps. Time the cap
    // leaves unused stays in accumulator_ for later frames.
    const int cap = std::max(1, static_cast<int>(std::floor(Time::maximumDeltaTime / step + 1e-6)));
    // A step counts as due when the accumulator is within a millionth of it, so rounding doesn't
    // push it to the next frame. Subtracting a full step can then leave a tiny negative rest,
    // which is set to 0 after the loop.
    for (int n = 0; n < cap && accumulator_ >= step * (1 - 1e-6); ++n) {
        inFixedStep_ = true;
        fixedTime_ += step;
        dispatch(kFixed, &Component::fixedUpdate);
        runHooks(FrameHook::PhysicsStep);
        inFixedStep_ = false;
        accumulator_ -= step;
    }
    if (accumulator_ < 0) accumulator_ = 0;

    dispatch(kUpdate, &Component::update);
    // Routines resume between the two passes, so they see this frame's updates and lateUpdate sees
    // what they changed.
    resumeRoutines();
    dispatch(kLate, &Component::lateUpdate);
    runHooks(FrameHook::LateFrame);
    runHooks(FrameHook::Render);

    // End of frame.
    for (std::size_t i = 0; i < delayed_.size();) {
        if (time_ >= delayed_[i].due) {
            destroyQueue_.push_back(delayed_[i].id);
            delayed_.erase(delayed_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    processDestroys();
    // A requested scene change waits until here, where no dispatch is running and the frame's own
    // destroys are done.
    if (sceneLoadPending()) applyPendingSceneLoad();
    // Closes the holes left by unregisterComponent, keeping the order. [A, null, B] becomes [A, B]
    // and B's listIndex_ goes from 2 to 1. The idle flags move along, since they are matched to
    // components by position alone.
    for (int l = 0; l < 3; ++l) {
        if (holes_[l] == 0) continue;
        auto& list = lists_[l];
        auto& idle = idle_[l];
        std::size_t out = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            Component* c = list[i];
            if (!c) continue;
            c->listIndex_[l] = static_cast<std::int32_t>(out);
            idle[out] = idle[i];
            list[out++] = c;
        }
        list.resize(out);
        idle.resize(out);
        holes_[l] = 0;
    }
    // The same closing of holes for the type buckets, where typeSlot_ is the index to correct.
    for (const auto& b : buckets_) {
        if (b->holes == 0) continue;
        std::size_t out = 0;
        for (Component* c : b->members) {
            if (!c) continue;
            c->typeSlot_ = static_cast<std::int32_t>(out);
            b->members[out++] = c;
        }
        b->members.resize(out);
        b->holes = 0;
    }
    runHooks(FrameHook::EndOfFrame);
}

// Runs one phase over its list. Access is by index because a step may register components and make
// the vector reallocate. Removal only writes null, so places already passed or still to come don't
// shift.
void World::dispatch(int list, void (Component::*step)()) {
    auto& l = lists_[list];
    const auto& idle = idle_[list];
    // Components added during the pass join it: the index loop sees them.
    for (std::size_t i = 0; i < l.size(); ++i) {
        // Components sit apart on the heap, between their objects, so the
        // pass waits on memory: fetch one a few places ahead, both the flags
        // read here and the first fields of its own type.
        if (i + kPrefetchAhead < l.size() && !idle[i + kPrefetchAhead]) {
            if (const Component* ahead = l[i + kPrefetchAhead]) {
                __builtin_prefetch(ahead);
                // A prefetch is only a hint and doesn't fault, so this address may lie past the
                // end of a component that has no fields of its own.
                __builtin_prefetch(reinterpret_cast<const char*>(ahead) + sizeof(Component));
            }
        }
        // The flag is tested before the component is looked at, so an idle one is skipped without
        // loading its memory.
        if (idle[i]) continue;
        Component* c = l[i];
        if (!c || !c->live_) continue;
        if (!c->started_) {
            // Covers a component enabled after this frame's runStarts: its start comes right
            // before its first step.
            ensureStarted(*c);
            // Its start may have destroyed it at once: check the list before touching it.
            if (l[i] != c || !c->live_) continue;
        }
        (c->*step)();
    }
}

// Affects the update pass alone; fixed and late steps go on. An idle component still gets its
// start from runStarts. One that isn't in the update list has index -1 and nothing happens.
void World::setIdle(Component& c, bool idle) {
    const std::int32_t at = c.listIndex_[kUpdate];
    if (at >= 0) idle_[kUpdate][static_cast<std::size_t>(at)] = idle ? 1 : 0;
}

int World::addHook(FrameHook when, std::function<void()> fn) {
    hooks_.push_back({nextHookId_, when, std::move(fn)});
    return nextHookId_++;
}

// A hook may add or remove hooks, itself included, while it runs: removed
// ones are only marked during a pass and erased after it, and each hook is
// called from a local so a growing table cannot move it mid-call.
void World::removeHook(int id) {
    // Id 0 marks a removed hook, which runHooks skips. The entry itself is erased only when no
    // pass is running, so that the indices in use stay good.
    for (Hook& h : hooks_)
        if (h.id == id) h.id = 0;
    if (hookPasses_ == 0) std::erase_if(hooks_, [](const Hook& h) { return h.id == 0; });
}

void World::runHooks(FrameHook when) {
    // This counts nested passes, since a hook may lead to another runHooks call. Only the
    // outermost one erases the marked entries.
    ++hookPasses_;
    for (std::size_t i = 0; i < hooks_.size(); ++i) {
        if (hooks_[i].when != when || hooks_[i].id == 0) continue;
        std::function<void()> fn = std::move(hooks_[i].fn);
        fn();
        // Index i still names the same hook, because entries are only appended during a pass. The
        // function is put back even if the hook removed itself, and goes when the entry is erased.
        hooks_[i].fn = std::move(fn);
    }
    if (--hookPasses_ == 0) std::erase_if(hooks_, [](const Hook& h) { return h.id == 0; });
}

void World::applicationQuit() {
    // Every object of every scene, inactive ones too, in scene order; walked
    // here rather than through forEachComponent's std::function, since
    // quitting passes every component of the loaded scenes and few answer.
    auto quitTree = [](auto& self, GameObject& g) -> void {
        for (std::size_t i = 0; i < g.components_.size(); ++i) {
            Component& c = *g.components_[i];
            // A component that was never woken, or has already had its onDestroy, is passed over.
            if (c.awake_) c.onApplicationQuit();
        }
        const auto& children = g.transform_.children_;
        for (std::size_t i = 0; i < children.size(); ++i) self(self, children[i]->gameObject());
    };
    for (const auto& s : scenes_) {
        const auto roots = s->roots();
        for (std::size_t i = 0; i < roots.size(); ++i) quitTree(quitTree, *roots[i]);
    }
}

// ---------------------------------------------------------------- activation

void World::registerComponent(Component& c) {
    for (int l = 0; l < 3; ++l) {
        if (c.phases_ & kPhaseBits[l]) {
            c.listIndex_[l] = static_cast<std::int32_t>(lists_[l].size());
            lists_[l].push_back(&c);
            idle_[l].push_back(0);
        }
    }
    // Components of one type often arrive in a row, so the last bucket is tried before the map.
    // Buckets are held by pointer, which keeps this shortcut and the pointers in TypeQuery valid
    // as buckets_ grows.
    TypeBucket* bucket = lastBucket_;
    if (!bucket || bucket->cppName != c.cppName_) {
        auto [it, added] = bucketByName_.try_emplace(c.cppName_, static_cast<std::uint32_t>(buckets_.size()));
        if (added) buckets_.push_back(std::make_unique<TypeBucket>(TypeBucket{c.cppName_, it->second, {}}));
        bucket = buckets_[it->second].get();
        lastBucket_ = bucket;
    }
    c.typeBucket_ = bucket->index;
    c.typeSlot_ = static_cast<std::int32_t>(bucket->members.size());
    bucket->members.push_back(&c);
}

// Places are set to null instead of being erased, because a dispatch may be walking the list and
// other components hold indices into it. The counts of holes tell frame() which lists need closing
// up.
void World::unregisterComponent(Component& c) {
    for (int l = 0; l < 3; ++l) {
        if (c.listIndex_[l] >= 0) {
            lists_[l][static_cast<std::size_t>(c.listIndex_[l])] = nullptr;
            c.listIndex_[l] = -1;
            ++holes_[l];
        }
    }
    if (c.typeSlot_ >= 0) {
        TypeBucket& b = *buckets_[c.typeBucket_];
        b.members[static_cast<std::size_t>(c.typeSlot_)] = nullptr;
        ++b.holes;
        c.typeSlot_ = -1;
    }
    if (c.firstRoutine_ >= 0) stopRoutinesOf(c, AllRoutines);
    // Routines still on the call stack end at their next suspension; by then
    // the owner is gone, so they must not reach back into it.
    for (std::int32_t i = c.firstRoutine_; i >= 0;) {
        RoutineSlot& s = slots_[static_cast<std::size_t>(i)];
        i = s.next;
        s.owner = nullptr;
        s.prev = s.next = -1;
    }
    c.firstRoutine_ = -1;
}

// Brings a component to life as far as its state allows: awake() once ever, even if it is
// disabled, then onEnable() if it is enabled on an active object. A repeated call does nothing,
// which lets propagateActive walk over components that are already awake.
void World::wake(Component& c) {
    GameObject& g = *c.object_;
    if (!c.awake_) {
        c.awake_ = true;
        c.awake();
    }
    // Tested after awake(), since that call may have disabled the component, switched off its
    // object or asked for its destruction.
    if (c.enabled_ && g.activeInHierarchy_ && !c.enableCalled_ && !c.destroyQueued_) {
        // The flags are set before onEnable(), so a call back into wake() can't enable twice, and
        // a disable from within onEnable() finds something to undo.
        c.enableCalled_ = true;
        c.live_ = true;
        queueStart(c);
        c.onEnable();
    }
}

void World::disableComponent(Component& c) {
    // onDisable() answers an earlier onEnable() and nothing else. Clearing the flag first also
    // makes a nested call return here.
    if (!c.enableCalled_) return;
    c.enableCalled_ = false;
    c.live_ = false;
    c.onDisable();
}

// The caller stores enabled_ beforehand, because wake() reads it. During a build or under an
// inactive object there is nothing to do yet: propagateActive will look at the flag later.
void World::setComponentEnabled(Component& c, bool enabled) {
    if (buildDepth_ > 0 || !c.object_->activeInHierarchy_) return;
    if (enabled) {
        wake(c);
    } else {
        disableComponent(c);
    }
}

void World::propagateActive(GameObject& g, bool parentActive) {
    bool now = parentActive && g.activeSelf_;
    bool was = g.activeInHierarchy_;
    // Below an object inactive in the hierarchy everything is inactive too:
    // a subtree that stays inactive has nothing to change (scenes hold whole
    // levels switched off, and loading and unloading walk them).
    if (!now && !was) return;
    g.activeInHierarchy_ = now;
    // While a BuildScope is open only the flags change. The callbacks follow when the outermost
    // scope closes and walks its roots again.
    if (buildDepth_ == 0) {
        if (now) {
            for (std::size_t i = 0; i < g.components_.size(); ++i) {
                // A component's awake() or onEnable() may switch this object off. The nested call
                // has then disabled what was awake, so the rest must not be woken.
                if (!g.activeInHierarchy_) break;
                wake(*g.components_[i]);
            }
        } else if (was) {
            for (std::size_t i = 0; i < g.components_.size(); ++i) {
                Component& c = *g.components_[i];
                disableComponent(c);
                // Switching an object off ends its coroutines but leaves its invokes running.
                stopRoutinesOf(c, Coroutines);
            }
        }
    }
    auto& children = g.transform_.children_;
    // The flag is read again for each child instead of using `now`, because a callback above may
    // have changed it.
    for (std::size_t i = 0; i < children.size(); ++i) propagateActive(children[i]->gameObject(), g.activeInHierarchy_);
}

void World::queueStart(Component& c) {
    if (c.started_ || c.startQueued_) return;
    c.startQueued_ = true;
    // Stored by id, as the component may be destroyed before the queue is worked off.
    startQueue_.push_back(c.id());
}

void World::ensureStarted(Component& c) {
    if (c.started_) return;
    // Set before the call, so a start() that leads back here doesn't run twice.
    c.started_ = true;
    c.start();
}

void World::runStarts() {
    // Components enabled by another's start join this pass.
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        auto* c = static_cast<Component*>(Object::find(startQueue_[i]));
        if (!c) continue;
        // Cleared even if the component is disabled now, so that enabling it later can queue its
        // start again.
        c->startQueued_ = false;
        if (c->live_) ensureStarted(*c);
    }
    startQueue_.clear();
}

// Closing the outermost scope wakes what was built, once the trees are complete. A root may be
// gone by then through a callback of an earlier one, hence the null check. A root without a parent
// counts as standing under an active one.
World::BuildScope::~BuildScope() {
    --world_.buildDepth_;
    if (world_.buildDepth_ > 0) return;
    for (auto& r : roots_) {
        GameObject* g = r.get();
        if (!g) continue;
        Transform* p = g->transform().parent();
        world_.propagateActive(*g, p ? p->gameObject().activeInHierarchy() : true);
    }
}

// ---------------------------------------------------------------- scenes

bool World::loadScene(std::string_view name) {
    for (std::size_t i = 0; i < buildList_.size(); ++i) {
        if (buildList_[i] == name) {
            pendingScene_ = buildList_[i];
            pendingIndex_ = static_cast<int>(i);
            return true;
        }
    }
    Log::error("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build list");
    return false;
}

bool World::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        Log::error("Scene with build index " + std::to_string(buildIndex) +
                   " couldn't be loaded because it is not in the build list");
        return false;
    }
    return loadScene(buildList_[static_cast<std::size_t>(buildIndex)]);
}

bool World::applyPendingSceneLoad() {
    if (pendingScene_.empty()) return true;
    // The request is taken out and cleared before anything runs, so a loadScene() made by a
    // destroy callback or by the loader stands as a new request for a later frame.
    std::string name = std::move(pendingScene_);
    int index = pendingIndex_;
    pendingScene_.clear();
    pendingIndex_ = -1;

    // Unloads from the newest scene back and leaves scenes_[0]. A scene's objects are destroyed
    // before the scene itself is removed.
    while (scenes_.size() > 1) {
        unloadScene(*scenes_.back());
        processDestroys();
        scenes_.pop_back();
    }
    scenes_.push_back(std::make_unique<Scene>(name, index));
    activeScene_ = scenes_.back().get();
    bool ok = true;
    {
        // With the scope open, nothing wakes until the loader has finished, so awake() sees the
        // whole scene. The closing brace wakes the roots, including those made by a loader that
        // then failed.
        BuildScope scope(*this);
        if (sceneLoader_) ok = sceneLoader_(*activeScene_);
        for (GameObject* root : activeScene_->roots()) scope.addRoot(root);
    }
    lastLoadFailed_ = !ok;
    return ok;
}

Scene& World::activeScene() { return sceneForNewObject(); }

// Creates an "Untitled" scene on first need. activeScene() goes through here too, so merely asking
// for it can add a scene.
Scene& World::sceneForNewObject() {
    if (!activeScene_) {
        scenes_.push_back(std::make_unique<Scene>("Untitled", -1));
        activeScene_ = scenes_.back().get();
    }
    return *activeScene_;
}

std::vector<Scene*> World::loadedScenes() const {
    std::vector<Scene*> out;
    for (const auto& s : scenes_) out.push_back(s.get());
    return out;
}

// Hands the ownership of each object in the tree from its scene to the other. The scenes' root
// lists are left to the caller, as dontDestroyOnLoad shows.
void World::moveTreeToScene(GameObject& g, Scene& to) {
    if (g.scene_ && g.scene_ != &to) to.adopt(g.scene_->release(g));
    for (Transform* c : g.transform_.children_) moveTreeToScene(c->gameObject(), to);
}

void World::dontDestroyOnLoad(GameObject& object) {
    // The whole tree moves, from its topmost parent down, even when `object` is deep inside it.
    Transform& root = object.transform().root();
    GameObject& r = root.gameObject();
    Scene& keep = *scenes_[0];
    if (r.scene_ == &keep) return;
    if (r.scene_) r.scene_->removeRoot(r);
    moveTreeToScene(r, keep);
    keep.addRoot(r);
}

// Only queues the roots. The objects still exist on return, so callers run processDestroys()
// before they drop the scene.
void World::unloadScene(Scene& scene) {
    const auto roots = scene.roots();
    for (GameObject* r : std::vector<GameObject*>(roots.begin(), roots.end())) destroy(r);
}

// ---------------------------------------------------------------- destruction

void World::destroy(Object* target) {
    if (!target) return;
    if (auto* g = dynamic_cast<GameObject*>(target)) {
        if (g->destroyQueued_) return;
        g->destroyQueued_ = true;
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        if (c->destroyQueued_) return;
        c->destroyQueued_ = true;
    }
    destroyQueue_.push_back(target->id());
}

void World::destroy(Object* target, float delaySeconds) {
    if (!target) return;
    // Zero, negative and NaN delays all take the undelayed path.
    if (!(delaySeconds > 0)) {
        destroy(target);
        return;
    }
    // Measured on game time, so the delay stands still while the time scale is 0.
    delayed_.push_back({waitThreshold(time_, delaySeconds), target->id()});
}

// Frees the target before returning, so no reference to it may be used afterwards. Null fails both
// casts and does nothing.
void World::destroyImmediate(Object* target) {
    if (auto* g = dynamic_cast<GameObject*>(target)) {
        destroyObjectNow(*g);
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        destroyComponentNow(*c);
    }
}

void World::processDestroys() {
    while (!destroyQueue_.empty()) {
        std::vector<ObjectId> batch;
        // Callbacks may queue more destroys. Swapping the queue out keeps the inner loop's batch
        // fixed, and the outer loop goes on until no new ones appear.
        batch.swap(destroyQueue_);
        for (ObjectId id : batch) {
            Object* o = Object::find(id);
            // Gone already, for instance with a parent earlier in the batch.
            if (!o) continue;
            if (auto* g = dynamic_cast<GameObject*>(o)) {
                destroyObjectNow(*g);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                destroyComponentNow(*c);
            }
        }
    }
}

// Runs onDestroy() over the whole tree, parents first, before any object is freed, so a callback
// can still reach the rest of the tree. Components that were never woken get none, and clearing
// awake_ first keeps it to one call.
void World::callDestroyCallbacks(GameObject& g) {
    for (std::size_t i = 0; i < g.components_.size(); ++i) {
        Component& c = *g.components_[i];
        stopRoutinesOf(c, AllRoutines);
        if (c.awake_) {
            c.awake_ = false;
            c.onDestroy();
        }
    }
    for (std::size_t i = 0; i < g.transform_.children_.size(); ++i)
        callDestroyCallbacks(g.transform_.children_[i]->gameObject());
}

// Frees from the leaves up, last child first. Each child is unlinked from both sides before its
// own turn.
void World::freeTree(GameObject& g) {
    while (!g.transform_.children_.empty()) {
        Transform* c = g.transform_.children_.back();
        g.transform_.children_.pop_back();
        c->parent_ = nullptr;
        freeTree(c->gameObject());
    }
    // release() hands over the ownership and reset() ends it, so `g` is gone after this line.
    if (Scene* s = g.scene_) s->release(g).reset();
}

// Disabling comes first, then onDestroy(), then unlinking, then freeing: callbacks see an intact
// tree, and no parent or scene keeps a pointer to freed memory.
void World::destroyObjectNow(GameObject& g) {
    g.destroyQueued_ = true;
    if (g.activeInHierarchy_) {
        bool self = g.activeSelf_;
        // While this is off, a propagateActive() started by an onDisable() can't switch the object
        // back on. The old value is restored for onDestroy() to read.
        g.activeSelf_ = false;
        propagateActive(g, false);
        g.activeSelf_ = self;
    }
    callDestroyCallbacks(g);
    if (g.transform_.parent_) {
        g.transform_.detachFromParent();
    } else if (g.scene_) {
        g.scene_->removeRoot(g);
    }
    freeTree(g);
}

void World::destroyComponentNow(Component& c) {
    GameObject& g = *c.object_;
    disableComponent(c);
    stopRoutinesOf(c, AllRoutines);
    if (c.awake_) {
        c.awake_ = false;
        c.onDestroy();
    }
    // Searched for after the callbacks, since they may have changed the vector. Erasing the owning
    // pointer frees the component, so `c` is dead from then on.
    auto it = std::find_if(g.components_.begin(), g.components_.end(),
                           [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    if (it != g.components_.end()) g.components_.erase(it);
}

// ---------------------------------------------------------------- lookups

namespace {
// Goes depth first, an object before its children. A false result means `visit` asked to stop, and
// is passed up to end the walk in all scenes. An inactive object ends its branch, as nothing below
// it can be active.
bool visitTree(GameObject& g, const std::function<bool(Component&)>& visit, bool includeInactive) {
    if (!includeInactive && !g.activeInHierarchy()) return true;
    for (const auto& c : g.components())
        if (!visit(*c)) return false;
    for (Transform* child : g.transform().children())
        if (!visitTree(child->gameObject(), visit, includeInactive)) return false;
    return true;
}
}  // namespace

void World::forEachComponent(const std::function<bool(Component&)>& visit, bool includeInactive) const {
    for (const auto& s : scenes_)
        for (GameObject* r : s->roots())
            if (!visitTree(*r, visit, includeInactive)) return;
}

// A bucket holds one concrete type, so the first component still present decides for all of it,
// and the answer is never asked again. An empty bucket is put off until a later call.
void World::judge(TypeQuery& q, std::size_t bucket) {
    const TypeBucket& b = *buckets_[bucket];
    for (const Component* c : b.members) {
        if (!c) continue;
        if (q.matches(*c)) q.buckets.push_back(&b);
        return;
    }
    q.undecided.push_back(bucket);
}

// The returned vector belongs to the query and is refilled by the next call for the same type, so
// it must not be held across one. It is grouped by bucket, not in scene order, and isn't filtered
// by enabled or active state.
const std::vector<Component*>& World::ofType(const std::type_info& type, bool (*matches)(const Component&)) {
    TypeQuery* q = nullptr;
    for (const auto& each : queries_) {
        if (*each->type == type) {
            q = each.get();
            break;
        }
    }
    if (!q) q = queries_.emplace_back(std::make_unique<TypeQuery>(TypeQuery{&type, matches, {}})).get();
    // A type is judged on one of its components; one with none left waits.
    for (std::size_t i = q->undecided.size(); i-- > 0;) {
        const std::size_t bucket = q->undecided[i];
        q->undecided.erase(q->undecided.begin() + static_cast<std::ptrdiff_t>(i));
        judge(*q, bucket);
    }
    // Types are judged once as they appear, so a repeated query looks only at buckets added since
    // the last one.
    for (; q->bucketsSeen < buckets_.size(); ++q->bucketsSeen) judge(*q, q->bucketsSeen);
    q->result.clear();
    for (const TypeBucket* b : q->buckets)
        for (Component* c : b->members)
            if (c) q->result.push_back(c);
    return q->result;
}

namespace {
int depthOf(const Transform* t) {
    int d = 0;
    for (; t->parent(); t = t->parent()) ++d;
    return d;
}
template <class Range>
std::size_t indexIn(const Range& range, const void* item) {
    std::size_t i = 0;
    for (const auto* x : range) {
        if (x == item) return i;
        ++i;
    }
    return i;
}
}  // namespace

// Strict order, false for an object against itself, so it can serve for sorting. The deeper side
// first climbs to the other's depth, then both climb until they are siblings. With depths 3 and 1,
// `a` climbs twice, and if it lands on `b`, `b` is its ancestor and comes first.
bool World::precedesInSceneOrder(const GameObject& a, const GameObject& b) const {
    const Transform* ta = &a.transform();
    const Transform* tb = &b.transform();
    int da = depthOf(ta), db = depthOf(tb);
    // An object comes before everything below it.
    for (; da > db; --da) {
        ta = ta->parent();
        if (ta == tb) return false;
    }
    for (; db > da; --db) {
        tb = tb->parent();
        if (tb == ta) return true;
    }
    if (ta == tb) return false;
    // Stops at a shared parent, or with both parents null when the two are roots, possibly of
    // different scenes.
    while (ta->parent() != tb->parent()) {
        ta = ta->parent();
        tb = tb->parent();
    }
    if (const Transform* p = ta->parent()) return indexIn(p->children(), ta) < indexIn(p->children(), tb);
    const Scene* sa = ta->gameObject().scene();
    const Scene* sb = tb->gameObject().scene();
    if (sa != sb) {
        for (const auto& s : scenes_) {
            if (s.get() == sa) return true;
            if (s.get() == sb) return false;
        }
        return false;
    }
    return indexIn(sa->roots(), &ta->gameObject()) < indexIn(sa->roots(), &tb->gameObject());
}

bool World::precedesInSceneOrder(const Component& a, const Component& b) const {
    if (&a.gameObject() != &b.gameObject()) return precedesInSceneOrder(a.gameObject(), b.gameObject());
    for (const auto& c : a.gameObject().components()) {
        if (c.get() == &a) return &a != &b;
        if (c.get() == &b) return false;
    }
    return false;
}

GameObject* World::findByPath(std::string_view path) const {
    if (path.empty()) return nullptr;
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (const auto& s : scenes_) {
        for (GameObject* r : s->roots()) {
            if (r->name() != rootName) continue;
            if (slash == std::string_view::npos) return r;
            // A root whose name fits but lacks the rest of the path doesn't end the search, since
            // a later root may share the name. For "Level/Door" this looks for "Door" under each
            // root called "Level".
            if (Transform* t = r->transform().find(path.substr(slash + 1))) return &t->gameObject();
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- timed routines

RoutineHandle World::startRoutine(Component& owner, Routine routine, bool isInvoke) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    std::uint32_t index;
    // A reused slot keeps its generation and token, which is what makes old handles and old wait
    // entries fail their checks.
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    RoutineSlot& s = slots_[index];
    s.handle = h;
    s.owner = &owner;
    s.active = true;
    s.isInvoke = isInvoke;
    s.running = false;
    s.stopRequested = false;
    s.wait = WaitKind::None;
    s.waiter = -1;
    s.prev = -1;
    s.next = owner.firstRoutine_;
    if (owner.firstRoutine_ >= 0) slots_[static_cast<std::size_t>(owner.firstRoutine_)].prev = static_cast<std::int32_t>(index);
    owner.firstRoutine_ = static_cast<std::int32_t>(index);
    h.promise().slot = index;
    // Made before the resume. If the body ends right away, finishSlot raises the generation and
    // the caller gets a handle that is already dead, as it should be. `s` may dangle after the
    // resume.
    RoutineHandle handle{index, s.generation};
    resumeSlot(index);
    return handle;
}

bool World::routineAlive(RoutineHandle handle) const {
    return handle.slot > 0 && handle.slot < slots_.size() && slots_[handle.slot].active &&
           slots_[handle.slot].generation == handle.generation;
}

void World::stopRoutine(RoutineHandle handle) {
    if (!routineAlive(handle)) return;
    RoutineSlot& s = slots_[handle.slot];
    if (s.running) {
        // It is on the call stack: end it as soon as it suspends.
        s.stopRequested = true;
        return;
    }
    finishSlot(handle.slot);
}

void World::stopRoutinesOf(Component& owner, int which) {
    std::int32_t i = owner.firstRoutine_;
    while (i >= 0) {
        RoutineSlot& s = slots_[static_cast<std::size_t>(i)];
        // Read beforehand, because finishSlot clears the links.
        std::int32_t next = s.next;
        bool match = s.isInvoke ? (which & Invokes) : (which & Coroutines);
        if (match) {
            if (s.running) {
                s.stopRequested = true;
            } else {
                finishSlot(static_cast<std::uint32_t>(i));
            }
        }
        i = next;
    }
}

// Raising the token makes a queue entry left from the last wait stale. When the body suspends
// again, the functions in routine_detail have noted its new wait; otherwise it ended or was asked
// to stop, and the slot is freed.
void World::resumeSlot(std::uint32_t index) {
    slots_[index].wait = WaitKind::None;
    ++slots_[index].token;
    slots_[index].running = true;
    // Copied out, since the body may start routines and make slots_ reallocate while it runs.
    Routine::Handle h = slots_[index].handle;
    h.resume();
    RoutineSlot& s = slots_[index];  // the table may have grown meanwhile
    s.running = false;
    if (s.stopRequested || h.done()) finishSlot(index);
}

// The slot is fully released before the coroutine is destroyed, because destructors of the body's
// locals may start or stop routines and even reuse this slot. What is needed afterwards is
// therefore copied to locals first.
void World::finishSlot(std::uint32_t index) {
    RoutineSlot& s = slots_[index];
    if (!s.active) return;
    s.active = false;
    s.wait = WaitKind::None;
    Routine::Handle h = s.handle;
    s.handle = {};
    // Unlink from the owner's list.
    if (s.prev >= 0) {
        slots_[static_cast<std::size_t>(s.prev)].next = s.next;
    } else if (s.owner) {
        s.owner->firstRoutine_ = s.next;
    }
    if (s.next >= 0) slots_[static_cast<std::size_t>(s.next)].prev = s.prev;
    std::int32_t waiter = s.waiter;
    std::uint32_t waiterGen = s.waiterGeneration;
    s.owner = nullptr;
    s.prev = s.next = s.waiter = -1;
    // Makes outstanding handles to this slot invalid; 0 is skipped when the counter wraps.
    if (++s.generation == 0) s.generation = 1;
    freeSlots_.push_back(index);
    if (h) h.destroy();
    // A routine awaiting this one goes on in this frame's resume pass.
    if (waiter >= 0) {
        RoutineSlot& w = slots_[static_cast<std::size_t>(waiter)];
        // The waiter may have been stopped and its slot given to another routine. The generation
        // tells the two apart, and the wait kind shows it is still waiting for a child.
        if (w.active && w.generation == waiterGen && w.wait == WaitKind::Child) {
            std::uint32_t token = markSuspended(static_cast<std::uint32_t>(waiter), WaitKind::Ready);
            readyNow_.push_back({static_cast<std::uint32_t>(waiter), token});
        }
    }
}

// Gives the suspension its place in the global order and a fresh token. A queue entry holding that
// token is good for this one wait.
std::uint32_t World::markSuspended(std::uint32_t index, WaitKind kind) {
    RoutineSlot& s = slots_[index];
    s.wait = kind;
    s.suspendSeq = ++suspendCounter_;
    return ++s.token;
}

// Entries of stopped routines are left in the queues and recognised here. An entry made with token
// 5 fails once a resume has raised it to 6.
bool World::waitValid(std::uint32_t index, std::uint32_t token) const {
    const RoutineSlot& s = slots_[index];
    return s.active && s.token == token && s.wait != WaitKind::None && !s.running;
}

// Collects what is due from the different kinds of wait, then resumes it in the order the routines
// suspended, whatever they waited for. Waits begun during the resumes aren't in due_ and are left
// for a later frame, apart from parents of ended children.
void World::resumeRoutines() {
    due_.clear();
    auto popDue = [&](std::vector<TimedEntry>& heap, double now) {
        // The heap keeps the earliest time in front, so the loop ends at the first entry that is
        // not yet due.
        while (!heap.empty() && heap.front().at <= now) {
            TimedEntry e = heap.front();
            std::pop_heap(heap.begin(), heap.end(), std::greater<>());
            heap.pop_back();
            if (waitValid(e.slot, e.token)) due_.push_back({slots_[e.slot].suspendSeq, e.slot, e.token});
        }
    };
    popDue(gameWaits_, time_);
    popDue(realWaits_, realtime_);
    frameWaitsSwap_.clear();
    // Swapped out because entries that must wait longer are pushed back to frameWaits_ during the
    // loop.
    frameWaitsSwap_.swap(frameWaits_);
    for (const WaitRef& w : frameWaitsSwap_) {
        if (!waitValid(w.slot, w.token)) continue;
        // Suspended earlier in this frame (from a start or an update): that wait ends next frame.
        if (slots_[w.slot].nextFrameFrom == frameCount_) {
            frameWaits_.push_back(w);
        } else {
            due_.push_back({slots_[w.slot].suspendSeq, w.slot, w.token});
        }
    }
    // Tests each waiting condition once and closes up the list in place around those that are met
    // or stale.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < untilWaits_.size(); ++i) {
        WaitRef w = untilWaits_[i];
        if (!waitValid(w.slot, w.token)) continue;
        const RoutineSlot& s = slots_[w.slot];
        if (s.test(s.testState) == s.expected) {
            due_.push_back({s.suspendSeq, w.slot, w.token});
        } else {
            untilWaits_[keep++] = w;
        }
    }
    untilWaits_.resize(keep);
    for (const WaitRef& w : readyNow_)
        if (waitValid(w.slot, w.token)) due_.push_back({slots_[w.slot].suspendSeq, w.slot, w.token});
    readyNow_.clear();

    std::sort(due_.begin(), due_.end(), [](const DueEntry& a, const DueEntry& b) { return a.seq < b.seq; });
    // Checked again, because a routine resumed earlier in this loop may have stopped this one.
    for (std::size_t i = 0; i < due_.size(); ++i)
        if (waitValid(due_[i].slot, due_[i].token)) resumeSlot(due_[i].slot);
    // Parents whose children ended during the pass continue in the same frame.
    while (!readyNow_.empty()) {
        std::vector<WaitRef> ready;
        ready.swap(readyNow_);
        for (const WaitRef& w : ready)
            if (waitValid(w.slot, w.token)) resumeSlot(w.slot);
    }
}

namespace routine_detail {

// A wait of zero seconds is due at the next resume pass: this frame's if it began in an update,
// the next frame's if it began during the pass.
void suspendGameTime(std::uint32_t slot, double seconds) {
    World& w = World::current();
    std::uint32_t token = w.markSuspended(slot, World::WaitKind::GameTime);
    w.gameWaits_.push_back({waitThreshold(w.time_, seconds), slot, token});
    std::push_heap(w.gameWaits_.begin(), w.gameWaits_.end(), std::greater<>());
}

void suspendRealtime(std::uint32_t slot, double seconds) {
    // Runs on the unclamped, unscaled clock, so it goes on while the game is paused by a time
    // scale of 0.
    World& w = World::current();
    std::uint32_t token = w.markSuspended(slot, World::WaitKind::Realtime);
    w.realWaits_.push_back({waitThreshold(w.realtime_, seconds), slot, token});
    std::push_heap(w.realWaits_.begin(), w.realWaits_.end(), std::greater<>());
}

void suspendNextFrame(std::uint32_t slot) {
    World& w = World::current();
    std::uint32_t token = w.markSuspended(slot, World::WaitKind::NextFrame);
    // Lets resumeRoutines tell a wait begun in this frame's update from one begun in an earlier
    // frame.
    w.slots_[slot].nextFrameFrom = w.frameCount_;
    w.frameWaits_.push_back({slot, token});
}

// Returns true to suspend and false to go on without a pause. `state` is kept in the slot and
// passed to `test` in later frames, so it must live as long as the wait does.
bool suspendUntil(std::uint32_t slot, bool (*test)(void*), void* state, bool expected) {
    World& w = World::current();
    // A routine stopped while it ran ends here rather than running on.
    if (w.slots_[slot].stopRequested) return true;
    if (test(state) == expected) return false;
    std::uint32_t token = w.markSuspended(slot, World::WaitKind::Until);
    auto& s = w.slots_[slot];
    s.test = test;
    s.testState = state;
    s.expected = expected;
    w.untilWaits_.push_back({slot, token});
    return true;
}

// Returns false when the child has already ended, as one that never suspended has by the time it
// is awaited. A child records a single waiter, together with its generation so that a reused slot
// isn't woken by mistake.
bool suspendOnChild(std::uint32_t slot, RoutineHandle child) {
    World& w = World::current();
    if (w.slots_[slot].stopRequested) return true;
    if (!w.routineAlive(child)) return false;
    w.markSuspended(slot, World::WaitKind::Child);
    auto& c = w.slots_[child.slot];
    c.waiter = static_cast<std::int32_t>(slot);
    c.waiterGeneration = w.slots_[slot].generation;
    return true;
}

// The child is an ordinary coroutine of the same component, so stopping that component's
// coroutines ends it too. A parent without an owner, or one asked to stop, starts nothing and gets
// an empty handle.
RoutineHandle startChild(std::uint32_t slot, Routine body) {
    World& w = World::current();
    Component* owner = w.slots_[slot].owner;
    if (!owner || w.slots_[slot].stopRequested) return {};
    return w.startRoutine(*owner, std::move(body), false);
}

}  // namespace routine_detail
}  // namespace pd
