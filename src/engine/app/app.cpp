#include "engine/app/app.h"

#include <SDL.h>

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

bool parseInt(const std::string& s, long long& out) {
    try {
        size_t used = 0;
        out = std::stoll(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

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
            const ComponentType* t = Registry::instance().find(std::type_index(typeid(comp)));
            if (!t) continue;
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

void dumpTree(Object& o, const std::vector<const ComponentType*>& chosen, nlohmann::json& out) {
    if (!o.alive()) return;
    out.push_back(dumpObject(o, chosen));
    for (Transform* c : o.transform().children()) dumpTree(c->object(), chosen, out);
}

// The game's own options; facilities add theirs through addAppOption.
std::vector<AppOption> builtinOptions() {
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
    size_t builtins = options.size();
};
OptionTable& optionTable() {
    static OptionTable t;
    return t;
}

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
            v = argv[++i];
        }
        error = it->apply(v, o);
        if (!error.empty()) return false;
    }
    return true;
}

const fs::path& dataDir() {
    if (dataDirSlot().empty()) {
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
    fs::create_directories(dir, ec);
    dataDirSlot() = std::move(dir);
}

std::vector<fs::path> contentRoots(const AppOptions& o) {
    std::vector<fs::path> roots;
    roots.push_back(o.contentDir.empty() ? fs::path(CLAMBER_DEFAULT_CONTENT) : o.contentDir);
#ifdef CLAMBER_GENERATED_CONTENT
    roots.push_back(CLAMBER_GENERATED_CONTENT);
#endif
    return roots;
}

std::unique_ptr<Backend> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

void setWindowedBackendFactory(BackendFactory f) { windowedFactory() = std::move(f); }

std::unique_ptr<Backend> makeWindowedBackend() {
    return windowedFactory() ? windowedFactory()() : nullptr;
}

void addAppTool(std::string option, std::string argument, std::string help, AppTool tool) {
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
    for (const std::string& name : fieldsOf)
        if (const ComponentType* t = Registry::instance().find(name)) chosen.push_back(t);
    nlohmann::json d;
    d["frame"] = world.time().frameCount;
    d["scene"] = world.activeSceneIndex();
    d["time"] = world.time().time;
    d["timeScale"] = world.time().timeScale;
    d["data"] = nlohmann::json::object();
    d["prefs"] = nlohmann::json::object();
    for (auto& [key, make] : dumpSections()) d[key] = make(world);
    nlohmann::json objects = nlohmann::json::array();
    for (Object* r : world.roots()) dumpTree(*r, chosen, objects);
    d["objects"] = std::move(objects);
    return d;
}

int runApp(const AppOptions& opt) {
    if (!opt.dataDir.empty()) setDataDir(opt.dataDir);
    else setDataDir(dataDir());
    headlessRun() = opt.headless;
    pendingDriver() = nullptr;

    Scenario scenario;
    if (!opt.scenario.empty()) {
        std::string error;
        if (!loadScenario(opt.scenario, scenario, error)) {
            logError(error);
            return 2;
        }
    }
    uint64_t seed = opt.seed ? *opt.seed : scenario.seed.value_or(static_cast<uint64_t>(std::random_device{}()));
    random().seed(seed);
    runSeedSlot() = seed;

    input().reset();
    World world(contentRoots(opt));
    world.waitForBackgroundLoads = opt.headless;
    // Made before the first file is read, so that it sees every one.
    std::unique_ptr<ContentWatcher> watcher = opt.watch ? std::make_unique<ContentWatcher>(world) : nullptr;
    try {
        world.loadBuildList();
    } catch (const ContentError& e) {
        logError(e.what());
        return 1;
    }

    if (!opt.extra.empty()) {
        auto it = tools().find(opt.extra.front());
        std::vector<std::string> args(opt.extra.begin() + 1, opt.extra.end());
        return it->second.tool(args, world);
    }

    std::unique_ptr<Backend> backend = opt.headless ? makeHeadlessBackend() : makeWindowedBackend();
    if (!backend) {
        logError("this build has no windowed back end; run with --headless");
        return 1;
    }
    if (!backend->start(world)) return 1;

    int sceneIndex = 0;
    std::string sceneName = opt.scene;
    if (sceneName.empty() && scenario.scene) sceneName = std::to_string(*scenario.scene);
    if (!sceneName.empty()) {
        long long n = 0;
        if (parseInt(sceneName, n)) sceneIndex = static_cast<int>(n);
        else sceneIndex = world.sceneIndexByName(sceneName);
        if (sceneIndex < 0 || sceneIndex >= world.sceneCount() || world.scenePath(sceneIndex).empty()) {
            logError("no scene '" + sceneName + "' in the build list");
            backend->stop(world);
            return 1;
        }
    }

    // A start-up resource or the first scene that cannot be loaded stops the
    // game before its first frame, with the reason shown and a failing exit.
    try {
        runStartupHooks(world);
        world.loadSceneNow(sceneIndex);
    } catch (const ContentError& e) {
        logError(std::string("start-up: ") + e.what());
        backend->showStartError(e.what());
        backend->stop(world);
        return 1;
    }

    ScenarioPlayer player(scenario, world);
    std::unique_ptr<AppDriver> driver = driverFactory() ? driverFactory()(world, opt) : nullptr;
    int code = 0;
    double dt = 1.0 / 60.0;
    for (long long frame = 0;; ++frame) {
        if (!opt.scenario.empty()) {
            ScenarioPlayer::Result r = player.runStepsFor(frame);
            if (r == ScenarioPlayer::Result::Failed) { code = 2; break; }
            if (r == ScenarioPlayer::Result::Quit) break;
            if (r == ScenarioPlayer::Result::Finished && !opt.frames && !driver) break;
        }
        if (opt.frames && frame >= *opt.frames) {
            if (driver) code = driver->framesRanOut(world);
            break;
        }
        if (AppDriverFactory make = std::exchange(pendingDriver(), nullptr)) driver = make(world, opt);
        if (driver) {
            if (std::optional<int> end = driver->beforeFrame(world, frame)) {
                code = *end;
                break;
            }
            if (driver->finished()) driver.reset();
        }
        if (!backend->pumpEvents(world)) break;
        world.frame(dt);
        dt = backend->present(world);
        if (frame == 0) reportFirstFrame();
        if (watcher) watcher->tick(dt);
        // A driver plays ahead on copies of the game, which step 1/60 s a
        // frame; the window keeps to the same steps so it shows what they saw.
        if (driver) dt = 1.0 / 60.0;
        if (world.quitRequested()) break;
    }
    world.applicationQuit();
    backend->stop(world);
    return code;
}

int appMain(int argc, char** argv) {
    AppOptions opt;
    std::string error;
    if (!parseOptions(argc, argv, opt, error)) {
        std::fprintf(stderr, "clamber: %s\n", error.c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(appHelp().c_str(), stdout);
        return 0;
    }
    if (opt.headless) {
        // No window, no sound card: SDL's dummy drivers keep every call safe.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        AudioDevice::instance().setEnabled(false);  // sources keep their state, silently
    }
    return runApp(opt);
}

}  // namespace clamber
