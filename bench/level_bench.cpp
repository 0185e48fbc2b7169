// Real levels, as the game runs them: every level of the build list with
// the persistent services of start-up, its interface and a player's touch.
//
// BM_LevelFrame/<level>          one headless frame (items_per_second: frames
//                                per second of CPU time; 60 is real time)
// BM_LevelFrameSoftware/<level>  one frame drawn by SDL's software renderer
//                                at 1280x720
// BM_LevelLoad/<level>           the first load of the level (nothing of it
//                                cached yet) and its first frame
//
// The player's finger circles on the joystick (left half) while another
// holds the grab control (right half) for a second and lets go for half a
// second. Every 30 s of play the level starts again, untimed, so lives,
// clocks and respawns stay those of a level being played.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/app/app.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "engine/services/random.h"
#include "engine/services/startup.h"

namespace clamber {
namespace {

namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60;
constexpr int kFramesPerRun = 1800;
constexpr int kWarmUpFrames = 30;  // the first frames after a load: onStart, labels drawn once

// A data folder of its own for every benchmark, removed afterwards.
class DataDir {
public:
    DataDir() {
        std::string pattern = (fs::temp_directory_path() / "clamber-bench-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        setDataDir(dir_);
    }
    ~DataDir() {
        prefs().close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
};

// Drawing on SDL's software renderer over a picture in memory, or headless.
class Target {
public:
    Target(bool software, Vec2 screen) {
        input().setScreenSize(screen);
        if (!software) return;
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, int(screen.x), int(screen.y), 32, SDL_PIXELFORMAT_RGBA32);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        device_ = makeSdlDevice(renderer_);
        setRenderDevice(device_.get());
    }
    ~Target() {
        setRenderDevice(nullptr);
        device_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
        input().setScreenSize({1920, 1080});
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<RenderDevice> device_;
};

std::unique_ptr<World> startGame() {
    input().releaseAll();
    random().seed(1);
    auto world = std::make_unique<World>(contentRoots(AppOptions{}));
    world->waitForBackgroundLoads = true;
    world->loadBuildList();
    runStartupHooks(*world);
    return world;
}

// A player on a level: touches fed before each frame.
class Player {
public:
    explicit Player(World& world) : world_(world) {}

    void frame() {
        const Vec2 s = input().screenSize();
        const Vec2 stick{s.x * 0.2f, s.y * 0.3f}, grab{s.x * 0.75f, s.y * 0.4f};
        if (frame_ == 0) input().pointerDown(1, stick);
        const float a = float(frame_) * float(kFrame) * 4.0f;  // a turn in about 1.6 s
        input().pointerMove(1, stick + Vec2{std::cos(a), std::sin(a)} * (s.y * 0.08f));
        const int phase = frame_ % 90;
        if (phase == 0) input().pointerDown(2, grab);
        if (phase == 60) input().pointerUp(2, grab);
        world_.frame(kFrame);
        ++frame_;
    }
    void release() {
        input().releaseAll();
        input().endFrame();
        frame_ = 0;
    }

private:
    World& world_;
    int frame_ = 0;
};

void levelFrame(benchmark::State& state, int scene, bool software) {
    AudioDevice::instance().setEnabled(false);
    DataDir data;
    Target target(software, software ? Vec2{1280, 720} : Vec2{1920, 1080});
    auto world = startGame();
    Player player(*world);
    int played = kFramesPerRun;
    for (auto _ : state) {
        if (played == kFramesPerRun) {
            state.PauseTiming();
            player.release();
            world->loadSceneNow(scene);
            for (int i = 0; i < kWarmUpFrames; ++i) player.frame();
            played = 0;
            state.ResumeTiming();
        }
        player.frame();
        ++played;
    }
    state.SetItemsProcessed(state.iterations());
    player.release();
    world.reset();
}

void levelLoad(benchmark::State& state, int scene) {
    AudioDevice::instance().setEnabled(false);
    DataDir data;
    Target target(false, {1920, 1080});
    for (auto _ : state) {
        state.PauseTiming();
        auto world = startGame();
        world->frame(kFrame);
        state.ResumeTiming();
        world->loadSceneNow(scene);
        world->frame(kFrame);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}

// Scenes 1 to 64 of the build list are the levels.
const bool registered = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::ifstream in(fs::path(CLAMBER_SOURCE_DIR) / "content" / "build.json");
    const json list = json::parse(in, nullptr, false);
    if (!list.is_object() || !list.contains("scenes") || !list["scenes"].is_array()) return false;
    const json& scenes = list["scenes"];
    for (int i = 1; i <= 64 && i < int(scenes.size()); ++i) {
        if (!scenes[size_t(i)].is_string()) continue;
        const std::string name = fs::path(scenes[size_t(i)].get<std::string>()).stem().string();
        benchmark::RegisterBenchmark(("BM_LevelFrame/" + name).c_str(), levelFrame, i, false)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_LevelFrameSoftware/" + name).c_str(), levelFrame, i, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_LevelLoad/" + name).c_str(), levelLoad, i)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace clamber
