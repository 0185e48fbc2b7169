/*
 * Turns the command line into one run of the game. appMain parses the arguments through the option
 * table and hands the result to runApp, which builds an AppRun, lets begin prepare the world, back
 * end, first scene and driver, and then calls frame until it returns false. Registration functions
 * fill function-local tables, which must be complete before parsing or the run reads them. Within
 * a frame the order is fixed: scenario steps, driver, events, world, presentation. The same file
 * writes the JSON state dumps and holds the data folder, seed and headless flag for the rest of
 * the program.
 */
#include "engine/app/app.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <utility>

#include "engine/app/scenario.h"
#include "engine/app/watch.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "engine/services/platform.h"
#include "engine/services/random.h"
#include "engine/services/startup.h"

namespace clamber {

namespace fs = std::filesystem;

namespace {

struct ToolEntry {
    int argCount;
    AppTool tool;
};
// This table and the ones after it are function-local statics, built on first use. Static
// initialisers in other files can therefore register into them whatever order they run in.
std::map<std::string, ToolEntry>& tools() {
    static std::map<std::string, ToolEntry> t;
    return t;
}
AppDriverFactory& driverFactory() {
    static AppDriverFactory f;
    return f;
}
std::vector<std::pair<std::string, std::function<nlohmann::json(World&)>>>& dumpSections() {
    static std::vector<std::pair<std::string, std::function<nlohmann::json(World&)>>> d;
    return d;
}
BackendFactory& windowedFactory() {
    static BackendFactory f;
    return f;
}
uint64_t& runSeedSlot() {
    static uint64_t s = 0;
    return s;
}
fs::path& dataDirSlot() {
    static fs::path p;
    return p;
}

// Accepts the text only if all of it is a number: "12" gives 12, while "12a" stops after two of
// three characters and gives false. Empty or out-of-range text makes stoll throw, which also gives
// false. On false, out may already have been written, so callers must not use it.
bool parseInt(const std::string& s, long long& out) {
    try {
        size_t used = 0;
        out = std::stoll(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

// Reports a fixed 1920x1080 screen and a constant 1/60 s per frame without waiting, so neither the
// machine's display nor its speed enters the game state.
class HeadlessBackend : public Backend {
public:
    bool start(World& world) override {
        input().setScreenSize({1920, 1080});
        (void)world;
        return true;
    }
    bool pumpEvents(World&) override { return true; }
    double present(World&) override { return 1.0 / 60.0; }
};

// Builds one object's entry without its children. "text" comes from the first living component
// that has any, and "fields" appears only when a chosen type matched something.
nlohmann::json dumpObject(Object& o, const std::vector<const ComponentType*>& chosen) {
    nlohmann::json j;
    j["path"] = o.path();
    j["tag"] = o.tag();
    j["active"] = o.activeInHierarchy();
    Vec3 p = o.transform().position();
    j["position"] = {p.x, p.y, p.z};
    for (auto& c : o.components())
        if (c->alive())
            if (const std::string* t = c->dumpText()) {
                j["text"] = *t;
                break;
            }
    if (!chosen.empty()) {
        nlohmann::json fields = nlohmann::json::object();
        for (auto& c : o.components()) {
            if (!c->alive()) continue;
            const Component& comp = *c;
            // typeid on a reference to a polymorphic object gives its run-time class, which is
            // what the registry is searched by; components of unregistered classes are left out.
            const ComponentType* t = Registry::instance().find(std::type_index(typeid(comp)));
            if (!t) continue;
            // A chosen base type also selects components derived from it, listed under their own
            // type name. The break keeps a component that matches several chosen types from being
            // dumped more than once.
            for (const ComponentType* want : chosen)
                if (t->isA(want)) {
                    nlohmann::json values = nlohmann::json::object();
                    t->dumpFields(*c, values);
                    fields[t->name] = std::move(values);
                    break;
                }
        }
        if (!fields.empty()) j["fields"] = std::move(fields);
    }
    return j;
}

// Lists parents before their children in one flat array. A dead object ends the walk for its whole
// subtree, while an inactive one is still listed, with "active" false.
void dumpTree(Object& o, const std::vector<const ComponentType*>& chosen, nlohmann::json& out) {
    if (!o.alive()) return;
    out.push_back(dumpObject(o, chosen));
    for (Transform* c : o.transform().children()) dumpTree(c->object(), chosen, out);
}

// The game's own options; facilities add theirs through addAppOption.
std::vector<AppOption> builtinOptions() {
    // The option lambdas capture this helper by value because they live on in the table after this
    // function has returned.
    auto number = [](const std::string& name, const std::string& v, long long& n, bool nonNegative) {
        if (!parseInt(v, n) || (nonNegative && n < 0)) return name + " takes a whole number, not '" + v + "'";
        return std::string();
    };
    return {
        {"--help", "", "list the options and stop",
         [](const std::string&, AppOptions& o) { o.help = true; return std::string(); }},
        {"--headless", "", "no window and no sound; every frame is 1/60 s, as fast as the machine goes",
         [](const std::string&, AppOptions& o) { o.headless = true; return std::string(); }},
        {"--scene", "N|NAME", "start in scene N of the build list, or a named scene (gallery)",
         [](const std::string& v, AppOptions& o) { o.scene = v; return std::string(); }},
        {"--frames", "N", "stop cleanly after N frames",
         [number](const std::string& v, AppOptions& o) {
             long long n = 0;
             std::string e = number("--frames", v, n, true);
             if (e.empty()) o.frames = n;
             return e;
         }},
        {"--seed", "N", "seed of the random numbers (default: a new one each run)",
         [number](const std::string& v, AppOptions& o) {
             long long n = 0;
             std::string e = number("--seed", v, n, false);
             // Negative seeds are allowed and wrap to the unsigned range: -1 becomes
             // 18446744073709551615.
             if (e.empty()) o.seed = static_cast<uint64_t>(n);
             return e;
         }},
        {"--data-dir", "DIR", "keep saved files in DIR instead of the per-user folder",
         [](const std::string& v, AppOptions& o) { o.dataDir = v; return std::string(); }},
        {"--content", "DIR", "read content from DIR instead of the shipped content/",
         [](const std::string& v, AppOptions& o) { o.contentDir = v; return std::string(); }},
        {"--scenario", "FILE", "replay the scripted input of FILE and write its dumps (docs/automation.md)",
         [](const std::string& v, AppOptions& o) { o.scenario = v; return std::string(); }},
        {"--watch", "", "reload the scene when a map or template it uses is saved (docs/tiled.md)",
         [](const std::string&, AppOptions& o) { o.watch = true; return std::string(); }},
        {"--platform", "android|iphone|desktop", "behave as on that platform (touch input on phones)",
         [](const std::string& v, AppOptions&) {
             // This takes effect during parsing rather than through AppOptions, so the platform is
             // already overridden when the run begins.
             if (v == "android") overrideRuntimePlatform(RuntimePlatform::Android);
             else if (v == "iphone") overrideRuntimePlatform(RuntimePlatform::IPhone);
             else if (v == "desktop") overrideRuntimePlatform(RuntimePlatform::Desktop);
             else return std::string("--platform takes android, iphone or desktop");
             return std::string();
         }},
    };
}

struct OptionTable {
    std::vector<AppOption> options = builtinOptions();
    // Must stay declared after options, since members are initialised in declaration order and
    // this takes the size before any other option is added. appHelp uses it as the boundary
    // between the two groups.
    size_t builtins = options.size();
};
OptionTable& optionTable() {
    static OptionTable t;
    return t;
}

// Does nothing unless the variable is set and non-empty. Seconds and nanoseconds are joined into
// one number: 12 s and 5 ns are written as 12000000005.
void reportFirstFrame() {
    const char* file = std::getenv("CLAMBER_FIRST_FRAME_FILE");
    if (!file || !*file) return;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (FILE* f = std::fopen(file, "w")) {
        std::fprintf(f, "%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
        std::fclose(f);
    }
}

}  // namespace

void addAppOption(AppOption option) {
    auto& list = optionTable().options;
    // Replacing in place keeps the option's position, so a replaced built-in still counts among
    // the first builtins entries that appHelp prints unsorted.
    for (auto& o : list)
        if (o.name == option.name) {
            o = std::move(option);
            return;
        }
    list.push_back(std::move(option));
}

std::string appHelp() {
    const OptionTable& t = optionTable();
    // The game's own options first, then the others by name, so the listing
    // does not depend on the order static initialisers ran in.
    std::vector<const AppOption*> rest;
    for (size_t i = t.builtins; i < t.options.size(); ++i) rest.push_back(&t.options[i]);
    std::sort(rest.begin(), rest.end(), [](const AppOption* a, const AppOption* b) { return a->name < b->name; });
    std::vector<const AppOption*> all;
    for (size_t i = 0; i < t.builtins; ++i) all.push_back(&t.options[i]);
    all.insert(all.end(), rest.begin(), rest.end());
    // The width is that of the longest name plus argument, with one space between them. If it is
    // 33, "--scene N|NAME" with its 14 characters gets 33 - 14 + 2 = 21 spaces, and the help texts
    // line up.
    size_t width = 0;
    for (const AppOption* o : all)
        width = std::max(width, o->name.size() + (o->argument.empty() ? 0 : o->argument.size() + 1));
    std::string out = "usage: clamber [options]\n";
    for (const AppOption* o : all) {
        std::string left = o->name + (o->argument.empty() ? "" : " " + o->argument);
        out += "  " + left + std::string(width - left.size() + 2, ' ') + o->help + "\n";
    }
    return out;
}

// Names must match exactly, so "--seed=5" is unknown and "--seed 5" is right. Options apply from
// left to right as they are read, which lets a repeated one override its earlier value; on an
// error, those already applied stay in o.
bool parseOptions(int argc, char** argv, AppOptions& o, std::string& error) {
    const auto& table = optionTable().options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto it = std::find_if(table.begin(), table.end(), [&](const AppOption& opt) { return opt.name == a; });
        if (it == table.end()) {
            error = "unknown option '" + a + "' (clamber --help lists them)";
            return false;
        }
        std::string v;
        if (!it->argument.empty()) {
            if (i + 1 >= argc) {
                error = a + " needs a value (" + it->argument + ")";
                return false;
            }
            // Takes the next argument as the value whatever it looks like, even if it starts with
            // dashes, and moves i past it so that it is not read as an option.
            v = argv[++i];
        }
        error = it->apply(v, o);
        if (!error.empty()) return false;
    }
    return true;
}

const fs::path& dataDir() {
    if (dataDirSlot().empty()) {
        // Asked once and then kept in the slot. SDL hands over ownership of the string, hence
        // SDL_free; without a preference path, a folder under the current directory is used.
        if (char* p = SDL_GetPrefPath("Clamber", "Clamber")) {
            dataDirSlot() = p;
            SDL_free(p);
        } else {
            dataDirSlot() = fs::current_path() / "clamber-data";
        }
    }
    return dataDirSlot();
}

void setDataDir(fs::path dir) {
    std::error_code ec;
    // The error_code form does not throw; the path is stored whether or not the folder could be
    // made.
    fs::create_directories(dir, ec);
    dataDirSlot() = std::move(dir);
}

void flushDataDir() {
#ifdef __EMSCRIPTEN__
    EM_ASM({ if (Module.clamberFlush) Module.clamberFlush(); });
#endif
}

std::vector<fs::path> contentRoots(const AppOptions& o) {
    std::vector<fs::path> roots;
    // The option replaces only this first root. A build with generated content still adds that
    // folder after it.
    roots.push_back(o.contentDir.empty() ? fs::path(CLAMBER_DEFAULT_CONTENT) : o.contentDir);
#ifdef CLAMBER_GENERATED_CONTENT
    roots.push_back(CLAMBER_GENERATED_CONTENT);
#endif
    return roots;
}

std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

void setWindowedBackendFactory(BackendFactory f) { windowedFactory() = std::move(f); }

std::unique_ptr<Backend> makeWindowedBackend() {
    // Null when no factory was installed, which begin checks before using the result.
    return windowedFactory() ? windowedFactory()() : nullptr;
}

void addAppTool(std::string option, std::string argument, std::string help, AppTool tool) {
    // Copied first because option is moved away below, while the lambda needs the name each time
    // it is applied. The lambda leaves the name, then the value if there is one, in extra, where
    // begin looks for a tool to run.
    const std::string name = option;
    tools()[option] = {argument.empty() ? 0 : 1, std::move(tool)};
    addAppOption({std::move(option), std::move(argument), std::move(help),
                  [name](const std::string& v, AppOptions& o) {
                      o.extra.push_back(name);
                      if (tools()[name].argCount > 0) o.extra.push_back(v);
                      return std::string();
                  }});
}

uint64_t runSeed() { return runSeedSlot(); }

void setAppDriver(AppDriverFactory make) { driverFactory() = std::move(make); }

// Holds a request made while the game is running, apart from driverFactory, which supplies the
// driver for the start of a run. AppRun::frame empties this slot before the next frame.
static AppDriverFactory& pendingDriver() {
    static AppDriverFactory f;
    return f;
}

void startAppDriver(AppDriverFactory make) { pendingDriver() = std::move(make); }

static bool& headlessRun() {
    static bool h = false;
    return h;
}

bool appHeadless() { return headlessRun(); }

void addDumpSection(std::string key, std::function<nlohmann::json(World&)> make) {
    dumpSections().emplace_back(std::move(key), std::move(make));
}

nlohmann::json dumpState(World& world, const std::vector<std::string>& fieldsOf) {
    std::vector<const ComponentType*> chosen;
    // Names that are not registered are skipped without an error.
    for (const std::string& name : fieldsOf)
        if (const ComponentType* t = Registry::instance().find(name)) chosen.push_back(t);
    nlohmann::json d;
    d["frame"] = world.time().frameCount;
    d["scene"] = world.activeSceneIndex();
    d["time"] = world.time().time;
    d["timeScale"] = world.time().timeScale;
    d["data"] = nlohmann::json::object();
    d["prefs"] = nlohmann::json::object();
    // "data" and "prefs" were set to empty objects above so that both keys exist even if nothing
    // registered them; a section with the same key replaces the placeholder.
    for (auto& [key, make] : dumpSections()) d[key] = make(world);
    nlohmann::json objects = nlohmann::json::array();
    for (Object* r : world.roots()) dumpTree(*r, chosen, objects);
    d["objects"] = std::move(objects);
    return d;
}

namespace {

// One run of the game, kept off the stack: in the browser the page's main
// loop calls frame() once per animation frame after runApp has returned.
class AppRun {
public:
    explicit AppRun(const AppOptions& opt) : opt_(opt) {}

    // Everything before the first frame; an exit code when the run is over
    // before it began, else nothing.
    std::optional<int> begin() {
        // The default folder is passed through setDataDir too, because that is the call that
        // creates it on disk.
        if (!opt_.dataDir.empty()) setDataDir(opt_.dataDir);
        else setDataDir(dataDir());
        headlessRun() = opt_.headless;
        // Drops a request left over from an earlier run in the same process.
        pendingDriver() = nullptr;

        if (!opt_.scenario.empty()) {
            std::string error;
            if (!loadScenario(opt_.scenario, scenario_, error)) {
                logError(error);
                return 2;
            }
        }
        // The command line wins over the scenario, and a random seed is the last resort: --seed 7
        // with a scenario seed of 3 gives 7. The value is kept for runSeed so that an unseeded run
        // can be repeated.
        uint64_t seed = opt_.seed ? *opt_.seed : scenario_.seed.value_or(static_cast<uint64_t>(std::random_device{}()));
        random().seed(seed);
        runSeedSlot() = seed;

        input().reset();
        world_ = std::make_unique<World>(contentRoots(opt_));
        World& world = *world_;
        // Headless runs wait for loads, so the state at a given frame does not depend on how fast
        // files were read.
        world.waitForBackgroundLoads = opt_.headless;
        // Made before the first file is read, so that it sees every one.
        if (opt_.watch) watcher_ = std::make_unique<ContentWatcher>(world);
        try {
            world.loadBuildList();
        } catch (const ContentError& e) {
            logError(e.what());
            return 1;
        }

        // A tool runs once the build list is loaded but before any back end exists, so it opens no
        // window. Only the first entry is looked up as a tool; everything after it is passed on as
        // arguments, including the name of a second tool. Its return value ends the run.
        if (!opt_.extra.empty()) {
            auto it = tools().find(opt_.extra.front());
            std::vector<std::string> args(opt_.extra.begin() + 1, opt_.extra.end());
            return it->second.tool(args, world);
        }

        backend_ = opt_.headless ? makeHeadlessBackend() : makeWindowedBackend();
        if (!backend_) {
            logError("this build has no windowed back end; run with --headless");
            return 1;
        }
        if (!backend_->start(world)) return 1;

        int sceneIndex = 0;
        std::string sceneName = opt_.scene;
        // A scene on the command line takes precedence over the scenario's, which is turned into
        // text so that both go through the same lookup and checks.
        if (sceneName.empty() && scenario_.scene) sceneName = std::to_string(*scenario_.scene);
        if (!sceneName.empty()) {
            long long n = 0;
            // Text that is wholly a number is taken as an index, so a scene named only with digits
            // cannot be chosen by name. The check below covers both routes and also rejects a
            // build list entry with an empty path.
            if (parseInt(sceneName, n)) sceneIndex = static_cast<int>(n);
            else sceneIndex = world.sceneIndexByName(sceneName);
            if (sceneIndex < 0 || sceneIndex >= world.sceneCount() || world.scenePath(sceneIndex).empty()) {
                logError("no scene '" + sceneName + "' in the build list");
                backend_->stop(world);
                return 1;
            }
        }

        // A start-up resource or the first scene that cannot be loaded stops the
        // game before its first frame, with the reason shown and a failing exit.
        try {
            // The hooks come before the scene, so what they load is in place when its objects are
            // created.
            runStartupHooks(world);
            world.loadSceneNow(sceneIndex);
        } catch (const ContentError& e) {
            logError(std::string("start-up: ") + e.what());
            backend_->showStartError(e.what());
            backend_->stop(world);
            return 1;
        }
        player_ = std::make_unique<ScenarioPlayer>(scenario_, world);
        // Made last because a driver needs the first scene to be loaded; no factory means no
        // driver.
        driver_ = driverFactory() ? driverFactory()(world, opt_) : nullptr;
        return std::nullopt;
    }

    // One frame; false when the run is over.
    bool frame() {
        World& world = *world_;
        if (!opt_.scenario.empty()) {
            // Steps for frame_ run before that frame is simulated, so their input is seen by it. A
            // failed step exits with 2, while Quit keeps the current code.
            ScenarioPlayer::Result r = player_->runStepsFor(frame_);
            if (r == ScenarioPlayer::Result::Failed) { code_ = 2; return false; }
            if (r == ScenarioPlayer::Result::Quit) return false;
            // The end of the script ends the run only if nothing else sets its length. With
            // --frames 600, a script that is done at frame 100 lets the game go on to 600.
            if (r == ScenarioPlayer::Result::Finished && !opt_.frames && !driver_) return false;
        }
        // Tested before the frame runs: --frames 3 simulates frames 0, 1 and 2 and stops when
        // frame_ is 3. The scenario's steps for frame 3 have run by then, so a dump there shows
        // the final state.
        if (opt_.frames && frame_ >= *opt_.frames) {
            if (driver_) code_ = driver_->framesRanOut(world);
            return false;
        }
        // The exchange empties the slot before the factory is called, so one request makes one
        // driver.
        if (AppDriverFactory make = std::exchange(pendingDriver(), nullptr)) driver_ = make(world, opt_);
        if (driver_) {
            if (std::optional<int> end = driver_->beforeFrame(world, frame_)) {
                code_ = *end;
                return false;
            }
            // Asked after beforeFrame, so a driver can finish during its last call. The frame
            // still runs, and with the driver gone its time step is the measured one again.
            if (driver_->finished()) driver_.reset();
        }
        if (!backend_->pumpEvents(world)) return false;
        // The step is the duration returned by the previous present, since this frame's own is not
        // known yet; the first frame uses 1/60 s.
        world.frame(dt_);
        dt_ = backend_->present(world);
        if (frame_ == 0) reportFirstFrame();
        if (watcher_) watcher_->tick(dt_);
        // A driver plays ahead on copies of the game, which step 1/60 s a
        // frame; the window keeps to the same steps so it shows what they saw.
        if (driver_) dt_ = 1.0 / 60.0;
        ++frame_;
        // Read after the frame is presented, so the frame in which the game asks to quit is
        // completed and shown.
        return !world.quitRequested();
    }

    World& world() { return *world_; }

    int end() {
        // The world is told about the quit while the back end is still running, and only then is
        // the back end stopped.
        world_->applicationQuit();
        backend_->stop(*world_);
        return code_;
    }

private:
    AppOptions opt_;
    Scenario scenario_;
    // Members are destroyed in reverse order, so the watcher, driver, player and back end all go
    // before the world they worked with. Keep the world declared ahead of them.
    std::unique_ptr<World> world_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<ScenarioPlayer> player_;
    std::unique_ptr<AppDriver> driver_;
    std::unique_ptr<ContentWatcher> watcher_;
    long long frame_ = 0;
    double dt_ = 1.0 / 60.0;
    int code_ = 0;
};

}  // namespace

#ifdef __EMSCRIPTEN__
namespace {
AppRun* g_pageRun = nullptr;  // the run the page's main loop drives
}  // namespace

// The page's look at the running game (window.clamber.state() in the
// page's script, used by the browser test): an automation dump as JSON.
extern "C" EMSCRIPTEN_KEEPALIVE const char* clamber_dump_state() {
    // Static so that the returned pointer stays valid after the call; the next call overwrites the
    // text.
    static std::string text;
    text = g_pageRun ? dumpState(g_pageRun->world()).dump() : "null";
    return text.c_str();
}
#endif

int runApp(const AppOptions& opt) {
    auto run = std::make_unique<AppRun>(opt);
    // A code from begin means that the loop never started, so end is not called: begin has already
    // stopped the back end where a scene or start-up failure required it. Exit code 1 stands for a
    // start-up failure and 2 for a scenario that could not be loaded or failed.
    if (std::optional<int> code = run->begin()) return *code;
#ifdef __EMSCRIPTEN__
    // The browser owns the loop: one frame per animation frame, paced to the
    // display. This call does not return.
    g_pageRun = run.release();
    // A rate of 0 ties the callback to the browser's animation frames, and the final 1 simulates
    // an endless loop, so the return below is not reached. The run was released from its
    // unique_ptr because the callback now owns it.
    emscripten_set_main_loop_arg(
        [](void* p) {
            auto* r = static_cast<AppRun*>(p);
            if (r->frame()) return;
            // The loop is cancelled before the run is deleted so that no later callback gets a
            // dangling pointer, and g_pageRun is cleared so that a state dump answers "null".
            emscripten_cancel_main_loop();
            r->end();
            g_pageRun = nullptr;
            delete r;
        },
        g_pageRun, 0, 1);
    return 0;
#else
    while (run->frame()) {
    }
    return run->end();
#endif
}

int appMain(int argc, char** argv) {
    AppOptions opt;
    std::string error;
    // Help is printed only if the whole command line parsed; a bad option anywhere gives exit code
    // 2 instead.
    if (!parseOptions(argc, argv, opt, error)) {
        std::fprintf(stderr, "clamber: %s\n", error.c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(appHelp().c_str(), stdout);
        return 0;
    }
    // Done before runApp, because SDL reads these variables when its subsystems start. The 1
    // overwrites drivers already named in the environment.
    if (opt.headless) {
        // No window, no sound card: SDL's dummy drivers keep every call safe.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        AudioDevice::instance().setEnabled(false);  // sources keep their state, silently
    }
    return runApp(opt);
}

}  // namespace clamber
