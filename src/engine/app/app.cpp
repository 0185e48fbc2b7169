#include "engine/app/app.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "engine/app/scenario.h"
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
std::vector<std::pair<std::string, std::function<nlohmann::json(World&)>>>& dumpSections() {
    static std::vector<std::pair<std::string, std::function<nlohmann::json(World&)>>> d;
    return d;
}
BackendFactory& windowedFactory() {
    static BackendFactory f;
    return f;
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

nlohmann::json dumpObject(Object& o) {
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
    return j;
}

void dumpTree(Object& o, nlohmann::json& out) {
    if (!o.alive()) return;
    out.push_back(dumpObject(o));
    for (Transform* c : o.transform().children()) dumpTree(c->object(), out);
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

bool parseOptions(int argc, char** argv, AppOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--scene") {
            if (!next(o.scene)) return false;
        } else if (a == "--frames") {
            if (!next(v)) return false;
            if (!parseInt(v, n) || n < 0) { error = "--frames takes a whole number, not '" + v + "'"; return false; }
            o.frames = n;
        } else if (a == "--seed") {
            if (!next(v)) return false;
            if (!parseInt(v, n)) { error = "--seed takes a whole number, not '" + v + "'"; return false; }
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--data-dir") {
            if (!next(v)) return false;
            o.dataDir = v;
        } else if (a == "--content") {
            if (!next(v)) return false;
            o.contentDir = v;
        } else if (a == "--scenario") {
            if (!next(v)) return false;
            o.scenario = v;
        } else if (a == "--platform") {
            if (!next(v)) return false;
            if (v == "android") overrideRuntimePlatform(RuntimePlatform::Android);
            else if (v == "iphone") overrideRuntimePlatform(RuntimePlatform::IPhone);
            else if (v == "desktop") overrideRuntimePlatform(RuntimePlatform::Desktop);
            else { error = "--platform takes android, iphone or desktop"; return false; }
        } else if (auto it = tools().find(a); it != tools().end()) {
            o.extra.push_back(a);
            for (int k = 0; k < it->second.argCount; ++k) {
                if (!next(v)) return false;
                o.extra.push_back(v);
            }
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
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

void addAppTool(std::string option, int argCount, AppTool tool) {
    tools()[std::move(option)] = {argCount, std::move(tool)};
}

void addDumpSection(std::string key, std::function<nlohmann::json(World&)> make) {
    dumpSections().emplace_back(std::move(key), std::move(make));
}

nlohmann::json dumpState(World& world) {
    nlohmann::json d;
    d["frame"] = world.time().frameCount;
    d["scene"] = world.activeSceneIndex();
    d["time"] = world.time().time;
    d["timeScale"] = world.time().timeScale;
    d["data"] = nlohmann::json::object();
    d["prefs"] = nlohmann::json::object();
    for (auto& [key, make] : dumpSections()) d[key] = make(world);
    nlohmann::json objects = nlohmann::json::array();
    for (Object* r : world.roots()) dumpTree(*r, objects);
    d["objects"] = std::move(objects);
    return d;
}

int runApp(const AppOptions& opt) {
    if (!opt.dataDir.empty()) setDataDir(opt.dataDir);
    else setDataDir(dataDir());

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

    input().reset();
    World world(contentRoots(opt));
    world.waitForBackgroundLoads = opt.headless;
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
    int code = 0;
    double dt = 1.0 / 60.0;
    for (long long frame = 0;; ++frame) {
        if (!opt.scenario.empty()) {
            ScenarioPlayer::Result r = player.runStepsFor(frame);
            if (r == ScenarioPlayer::Result::Failed) { code = 2; break; }
            if (r == ScenarioPlayer::Result::Quit) break;
            if (r == ScenarioPlayer::Result::Finished && !opt.frames) break;
        }
        if (opt.frames && frame >= *opt.frames) break;
        if (!backend->pumpEvents(world)) break;
        world.frame(dt);
        dt = backend->present(world);
        if (frame == 0) reportFirstFrame();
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
    if (opt.headless) {
        // No window, no sound card: SDL's dummy drivers keep every call safe.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        AudioDevice::instance().setEnabled(false);  // sources keep their state, silently
    }
    return runApp(opt);
}

}  // namespace clamber
