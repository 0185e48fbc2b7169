/*
 * Owns the scene's objects and drives them through frames, from creation and lifecycle hooks to
 * physics steps, routines, destruction and scene switches. Components enter by
 * registerComponent(), go live through bringUp() and wait in a queue for their first onStart.
 * Destruction has three stages: destroy() marks and queues, processDestroyQueue() runs the hooks
 * and kills the tokens, and reapObjects() frees the memory. Scene changes are built detached and
 * adopted once the old objects are gone. Hooks may call back into the world at almost any point,
 * so flags are set before hooks run and lists are walked by index or by copy.
 */
#include "engine/scene/world.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/input/input.h"
#include "engine/services/log.h"

namespace clamber {

namespace {

struct SystemEntry {
    std::string name;
    int order;
    SystemFactory make;
};

std::vector<SystemEntry>& systemEntries() {
    // Local to the function, so it is constructed on first use, even by a registration that runs
    // during static initialisation of another file.
    static std::vector<SystemEntry> entries;
    return entries;
}

World* g_current = nullptr;
// Hierarchy stamps of every world come from one counter, so two worlds
// never share one.
std::atomic<uint64_t> g_hierarchyStamps{0};

template <class F>
void forTree(Object& o, F&& f) {
    // Runs before the children are copied, so a child that f adds to this object is visited too,
    // and parents come before their children.
    f(o);
    // Children may be re-parented by hooks; walk a copy.
    auto kids = o.transform().children();
    for (Transform* t : kids) forTree(t->object(), f);
}

}  // namespace

void registerSystem(std::string name, int order, SystemFactory make) {
    // Worlds copy this list in their constructor, so a registration reaches worlds constructed
    // after it.
    systemEntries().push_back({std::move(name), order, std::move(make)});
}

float SceneLoad::progress() const {
    if (done_) return 1.0f;
    // 0.9 means parsed and waiting for activation. A failed load reports 1 through done_, so the
    // error has to be looked at separately.
    return ready_ ? 0.9f : 0.0f;
}

World::World(std::vector<std::filesystem::path> contentRoots) : assets_(std::move(contentRoots)) {
    hierarchyChanged();
    // Worlds nest: the newest is current, and its destructor hands the role back. This is set
    // before the factories run, so they can already use current().
    previous_ = g_current;
    g_current = this;
    auto entries = systemEntries();
    // Stable, so systems of equal order keep their order of registration.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SystemEntry& a, const SystemEntry& b) { return a.order < b.order; });
    for (auto& e : entries) {
        auto s = e.make(*this);
        // A factory may return null to add no system to this world.
        if (!s) continue;
        systems_.emplace_back(e.order, s.get());
        ownedSystems_.push_back(std::move(s));
    }
}

World::~World() {
    // Routines first: their frames may hold pointers into objects.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    // The handles destroyed above are still non-null in their slots; without this,
    // stopAllRoutines(), reached through the destroy queue, would destroy them again.
    routines_.clear();
    for (Object* r : roots())
        if (r->alive()) destroy(r);
    processDestroyQueue();
    reapObjects();
    // Systems go after the objects, whose onDisable and onDestroy hooks may still use them.
    ownedSystems_.clear();
    if (g_current == this) g_current = previous_;
}

World* World::current() { return g_current; }

// A fresh value on each call, so whoever remembers a stamp can tell by plain inequality that
// something changed.
void World::hierarchyChanged() { hierarchyStamp_ = ++g_hierarchyStamps; }

// --- objects ---

Object* World::createObject(std::string name, Transform* parent) {
    auto o = std::make_unique<Object>(*this, std::move(name));
    Object* p = o.get();
    // Linked before registered_ is set, so setParent() does not notify the world about a half-made
    // object. The local values are kept and the active state is taken from the parent.
    if (parent) p->transform().setParent(parent, false);
    p->registered_ = true;
    objects_.push_back(std::move(o));
    hierarchyChanged();
    return p;
}

std::vector<Object*> World::adopt(BuiltObjects built) {
    // The objects of all the trees are listed before any hook runs, so an onCreate in the first
    // tree can find objects in the last.
    for (auto& o : built.all) {
        o->registered_ = true;
        objects_.push_back(std::move(o));
    }
    for (Object* r : built.roots) registerTree(*r);
    hierarchyChanged();
    return built.roots;
}

void World::registerTree(Object& root) {
    forTree(root, [this](Object& o) {
        o.refreshActiveInHierarchy();
        // The size is read again on each pass because a hook may attach components. Those register
        // themselves in attach(), and the second registration here does nothing, thanks to
        // listed_, created_ and live_.
        for (size_t i = 0; i < o.components_.size(); ++i) registerComponent(*o.components_[i]);
    });
}

void World::registerComponent(Component& c) {
    hierarchyChanged();
    // Inactive components are listed too and skipped at delivery. A second entry would deliver
    // each update twice.
    if (!c.listed_) {
        c.listed_ = true;
        updateList_.push_back(&c);
    }
    bringUp(c);
}

void World::bringUp(Component& c) {
    // The component's own enabled flag is not tested here: a disabled component on an active
    // object gets onCreate, but not onEnable.
    if (c.destroying_ || !c.object_->activeInHierarchy()) return;
    if (!c.created_) {
        // Set before the hook, so an onCreate that toggles its own component does not run a second
        // time.
        c.created_ = true;
        c.onCreate();
    }
    // onCreate may have disabled or destroyed the component, which is why componentGoesLive()
    // checks everything again.
    componentGoesLive(c);
}

void World::componentGoesLive(Component& c) {
    if (c.live_ || !c.enabled_ || c.destroying_ || !c.object_->activeInHierarchy()) return;
    c.live_ = true;
    c.onEnable();
    // Disabling and enabling again before the next start pass queues it twice; runPendingStarts()
    // skips the second entry by started_.
    if (!c.started_) pendingStart_.push_back(&c);
}

void World::componentGoesDead(Component& c) {
    // Pairs onDisable with a delivered onEnable; a component that never went live hears nothing.
    if (!c.live_) return;
    c.live_ = false;
    c.onDisable();
}

void World::componentEnabledChanged(Component& c) {
    hierarchyChanged();
    if (c.enabled_) {
        bringUp(c);
    } else {
        // Disabling a component alone leaves its routines running, unlike deactivating its object.
        componentGoesDead(c);
    }
}

void World::objectActiveChanged(Object& o) {
    hierarchyChanged();
    if (o.activeInHierarchy()) {
        for (size_t i = 0; i < o.components_.size(); ++i) bringUp(*o.components_[i]);
    } else {
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            if (c.live_) {
                componentGoesDead(c);
                // Comes after onDisable, so that routines started in that hook end as well.
                stopAllRoutines(c);
            }
        }
    }
}

void World::destroy(Object* o) {
    // A descendant of a queued tree already has destroying_ set, so destroying it separately adds
    // no second entry.
    if (!o || o->destroying_ || !o->alive()) return;
    // Marks the whole tree at once: lookups and update delivery skip it from now on, though its
    // hooks and tokens wait for processDestroyQueue().
    forTree(*o, [](Object& x) {
        x.destroying_ = true;
        for (auto& c : x.components_) c->destroying_ = true;
    });
    destroyObjects_.push_back(o);
    hierarchyChanged();
}

void World::destroy(Component* c) {
    if (!c || c->destroying_ || !c->alive()) return;
    c->destroying_ = true;
    destroyComponents_.push_back(c);
    hierarchyChanged();
}

void World::destroyImmediate(Object* o) {
    if (!o || !o->alive()) return;
    destroy(o);
    // Works off the whole queue, so anything else destroyed earlier in the frame goes now too. An
    // object already queued is also finished here, although destroy() then returned early.
    processDestroyQueue();
    reapObjects();
}

void World::finishDestroy(Object* root) {
    // Notify the whole tree first, then cut it loose and kill the tokens.
    forTree(*root, [this](Object& o) {
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component& c = *o.components_[i];
            if (!*c.alive_) continue;
            stopAllRoutines(c);
            componentGoesDead(c);
            // onDestroy answers onCreate; a component whose object was never active gets neither.
            if (c.created_) c.onDestroy();
        }
    });
    // Takes the root out of a living parent's child list, which would otherwise point to freed
    // memory. If that parent was inactive the root now turns active, but bringUp() refuses
    // components marked as destroying.
    root->transform().setParent(nullptr, true);
    // Tokens die after all the hooks, so onDestroy in one object can still follow a Ref to another
    // in the same tree.
    forTree(*root, [](Object& o) {
        for (auto& c : o.components_) *c->alive_ = false;
        *o.alive_ = false;
    });
    reapNeeded_ = true;
}

void World::processDestroyQueue() {
    // onDestroy may destroy more; loop until quiet.
    for (int guard = 0; guard < 64 && (!destroyObjects_.empty() || !destroyComponents_.empty()); ++guard) {
        // Moved to a local list, because hooks may queue more while this one is walked; the
        // additions are handled in the next round. After 64 rounds the rest stays queued for the
        // next call.
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (Component* c : comps) {
            // May have died with its object in an earlier round.
            if (!*c->alive_) continue;
            stopAllRoutines(*c);
            componentGoesDead(*c);
            if (c->created_) c->onDestroy();
            *c->alive_ = false;
            reapNeeded_ = true;
        }
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (Object* o : objs)
            if (o->alive()) finishDestroy(o);
    }
}

void World::reapObjects() {
    if (!reapNeeded_) return;
    reapNeeded_ = false;
    hierarchyChanged();
    auto dead = [](Component* c) { return !*c->alive_; };
    // The raw pointer lists are pruned first, since the test reads each component's token and the
    // erasures below free the components.
    updateList_.erase(std::remove_if(updateList_.begin(), updateList_.end(), dead), updateList_.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), dead),
                        pendingStart_.end());
    // Components destroyed on their own leave their (living) object.
    for (auto& o : objects_) {
        // A dead object takes its components with it when it is erased below.
        if (!o->alive()) continue;
        auto& cs = o->components_;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](auto& c) { return !*c->alive_; }), cs.end());
    }
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return !o->alive(); }),
                   objects_.end());
}

static bool findable(const Object& o) {
    // Inactive objects are hidden from tag and name searches, but findByPath() still returns them.
    return o.alive() && !o.destroying() && o.activeInHierarchy();
}

Object* World::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (findable(*o) && o->tag() == tag) return o.get();
    return nullptr;
}

std::vector<Object*> World::findAllWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    for (auto& o : objects_)
        if (findable(*o) && o->tag() == tag) out.push_back(o.get());
    return out;
}

Object* World::find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        Object* o = findByPath(nameOrPath);
        // The path search accepts inactive objects, so the activity test is repeated here to match
        // the search by name.
        return o && findable(*o) ? o : nullptr;
    }
    for (auto& o : objects_)
        if (findable(*o) && o->name() == nameOrPath) return o.get();
    return nullptr;
}

Object* World::findByPath(std::string_view path) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    // "/ui/menu" splits into first "ui" and rest "menu"; a bare "ui" leaves rest empty, and find()
    // then returns the root itself.
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& o : objects_) {
        if (!o->alive() || o->destroying() || o->transform().parent() || o->name() != first) continue;
        // If the rest is not found below this root, the search goes on to the next root of the
        // same name.
        if (Transform* t = o->transform().find(rest)) return &t->object();
    }
    return nullptr;
}

std::vector<Object*> World::roots() const {
    std::vector<Object*> out;
    for (auto& o : objects_)
        if (o->alive() && !o->transform().parent()) out.push_back(o.get());
    return out;
}

void World::keepAlive(Object* o) {
    if (!o) return;
    // Set on the root because replaceScene() tests nothing below it; the whole tree survives with
    // it.
    o->transform().root()->object().persistent_ = true;
}

Object* World::instantiate(const Template& t, Vec3 position, Quat rotation) {
    BuiltObjects built = buildObjects(*this, assets_, json::array({t.root}), t.path);
    Object* root = built.roots.front();
    // Placed before adoption, so onCreate and onEnable already see the final position and
    // rotation.
    root->transform().setPosition(position);
    root->transform().setRotation(rotation);
    adopt(std::move(built));
    return root;
}

Object* World::instantiate(const Template& t, Transform* parent, bool worldStays) {
    BuiltObjects built = buildObjects(*this, assets_, json::array({t.root}), t.path);
    Object* root = built.roots.front();
    // Parented while still detached, so the hooks run by adopt() see the parent and the active
    // state inherited from it.
    if (parent) root->transform().setParent(parent, worldStays);
    adopt(std::move(built));
    return root;
}

Object* World::instantiate(std::string_view templatePath, Vec3 position, Quat rotation) {
    auto t = assets_.load<Template>(templatePath);
    return instantiate(*t, position, rotation);
}

std::shared_ptr<Template> World::loadResource(std::string_view path) {
    // "enemy" loads "resources/enemy.json".
    return assets_.load<Template>("resources/" + std::string(path) + ".json");
}

// --- scenes ---

void World::loadBuildList(std::string_view path) {
    json doc = assets_.readJson(path);
    std::string file(path);
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
        throw ContentError(file, "", "scenes", "expected a list of scene files");
    // Collected in locals and moved into the members at the end, so a malformed file throws
    // without disturbing the list in use.
    std::vector<std::string> list;
    for (auto& s : doc["scenes"]) {
        if (!s.is_string() && !s.is_null())
            throw ContentError(file, "", "scenes", "expected scene paths");
        // A null entry keeps its place, so later indices do not shift, but its empty path makes
        // loading it fail as not in the build list.
        list.push_back(s.is_string() ? s.get<std::string>() : "");
    }
    std::map<std::string, int, std::less<>> named;
    if (doc.contains("named")) {
        if (!doc["named"].is_object()) throw ContentError(file, "", "named", "expected an object");
        for (auto& [name, p] : doc["named"].items()) {
            if (!p.is_string()) throw ContentError(file, "", "named." + name, "expected a scene path");
            // Named scenes follow the numbered ones: after 3 numbered scenes, named ones get
            // indices from 3 up.
            named[name] = static_cast<int>(list.size());
            list.push_back(p.get<std::string>());
        }
    }
    buildList_ = std::move(list);
    namedScenes_ = std::move(named);
}

const std::string& World::scenePath(int index) const {
    static const std::string none;
    // The shared empty string lets callers treat a bad index and a null entry alike, with one test
    // for empty().
    if (index < 0 || index >= sceneCount()) return none;
    return buildList_[static_cast<size_t>(index)];
}

int World::sceneIndexByName(std::string_view name) const {
    auto it = namedScenes_.find(name);
    return it == namedScenes_.end() ? -1 : it->second;
}

// Records the request; the switch happens at the end of the frame, and the last call in a frame
// wins.
void World::loadScene(int buildIndex) { pendingScene_ = buildIndex; }

std::shared_ptr<SceneLoad> World::loadSceneAsync(int buildIndex) {
    auto load = std::make_shared<SceneLoad>();
    load->index_ = buildIndex;
    load->file_ = scenePath(buildIndex);
    if (load->file_.empty()) {
        load->error_ = "scene " + std::to_string(buildIndex) + " is not in the build list";
        logError(load->error_);
        // Already done when returned, and not added to asyncLoads_, so the caller can read the
        // error at once.
        load->done_ = true;
        return load;
    }
    // Reading and parsing happen on a worker; building waits for the main
    // thread. The browser build has no threads: there the main thread reads
    // the scene at the end of the frame that asked for it.
#ifdef __EMSCRIPTEN__
    constexpr std::launch kWorker = std::launch::deferred;
#else
    constexpr std::launch kWorker = std::launch::async;
#endif
    Assets* assets = &assets_;
    std::string file = load->file_;
    // The task gets the asset store and its own copy of the path, and returns plain JSON. An
    // exception is kept in the future until get() rethrows it in switchSceneIfDue().
    load->parsed_ = std::async(kWorker, [assets, file] {
        return json{{"objects", expandSceneDocument(assets->readJson(file), *assets, file)}};
    });
    asyncLoads_.push_back(load);
    return load;
}

void World::loadSceneNow(int buildIndex) {
    const std::string& file = scenePath(buildIndex);
    if (file.empty())
        throw ContentError("build.json", "", "scenes",
                           "scene " + std::to_string(buildIndex) + " is not in the build list");
    loadSceneFileNow(file, buildIndex);
}

void World::loadSceneFileNow(const std::string& file, int buildIndex) {
    json doc{{"objects", expandSceneDocument(assets_.readJson(file), assets_, file)}};
    replaceScene(doc, file, buildIndex);
}

void World::replaceScene(const json& doc, const std::string& file, int index) {
    // Build first: a scene that fails to load leaves the current one standing.
    BuiltObjects built = buildObjects(*this, assets_, doc["objects"], file);
    // Systems hear of the change while the old objects still exist, and after the new scene has
    // been built successfully.
    for (auto& [order, s] : systems_) s->sceneWillChange(*this);
    // The new objects are not listed before adopt(), so this loop cannot reach them.
    for (Object* r : roots())
        if (!r->persistent_) destroy(r);
    processDestroyQueue();
    reapObjects();
    // Set between the two scenes: old onDestroy hooks still see the old index and name, new
    // onCreate hooks see the new ones.
    activeScene_ = index;
    activeSceneName_ = file;
    adopt(std::move(built));
}

void World::switchSceneIfDue() {
    for (size_t i = 0; i < asyncLoads_.size();) {
        auto& l = asyncLoads_[i];
        // Headless runs wait for a load that may activate, so that a run
        // does not depend on how fast the worker thread was.
        if (!l->ready_ && l->parsed_.valid() &&
            ((waitForBackgroundLoads && l->allowSceneActivation) ||
             l->parsed_.wait_for(std::chrono::seconds(0)) != std::future_status::timeout)) {
            try {
                // A deferred load reports deferred rather than timeout from wait_for(), so it also
                // gets here, and get() does the reading on this thread.
                l->ready_ = l->parsed_.get();
            } catch (const std::exception& e) {
                l->error_ = e.what();
                logError(l->error_);
                l->done_ = true;
            }
        }
        // Kept apart from the parsing step, since a load may stay ready for many frames until
        // activation is allowed.
        if (l->ready_ && l->allowSceneActivation && !l->done_) {
            try {
                replaceScene(*l->ready_, l->file_, l->index_);
            } catch (const std::exception& e) {
                l->error_ = e.what();
                logError(l->error_);
            }
            l->done_ = true;
            l->ready_.reset();
        }
        if (l->done_) asyncLoads_.erase(asyncLoads_.begin() + static_cast<long>(i));
        else ++i;
    }
    // Comes after the background loads, so if both are due in one frame, the scene asked for by
    // loadScene() is the one left standing.
    if (pendingScene_) {
        int index = *pendingScene_;
        // Cleared first, so a hook of the new scene can request another switch, which then waits
        // for the next frame.
        pendingScene_.reset();
        try {
            loadSceneNow(index);
        } catch (const std::exception& e) {
            logError(e.what());
        }
    }
}

// --- frame ---

void World::addSystem(System* s, int order) {
    // The world borrows this pointer and does not own it; call removeSystem() before the system is
    // destroyed. It runs after existing systems of equal order.
    systems_.emplace_back(order, s);
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
}

void World::removeSystem(System* s) {
    systems_.erase(std::remove_if(systems_.begin(), systems_.end(), [s](auto& e) { return e.second == s; }),
                   systems_.end());
}

void World::runPendingStarts() {
    // Repeats because onStart may create components that need starting too. After 16 rounds the
    // rest waits for the next call.
    for (int guard = 0; guard < 16 && !pendingStart_.empty(); ++guard) {
        auto pending = std::move(pendingStart_);
        pendingStart_.clear();
        for (Component* c : pending) {
            // A component disabled before its start is dropped here; componentGoesLive() queues it
            // again when it is next enabled.
            if (!*c->alive_ || c->started_ || !c->live_ || c->destroying_) continue;
            c->started_ = true;
            c->onStart();
        }
    }
}

void World::deliver(void (Component::*hook)()) {
    // Components added by a hook wait for the next delivery. Indexing is needed because such an
    // addition can reallocate the list.
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updateList_[i];
        if (c->live_ && c->started_ && !c->destroying_) (c->*hook)();
    }
}

void World::frame(double realDelta) {
    Time& t = time_;
    // With a maximum of 0.1, a stall of 0.5 s counts as 0.1 s.
    t.unscaledDeltaTime = static_cast<float>(std::min(realDelta, static_cast<double>(t.maximumDeltaTime)));
    // Clamped after the scale too, so that a large time scale owes the physics
    // no more than one long frame would; a negative or NaN scale stops time.
    const float scaled = t.unscaledDeltaTime * t.timeScale;
    t.deltaTime = scaled > 0 ? std::min(scaled, t.maximumDeltaTime) : 0.0f;
    t.time += t.deltaTime;
    t.unscaledTime += t.unscaledDeltaTime;
    // Not clamped, so wait::realtime() counts a stall in full, unlike unscaledTime.
    t.realtimeSinceStartup += realDelta;
    ++t.frameCount;

    // 2. physics steps on scaled time
    fixedAccumulator_ += t.deltaTime;
    const float frameDelta = t.deltaTime;
    // Frames of 0.05 s with a step of 0.02 give two steps and carry 0.01 over. The small slack
    // keeps rounding from pushing a step that is due into the next frame.
    for (int steps = 0; t.fixedDeltaTime > 0 && fixedAccumulator_ + 1e-7 >= t.fixedDeltaTime; ++steps) {
        if (steps == t.maximumFixedSteps) {
            // A physics step too short for the frame: drop what is owed beyond the cap.
            fixedAccumulator_ = std::fmod(fixedAccumulator_, static_cast<double>(t.fixedDeltaTime));
            break;
        }
        fixedAccumulator_ -= t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        // Hooks and systems read the step length as deltaTime during the step; the frame's value
        // is put back afterwards.
        t.deltaTime = t.fixedDeltaTime;
        // Within the loop, so components created in one step are started before the next step
        // reaches them.
        runPendingStarts();
        deliver(&Component::onFixedUpdate);
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->fixedStep(*this);
        t.inFixedStep = false;
        t.deltaTime = frameDelta;
    }

    // 3. input
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->input(*this);
    // 4. updates
    runPendingStarts();
    deliver(&Component::onUpdate);
    // 5. routines
    tickRoutines(false);
    // 6. late systems and late updates
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->update(*this);
    deliver(&Component::onLateUpdate);
    // 7. render
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->render(*this);
    // 8. end of frame
    tickRoutines(true);
    // After rendering and the end of frame routines, which therefore still find objects destroyed
    // during this frame.
    processDestroyQueue();
    reapObjects();
    // Last of the object work: the new scene gets onCreate and onEnable here, and its first
    // onStart in the next frame.
    switchSceneIfDue();
    input().endFrame();
}

void World::applicationPause(bool paused) {
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i)
        if (updateList_[i]->live_) updateList_[i]->onApplicationPause(paused);
}

void World::applicationQuit() {
    quitRequested_ = true;
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i)
        if (updateList_[i]->live_) updateList_[i]->onApplicationQuit();
}

// --- routines ---

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown to learn its type. After this handler the coroutine counts as done, so
        // stepRoutine() ends it normally, and a routine awaiting it goes on as if it had returned.
        throw;
    } catch (const std::exception& e) {
        logError(std::string("routine ended by an error: ") + e.what());
    } catch (...) {
        logError("routine ended by an unknown error");
    }
}

RoutineId World::startRoutine(Component& owner, Routine r) {
    // Ownership of the coroutine frame passes to the slot; from here the world has to destroy it.
    Routine::Handle h = r.release();
    if (!h) return {};
    uint64_t id = nextRoutineId_++;
    routines_.push_back(RoutineSlot{id, &owner, owner.alive_, h});
    // Runs at once up to its first wait.
    RoutineSlot& slot = routines_.back();
    if (stepRoutine(slot, false)) {
        // The slot is not erased here, because a routine may start another while tickRoutines() is
        // walking the list.
        slot.stopped = true;  // finished already; swept at the next tick
        if (slot.handle) { slot.handle.destroy(); slot.handle = {}; }
    }
    return RoutineId{id};
}

void World::stopRoutine(RoutineId id) {
    for (auto& r : routines_)
        if (r.id == id.value) {
            r.stopped = true;
            // A routine that stops itself is still executing, so its frame must not be destroyed
            // yet; stepRoutine() does that once resume() returns.
            if (!r.running && r.handle) { r.handle.destroy(); r.handle = {}; }
        }
}

void World::stopAllRoutines(Component& owner) {
    for (auto& r : routines_)
        if (r.owner == &owner && !r.stopped) {
            r.stopped = true;
            if (!r.running && r.handle) { r.handle.destroy(); r.handle = {}; }
        }
}

void World::armWait(Routine::promise_type& p) {
    switch (p.wait.kind) {
        // Turns the relative wait into a deadline: 0.5 s begun at time 10 ends at 10.5.
        case WaitKind::GameTime: p.deadline = time_.time + p.wait.seconds; break;
        case WaitKind::RealTime: p.deadline = time_.realtimeSinceStartup + p.wait.seconds; break;
        default: p.deadline = 0; break;
    }
    // Lets stepRoutine() hold most waits until a later frame, so that seconds(0) resumes on the
    // next frame and not in this one.
    p.armedFrame = time_.frameCount;
}

bool World::stepRoutine(RoutineSlot& slot, bool endOfFrame) {
    // Returns true when the routine has finished.
    for (int guard = 0; guard < 1024; ++guard) {
        if (slot.stopped || !slot.handle) return true;
        auto lock = slot.ownerAlive.lock();
        // The owner is gone, so the routine must not run again; the caller destroys its frame.
        if (!lock || !*lock) {
            slot.stopped = true;
            return true;
        }
        // With nested routines, the innermost one holds the current wait.
        Routine::Handle h = slot.handle;
        while (h.promise().child) h = h.promise().child;
        auto& p = h.promise();
        bool ready = false;
        const bool laterFrame = time_.frameCount > p.armedFrame;
        switch (p.wait.kind) {
            // Covers a routine not yet begun and a parent whose nested routine has just ended.
            case WaitKind::None: ready = true; break;
            case WaitKind::NextFrame: ready = !endOfFrame && laterFrame; break;
            case WaitKind::GameTime: ready = !endOfFrame && laterFrame && time_.time + 1e-9 >= p.deadline; break;
            case WaitKind::RealTime:
                ready = !endOfFrame && laterFrame && time_.realtimeSinceStartup + 1e-9 >= p.deadline;
                break;
            // Needs no later frame: a wait begun in the updates ends in this frame's last tick.
            // One begun in that tick is armed and returns, so it resumes once per frame.
            case WaitKind::EndOfFrame: ready = endOfFrame; break;
            case WaitKind::Until: ready = !endOfFrame && laterFrame && p.wait.until && p.wait.until(); break;
        }
        if (!ready) return false;
        // Awaiting a nested routine sets no wait on the parent, so an old one left here would hold
        // the parent back after the child ends.
        p.wait = Wait{};
        slot.running = true;
        h.resume();
        slot.running = false;
        // Stopped from within while running; the frame can be destroyed now that control has come
        // back.
        if (slot.stopped) {
            if (slot.handle) { slot.handle.destroy(); slot.handle = {}; }
            return true;
        }
        if (h.done()) {
            auto parent = h.promise().parent;
            if (!parent) {
                slot.handle.destroy();
                slot.handle = {};
                return true;
            }
            // Unlinked before the child is destroyed, so the next pass finds the parent as the
            // innermost routine.
            parent.promise().child = {};
            h.destroy();
            continue;  // the parent goes on at once
        }
        if (h.promise().child) continue;  // a nested routine starts at once
        armWait(h.promise());
        return false;
    }
    // Reached when nested routines keep starting and ending without a wait. The current one has no
    // wait set, so the next tick carries on from there.
    return false;
}

void World::tickRoutines(bool endOfFrame) {
    // Routines started during this tick have already run to their first wait in startRoutine(), so
    // they are left for the next tick.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineSlot& slot = routines_[i];
        if (slot.stopped || !slot.handle) continue;
        if (stepRoutine(slot, endOfFrame)) {
            slot.stopped = true;
            if (slot.handle) { slot.handle.destroy(); slot.handle = {}; }
        }
    }
    // Slots still marked as running are kept, as stepRoutine() has yet to finish with them.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const RoutineSlot& s) { return s.stopped && !s.running; }),
                    routines_.end());
}

}  // namespace clamber
