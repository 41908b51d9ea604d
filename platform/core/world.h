#pragma once
// The world runs the frame: input, first-frame calls, fixed steps, updates,
// timed routines, late updates, drawing and the end of frame (destroys, scene
// loads, committing stored settings). One world exists at a time; tests make
// their own.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace pd {

enum class FrameHook {
    Input,       // before the first-frame calls: devices or the script driver feed input
    PhysicsStep, // inside each fixed step, after the components' fixed updates
    LateFrame,   // after the late updates
    Render,      // windowed game only
    EndOfFrame,  // after destroys and scene loads: commit stored settings
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& current();
    static World* currentOrNull();

    // One whole frame of `realDeltaTime` seconds of real time.
    void frame(double realDeltaTime);

    // Scenes. Loads take effect at the end of the frame.
    using SceneLoader = std::function<bool(Scene& scene)>;
    void setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
    const std::vector<std::string>& buildList() const { return buildList_; }
    void setSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
    // False (with an error line) when the name or index is not in the build list.
    bool loadScene(std::string_view name);
    bool loadScene(int buildIndex);
    bool sceneLoadPending() const { return !pendingScene_.empty(); }
    // Performs a requested load now (start-up uses it before the first frame).
    // False when the scene's loader failed.
    bool applyPendingSceneLoad();
    bool lastSceneLoadFailed() const { return lastLoadFailed_; }
    Scene& activeScene();
    // Loaded scenes in load order; the scene of surviving objects comes first.
    std::vector<Scene*> loadedScenes() const;
    void dontDestroyOnLoad(GameObject& object);

    // Objects.
    void destroy(Object* target);
    void destroy(Object* target, float delaySeconds);
    // Destroys at once instead of at the end of the frame. The scene loader
    // takes back a half-built file with it, before its build scope closes.
    void destroyImmediate(Object* target);
    // Visits every component of the loaded scenes in scene order; stop by returning false.
    void forEachComponent(const std::function<bool(Component&)>& visit, bool includeInactive = false) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        forEachComponent(
            [&](Component& c) {
                found = detail::componentCast<T>(&c);
                return found == nullptr;
            },
            includeInactive);
        return found;
    }
    // Every component that is a T (a subclass included), active or not,
    // grouped by concrete type, each group in the order made. The world files
    // every component under its concrete type as it is made, so a system that
    // looks for one type every few frames reads this instead of walking the
    // world. The list is valid until the next call for T.
    template <class T>
    const std::vector<Component*>& componentsOfType() {
        return ofType(typeid(T), [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
    }
    // Whether a comes before b in the order forEachComponent visits objects
    // (scenes in load order, roots in file order, each object before its children).
    bool precedesInSceneOrder(const GameObject& a, const GameObject& b) const;
    // The same for components; those of one object in the order they were added.
    bool precedesInSceneOrder(const Component& a, const Component& b) const;
    // "Root/Child/Leaf": names from a scene root, first match among siblings, inactive included.
    GameObject* findByPath(std::string_view path) const;

    // While a build scope is open, new objects and components wait; closing it
    // runs awake and enable for the given roots in order.
    class BuildScope {
    public:
        explicit BuildScope(World& world) : world_(world) { ++world_.buildDepth_; }
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;
        void addRoot(GameObject* root) { roots_.push_back(Ref<GameObject>(root)); }

    private:
        World& world_;
        std::vector<Ref<GameObject>> roots_;
    };
    bool building() const { return buildDepth_ > 0; }

    // A component whose per-frame update has nothing to do (a silent sound)
    // can sit out the update pass until it has again, so a crowd of idle ones
    // costs nothing a frame. It keeps its place: back in the pass, it runs
    // where it always did among the others.
    void setIdle(Component& c, bool idle);

    // Frame hooks for the subsystems below the game (input, physics, drawing, settings).
    int addHook(FrameHook when, std::function<void()> fn);
    void removeHook(int id);

    // Quitting: the frame loop ends after the current frame.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Calls onApplicationQuit everywhere; the runner does this once before teardown.
    void applicationQuit();

private:
    friend class Time;
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend void routine_detail::suspendGameTime(std::uint32_t, double);
    friend void routine_detail::suspendRealtime(std::uint32_t, double);
    friend void routine_detail::suspendNextFrame(std::uint32_t);
    friend bool routine_detail::suspendUntil(std::uint32_t, bool (*)(void*), void*, bool);
    friend bool routine_detail::suspendOnChild(std::uint32_t, RoutineHandle);
    friend RoutineHandle routine_detail::startChild(std::uint32_t, Routine);

    // Activation.
    void propagateActive(GameObject& object, bool parentActive);
    void wake(Component& c);
    void setComponentEnabled(Component& c, bool enabled);
    void disableComponent(Component& c);
    void registerComponent(Component& c);
    void unregisterComponent(Component& c);
    void queueStart(Component& c);
    void runStarts();
    void ensureStarted(Component& c);
    void dispatch(int list, void (Component::*step)());

    // Destruction.
    void destroyObjectNow(GameObject& object);
    void destroyComponentNow(Component& c);
    void callDestroyCallbacks(GameObject& object);
    void freeTree(GameObject& object);
    void processDestroys();
    void unloadScene(Scene& scene);
    Scene& sceneForNewObject();
    void moveTreeToScene(GameObject& object, Scene& to);

    // Timed routines.
    enum class WaitKind : std::uint8_t { None, GameTime, Realtime, NextFrame, Until, Child, Ready };
    struct RoutineSlot {
        Routine::Handle handle{};
        Component* owner = nullptr;
        std::uint32_t generation = 1;
        std::uint32_t token = 0;
        std::uint64_t suspendSeq = 0;
        int nextFrameFrom = 0;  // frame in which a NextFrame wait began
        WaitKind wait = WaitKind::None;
        bool active = false;
        bool isInvoke = false;
        bool running = false;
        bool stopRequested = false;
        bool (*test)(void*) = nullptr;
        void* testState = nullptr;
        bool expected = true;
        RoutineHandle child{};
        std::int32_t waiter = -1;
        std::uint32_t waiterGeneration = 0;
        std::int32_t prev = -1;
        std::int32_t next = -1;
    };
    struct TimedEntry {
        double at;
        std::uint32_t slot;
        std::uint32_t token;
        bool operator>(const TimedEntry& o) const { return at > o.at; }
    };
    struct WaitRef {
        std::uint32_t slot;
        std::uint32_t token;
    };
    struct DueEntry {
        std::uint64_t seq;
        std::uint32_t slot;
        std::uint32_t token;
    };
    RoutineHandle startRoutine(Component& owner, Routine routine, bool isInvoke);
    void stopRoutine(RoutineHandle handle);
    enum RoutineSet : int { Coroutines = 1, Invokes = 2, AllRoutines = 3 };
    void stopRoutinesOf(Component& owner, int which);
    bool routineAlive(RoutineHandle handle) const;
    void resumeSlot(std::uint32_t slot);
    void finishSlot(std::uint32_t slot);
    std::uint32_t markSuspended(std::uint32_t slot, WaitKind kind);
    bool waitValid(std::uint32_t slot, std::uint32_t token) const;
    void resumeRoutines();

    // Scenes.
    std::vector<std::string> buildList_;
    SceneLoader sceneLoader_;
    std::vector<std::unique_ptr<Scene>> scenes_;  // [0] holds the surviving objects
    Scene* activeScene_ = nullptr;
    std::string pendingScene_;
    int pendingIndex_ = -1;
    bool lastLoadFailed_ = false;

    // Components by concrete type (their C++ name), in creation order;
    // destroyed ones leave holes, compacted at the end of the frame.
    struct TypeBucket {
        const char* cppName;
        std::uint32_t index;
        std::vector<Component*> members;
        std::size_t holes = 0;
    };
    // The concrete types that are a T, for componentsOfType<T>.
    struct TypeQuery {
        const std::type_info* type;
        bool (*matches)(const Component&);
        std::vector<const TypeBucket*> buckets;
        std::size_t bucketsSeen = 0;         // buckets_[0 .. bucketsSeen) are judged
        std::vector<std::size_t> undecided;  // empty when judged: asked again later
        std::vector<Component*> result;
    };
    const std::vector<Component*>& ofType(const std::type_info& type, bool (*matches)(const Component&));
    void judge(TypeQuery& q, std::size_t bucket);
    std::vector<std::unique_ptr<TypeBucket>> buckets_;
    std::vector<std::unique_ptr<TypeQuery>> queries_;
    std::unordered_map<const char*, std::uint32_t> bucketByName_;
    TypeBucket* lastBucket_ = nullptr;  // components often come in runs of one type

    // Components by per-frame step, in creation order; destroyed ones leave holes.
    std::vector<Component*> lists_[3];
    std::vector<std::uint8_t> idle_[3];  // beside lists_: 1 while the component sits the pass out
    std::size_t holes_[3] = {0, 0, 0};
    std::vector<ObjectId> startQueue_;
    std::vector<ObjectId> destroyQueue_;
    struct Delayed {
        double due;
        ObjectId id;
    };
    std::vector<Delayed> delayed_;
    int buildDepth_ = 0;

    // Routines.
    std::vector<RoutineSlot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<TimedEntry> gameWaits_;
    std::vector<TimedEntry> realWaits_;
    std::vector<WaitRef> frameWaits_;
    std::vector<WaitRef> frameWaitsSwap_;
    std::vector<WaitRef> untilWaits_;
    std::vector<WaitRef> readyNow_;
    std::vector<DueEntry> due_;
    std::uint64_t suspendCounter_ = 0;

    // Time.
    double time_ = 0, unscaledTime_ = 0, realtime_ = 0, fixedTime_ = 0, accumulator_ = 0;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, smoothDeltaTime_ = 0;
    float timeScale_ = 1, fixedDeltaTime_ = 0.02f;
    int frameCount_ = 0;
    bool inFixedStep_ = false;

    struct Hook {
        int id;
        FrameHook when;
        std::function<void()> fn;
    };
    std::vector<Hook> hooks_;
    int nextHookId_ = 1;
    int hookPasses_ = 0;  // hook passes under way
    void runHooks(FrameHook when);

    bool quitRequested_ = false;
    bool tearingDown_ = false;
    World* previous_ = nullptr;
};

// Shorthands the game code uses.
inline void destroy(Object* target) { World::current().destroy(target); }
inline void destroy(Object* target, float delaySeconds) { World::current().destroy(target, delaySeconds); }
inline void dontDestroyOnLoad(GameObject* object) {
    if (object) World::current().dontDestroyOnLoad(*object);
}
template <class T>
T* findObjectOfType(bool includeInactive = false) {
    return World::current().findObjectOfType<T>(includeInactive);
}

}  // namespace pd
