// The executable: options, the platform back end and the main loop.
//
//   clamber [--headless] [--scene N|NAME] [--frames N] [--seed N]
//           [--data-dir DIR] [--content DIR] [--scenario FILE]
//           [--platform android|iphone|desktop]
//
// Windowed, an SDL window shows the game at the target frame rate. Headless,
// there is no window and no audio device, and every frame advances 1/60 s of
// game and real time as fast as the machine allows, so the same inputs and
// seed always give the same state.
//
// CLAMBER_FIRST_FRAME_FILE=FILE writes the monotonic clock (CLOCK_MONOTONIC,
// in nanoseconds) to FILE once the first frame is shown: start-up benchmarks
// time the program from outside up to that moment.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace clamber {

class World;

struct AppOptions {
    bool headless = false;
    std::string scene;  // build index or name; empty: scene 0
    std::optional<long long> frames;
    std::optional<uint64_t> seed;
    std::filesystem::path dataDir;     // empty: the per-user folder
    std::filesystem::path contentDir;  // empty: the shipped content
    std::filesystem::path scenario;
    std::vector<std::string> extra;    // options handled by tools (--graph-dot ...)
};

// Parses argv; false with a message for a bad option.
bool parseOptions(int argc, char** argv, AppOptions& out, std::string& error);

// Where saved files go (--data-dir, else SDL's per-user folder).
const std::filesystem::path& dataDir();
void setDataDir(std::filesystem::path dir);

// The folders content is read from: the content folder, then the generated
// content of the build (sounds, video).
std::vector<std::filesystem::path> contentRoots(const AppOptions& o);

// The window/event side of a run. The headless back end has no window;
// the SDL back end (render facility) opens one.
class Backend {
public:
    virtual ~Backend() = default;
    virtual bool start(World& world) = 0;
    // Feeds this frame's events into input; false when the window closed.
    virtual bool pumpEvents(World& world) = 0;
    // Shows the frame and waits for the target frame rate; returns the real
    // seconds since the previous frame.
    virtual double present(World& world) = 0;
    virtual void stop(World& world) { (void)world; }
    // Tells the player that the game cannot start and why, and returns when
    // they have read it (a message box over the window). Headless: nothing.
    virtual void showStartError(const std::string& message) { (void)message; }
};
std::unique_ptr<Backend> makeHeadlessBackend();
// The windowed back end, installed by the render facility (SDL); null
// without one.
using BackendFactory = std::function<std::unique_ptr<Backend>()>;
void setWindowedBackendFactory(BackendFactory f);
std::unique_ptr<Backend> makeWindowedBackend();

// Command-line tools registered by facilities (--list-nodes, --graph-dot):
// a tool sees the options and returns an exit code.
using AppTool = std::function<int(const std::vector<std::string>& args, World& world)>;
void addAppTool(std::string option, int argCount, AppTool tool);

// Extra keys of an automation dump ("data", "prefs"), added by facilities.
void addDumpSection(std::string key, std::function<nlohmann::json(World&)> make);
nlohmann::json dumpState(World& world);

// Runs the game; returns the process exit code.
int runApp(const AppOptions& options);
int appMain(int argc, char** argv);

}  // namespace clamber
