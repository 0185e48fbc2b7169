// The world: every live object, the clocks, the frame loop, scenes by build
// index, routines and the systems that facilities plug in.
//
// One frame (World::frame), in this order:
//   1. clocks advance by the frame's real delta (scaled by timeScale)
//   2. physics steps of fixedDeltaTime while scaled time is owed: pending
//      onStart, every onFixedUpdate, then each system's fixedStep (tweens
//      that update in the physics step, the physics world and its reports)
//   3. input: each system's input()
//   4. pending onStart, then every onUpdate
//   5. routines whose wait is over resume
//   6. each system's update() (tweens, animators, particles), every onLateUpdate
//   7. each system's render()
//   8. end of frame: routines waiting for it, destruction, scene switch
#pragma once

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/content.h"
#include "engine/scene/object.h"
#include "engine/scene/routine.h"

namespace clamber {

// Game and real clocks. All durations are seconds.
struct Time {
    float timeScale = 1.0f;         // 0 stops game time, physics and scaled routines
    float fixedDeltaTime = 0.02f;   // physics step, on game time
    float maximumDeltaTime = 1.0f / 3.0f;  // longest delta one frame takes, real and scaled
    int maximumFixedSteps = 32;     // most physics steps one frame runs; time owed beyond them is dropped
    int targetFrameRate = -1;       // -1: as fast as the display allows
    double time = 0;                // game time since start (scaled)
    float deltaTime = 0;            // this frame's scaled delta (fixedDeltaTime inside a physics step)
    double unscaledTime = 0;        // time since start, ignoring the time scale
    float unscaledDeltaTime = 0;
    double realtimeSinceStartup = 0;
    double fixedTime = 0;           // game time of the last physics step
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

// A facility that takes part in the frame (physics, input, tweens, render).
class System {
public:
    virtual ~System() = default;
    virtual void fixedStep(World&) {}
    virtual void input(World&) {}
    virtual void update(World&) {}
    virtual void render(World&) {}
    virtual void sceneWillChange(World&) {}  // before a scene's objects are destroyed
};

// Every world gets one instance of each registered system, created in
// ascending `order` when the world is made and run in that order:
//   0 input and UI pointer routing, 100 tweens, 200 physics,
//   300 animators and particles, 400 follow cameras, 1000 rendering.
using SystemFactory = std::function<std::unique_ptr<System>(World&)>;
void registerSystem(std::string name, int order, SystemFactory make);

#define CLAMBER_SYSTEM(NAME, ORDER, FACTORY)                                        \
    static const bool clamberSystemRegistered_##NAME = [] {                         \
        ::clamber::registerSystem(#NAME, ORDER, FACTORY);                           \
        return true;                                                                \
    }()

// A scene load in the background: read and parsed on a worker thread,
// built on the main thread once activation is allowed.
class SceneLoad {
public:
    float progress() const;  // 0..0.9 while reading, 0.9 when ready, 1 when done
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;
    int buildIndex() const { return index_; }
    const std::string& error() const { return error_; }

private:
    friend class World;
    int index_ = -1;
    std::string file_;
    std::future<json> parsed_;
    std::optional<json> ready_;
    bool done_ = false;
    std::string error_;
};

class World {
public:
    explicit World(std::vector<std::filesystem::path> contentRoots = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world of the running game (the last one created and still alive).
    static World* current();

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Assets& assets() { return assets_; }

    // --- objects ---
    Object* createObject(std::string name, Transform* parent = nullptr);
    void destroy(Object* o);       // at the end of the frame, with its children
    void destroy(Component* c);
    // Destroys at once; for shutdown and tests, never inside a traversal.
    void destroyImmediate(Object* o);
    Object* findWithTag(std::string_view tag) const;
    std::vector<Object*> findAllWithTag(std::string_view tag) const;
    // An active object by name, or by path "Root/Child".
    Object* find(std::string_view nameOrPath) const;
    // Any object (also inactive) by its full path.
    Object* findByPath(std::string_view path) const;
    template <class T>
    T* findComponent() const {
        for (auto& o : objects_)
            if (o->alive() && o->activeInHierarchy())
                if (auto c = o->getComponent<T>()) return c;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findComponents() const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (o->alive() && o->activeInHierarchy())
                for (auto* c : o->getComponents<T>()) out.push_back(c);
        return out;
    }
    const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
    std::vector<Object*> roots() const;
    // Keeps a root object (and its children) across scene loads.
    void keepAlive(Object* o);

    // Copies of a template: at a world position and rotation, or under a
    // parent keeping the template's local values (worldStays = false).
    Object* instantiate(const Template& t, Vec3 position, Quat rotation);
    Object* instantiate(const Template& t, Transform* parent = nullptr, bool worldStays = false);
    Object* instantiate(std::string_view templatePath, Vec3 position, Quat rotation = {});
    // The template of resource "GlobalInitialize/GameDataManager"
    // (content/resources/GlobalInitialize/GameDataManager.json).
    std::shared_ptr<Template> loadResource(std::string_view path);

    // Gives detached objects (from buildObjects) to the world; returns the roots.
    std::vector<Object*> adopt(BuiltObjects built);

    // --- scenes ---
    // The build list: content/build.json, {"scenes": [...], "named": {...}}.
    void loadBuildList(std::string_view path = "build.json");
    int sceneCount() const { return static_cast<int>(buildList_.size()); }
    const std::string& scenePath(int index) const;
    int sceneIndexByName(std::string_view name) const;  // -1 if none
    int activeSceneIndex() const { return activeScene_; }
    const std::string& activeSceneName() const { return activeSceneName_; }
    // Replaces the current scene at the end of this frame.
    void loadScene(int buildIndex);
    // Starts reading a scene in the background.
    std::shared_ptr<SceneLoad> loadSceneAsync(int buildIndex);
    // Loads a scene file now (tests, tools); throws ContentError.
    void loadSceneNow(int buildIndex);
    void loadSceneFileNow(const std::string& file, int buildIndex = -1);

    // --- frame ---
    // The world's instance of a registered system, or null.
    template <class S>
    S* system() const {
        for (auto& s : ownedSystems_)
            if (auto p = dynamic_cast<S*>(s.get())) return p;
        return nullptr;
    }
    // Adds a system that the caller owns (tests).
    void addSystem(System* s, int order = 500);
    void removeSystem(System* s);
    // Runs one frame whose real duration was realDelta seconds.
    void frame(double realDelta);
    // Application events.
    void applicationPause(bool paused);
    void applicationQuit();
    bool quitRequested() const { return quitRequested_; }
    void requestQuit() { quitRequested_ = true; }

    // --- routines ---
    RoutineId startRoutine(Component& owner, Routine r);
    void stopRoutine(RoutineId id);
    void stopAllRoutines(Component& owner);
    size_t routineCount() const { return routines_.size(); }

    // A background load that may activate is waited for at the end of the
    // frame instead of polled (headless runs: the same inputs, the same frames).
    bool waitForBackgroundLoads = false;

    // Set by runStartupHooks: the start-up hooks ran for this world.
    bool startupHooksRan = false;

    // Changes whenever the hierarchy does: an object appears or is
    // destroyed, moves to another parent or place among its siblings or
    // changes its active state, or a component is added, enabled, disabled
    // or destroyed. Never the same for two worlds, so a list built from one
    // world's hierarchy holds while the stamp it was built at does.
    uint64_t hierarchyStamp() const { return hierarchyStamp_; }
    void hierarchyChanged();

    // Called by components and objects.
    void componentEnabledChanged(Component& c);
    void objectActiveChanged(Object& o);
    void registerComponent(Component& c);

private:
    friend class Object;
    struct RoutineSlot {
        uint64_t id;
        Component* owner;
        std::weak_ptr<bool> ownerAlive;
        Routine::Handle handle;
        bool stopped = false;
        bool running = false;
    };
    void runPendingStarts();
    void deliver(void (Component::*hook)());
    void tickRoutines(bool endOfFrame);
    bool stepRoutine(RoutineSlot& slot, bool endOfFrame);
    void armWait(Routine::promise_type& p);
    void processDestroyQueue();
    void finishDestroy(Object* o);
    void switchSceneIfDue();
    void replaceScene(const json& sceneDoc, const std::string& file, int index);
    void registerTree(Object& o);
    void activateTree(Object& o);
    void deactivateTree(Object& o);
    void bringUp(Component& c);  // created (once) and live, if its object is active
    void componentGoesLive(Component& c);
    void componentGoesDead(Component& c);
    void reapObjects();

    Time time_;
    Assets assets_;
    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Component*> updateList_;  // live-able components in creation order
    std::vector<Component*> pendingStart_;
    std::vector<Object*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    bool reapNeeded_ = false;
    std::vector<std::pair<int, System*>> systems_;
    std::vector<std::unique_ptr<System>> ownedSystems_;
    std::deque<RoutineSlot> routines_;
    uint64_t nextRoutineId_ = 1;
    double fixedAccumulator_ = 0;

    std::vector<std::string> buildList_;
    std::map<std::string, int, std::less<>> namedScenes_;
    int activeScene_ = -1;
    std::string activeSceneName_;
    std::optional<int> pendingScene_;
    std::vector<std::shared_ptr<SceneLoad>> asyncLoads_;
    bool quitRequested_ = false;
    World* previous_ = nullptr;
    uint64_t hierarchyStamp_ = 0;
};

}  // namespace clamber
