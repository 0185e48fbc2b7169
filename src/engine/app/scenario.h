// Scenarios: scripted input and state dumps at given frames (docs/automation.md).
//
//   {"scene": 2, "seed": 1, "steps": [
//       {"frame": 12, "do": "key_down", "key": "J"},
//       {"frame": 90, "do": "dump", "file": "out.json"},
//       {"frame": 91, "do": "quit"}]}
//
// A step for frame N runs after N frames have run (frame 0: before the
// first). Steps of one frame run in file order.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace clamber {

class World;

struct ScenarioStep {
    long long frame = 0;
    std::string action;  // key_down, key_up, pointer_down, drag, pointer_up, click, call, time_scale, dump, expect, quit
    nlohmann::json args;
    size_t index = 0;    // position in the file, for errors
};

struct Scenario {
    std::optional<int> scene;
    std::optional<uint64_t> seed;
    std::vector<ScenarioStep> steps;  // sorted by frame, stable
    std::filesystem::path file;
};

// Reads and checks a scenario; false with a message naming the file and step.
bool loadScenario(const std::filesystem::path& file, Scenario& out, std::string& error);
bool parseScenario(const nlohmann::json& doc, const std::string& name, Scenario& out, std::string& error);

class ScenarioPlayer {
public:
    enum class Result { Continue, Finished, Quit, Failed };
    ScenarioPlayer(const Scenario& s, World& w) : scenario_(s), world_(w) {}
    // Runs the steps due at this frame.
    Result runStepsFor(long long frame);
    const std::string& error() const { return error_; }

private:
    bool run(const ScenarioStep& step);
    const Scenario& scenario_;
    World& world_;
    size_t next_ = 0;
    std::string error_;
};

}  // namespace clamber
