// The executable: options, the platform back end and the main loop.
//
//   clamber [--headless] [--scene N|NAME] [--frames N] [--seed N]
//           [--data-dir DIR] [--content DIR] [--scenario FILE] [--watch] ...
//
// `clamber --help` lists every option with its line. Options live in one
// table: the ones above are declared in app.cpp, facilities and the game add
// theirs with addAppOption (or addAppTool) from a static initialiser, so
// --help shows them all by construction.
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
    bool help = false;                 // --help: print the options and stop
    bool watch = false;                // --watch: reload the scene when its files change (watch.h)
};

// One command-line option, declared once with the line that --help shows.
struct AppOption {
    std::string name;      // "--scene"
    std::string argument;  // what its value is ("N|NAME"); empty: a flag
    std::string help;      // one line
    // Takes the value ("" for a flag); returns an error message or "".
    std::function<std::string(const std::string& value, AppOptions& out)> apply;
};
// Adds an option to the table; a later one of the same name replaces it.
void addAppOption(AppOption option);
// Every option, one line each, in the order they were declared.
std::string appHelp();

// Parses argv; false with a message for a bad option. --help sets `help`.
bool parseOptions(int argc, char** argv, AppOptions& out, std::string& error);

// Where saved files go (--data-dir, else SDL's per-user folder).
const std::filesystem::path& dataDir();
void setDataDir(std::filesystem::path dir);
// Makes what was just written in dataDir() last where files live in memory
// first: the browser build copies the folder to the page's IndexedDB (in
// the background, a moment later). Nothing to do on desktops.
void flushDataDir();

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
// a tool sees the options and returns an exit code instead of a game run.
// `argument` names its value (empty: it takes none).
using AppTool = std::function<int(const std::vector<std::string>& args, World& world)>;
void addAppTool(std::string option, std::string argument, std::string help, AppTool tool);

// Something that plays the game from inside the main loop (the climbing
// bot). Installed by an option; created once the first scene is loaded.
class AppDriver {
public:
    virtual ~AppDriver() = default;
    // Before frame `frame` runs (after that frame's scenario steps); an exit
    // code ends the run with it.
    virtual std::optional<int> beforeFrame(World& world, long long frame) = 0;
    // The run stopped because --frames ran out; the run's exit code.
    virtual int framesRanOut(World& world) { (void)world; return 0; }
    // True once it has played its part without ending the run (a demo):
    // the loop drops it and the game goes on.
    virtual bool finished() const { return false; }
};
using AppDriverFactory = std::function<std::unique_ptr<AppDriver>(World& world, const AppOptions& options)>;
void setAppDriver(AppDriverFactory make);  // empty: none
// Starts a driver from inside the game (the "watch how" demo): it is made
// before the next frame and replaces the one running, if any.
void startAppDriver(AppDriverFactory make);
// Whether this run has no window (--headless).
bool appHeadless();

// Extra keys of an automation dump ("data", "prefs"), added by facilities.
void addDumpSection(std::string key, std::function<nlohmann::json(World&)> make);
// The state as a scenario's dump shows it; `fieldsOf` names component types
// (registered names) whose fields and properties each object's entry lists
// under "fields".
nlohmann::json dumpState(World& world, const std::vector<std::string>& fieldsOf = {});

// The seed the random numbers of this run started from (--seed, the
// scenario's, else a fresh one).
uint64_t runSeed();

// Runs the game; returns the process exit code.
int runApp(const AppOptions& options);
int appMain(int argc, char** argv);

}  // namespace clamber
