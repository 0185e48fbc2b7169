// Scenarios: read from a file and played for the first frames against the
// start screen, as --scenario plays them. Dumps are written to the scratch
// folder whatever file the input names.
#include <fstream>

#include "engine/app/app.h"
#include "engine/app/scenario.h"
#include "engine/input/input.h"
#include "engine/services/startup.h"
#include "harness.h"

using namespace clamber;

namespace {
// One world for the whole run, never destroyed: at exit the facilities'
// own lists may already be gone, and a world torn down after them would
// write into them.
World& stage() {
    static World* world = [] {
        auto w = fuzz::newWorld();
        w->loadBuildList();
        runStartupHooks(*w);
        w->loadSceneNow(0);
        return w.release();
    }();
    return *world;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = stage();
    fuzz::writeInput("scenario.json", data, size);
    Scenario scenario;
    std::string error;
    if (!loadScenario(fuzz::scratch() / "fuzz/scenario.json", scenario, error)) return 0;
    for (auto& step : scenario.steps)
        if (step.action == "dump") step.args["file"] = (fuzz::scratch() / "fuzz/dump.json").string();
    input().reset();
    world.time().timeScale = 1;
    if (world.activeSceneIndex() != 0) world.loadSceneNow(0);
    ScenarioPlayer player(scenario, world);
    for (long long frame = 0; frame < 5; ++frame) {
        ScenarioPlayer::Result r = player.runStepsFor(frame);
        if (r != ScenarioPlayer::Result::Continue) break;
        world.frame(1.0 / 60.0);
    }
    return 0;
}
