/*
 * Runs the whole app headless from scripted scenarios and checks its exit code, its log and the
 * state it dumps. Each ScenarioTest works in a temporary folder with a copy of the fixture
 * content, to which SetUp adds a small scene and a build list. A test passes scenario text to run,
 * which writes it to disk and starts the app, and then reads the dumps back with readDump. The
 * parser tests at the end need no app and look only at the error text.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/app/app.h"
#include "engine/app/scenario.h"
#include "engine/input/input.h"
#include "engine/services/log.h"
#include "recorder.h"

namespace clamber::test {
namespace {

namespace fs = std::filesystem;
const fs::path kFixture = fs::path(CLAMBER_SOURCE_DIR) / "tests/engine/scene/fixture";

// Moves its object by one unit a frame while J is held.
class KeyMover : public Component {
public:
    void onUpdate() override {
        // No delta time enters here, so x counts the frames in which the key was held, even when
        // the time scale changes.
        if (input().getKey(Key::J)) transform().translate({1, 0, 0});
    }
};
// Registered so that the scene files written below can name it.
CLAMBER_COMPONENT(KeyMover, "TestKeyMover") {}

class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folders. A
        // folder left over under the same id is removed first.
        dir = fs::temp_directory_path() / ("clamber_scenario_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The app gets a copy, so the tests can add and replace content without touching the
        // fixture.
        fs::copy(kFixture, dir / "content", fs::copy_options::recursive);
        std::ofstream(dir / "content/scenes/mover.json") << R"({"objects": [
            {"name": "Mover", "components": [{"type": "TestKeyMover"}, {"type": "TestRecorder", "label": "m"}]}]})";
        // Replaces any build list that came with the fixture, which makes the mover scene number 1
        // in the scenarios. The unnamed stream closes at the end of the statement, so the file is
        // complete before the app reads it.
        std::ofstream(dir / "content/build.json") << R"({"scenes": ["scenes/a.json", "scenes/mover.json"]})";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Returns the app's exit code: the tests expect 0 for a run that went through and 2 for a step
    // or expectation that failed. A second call in the same test overwrites the scenario but keeps
    // the data folder.
    int run(const std::string& scenario) {
        std::ofstream(dir / "s.json") << scenario;
        AppOptions o;
        o.headless = true;
        o.contentDir = dir / "content";
        o.dataDir = dir / "data";
        o.scenario = dir / "s.json";
        return runApp(o);
    }
    // Takes a name inside the test folder. A dump that was never written makes the parse throw,
    // which fails the test.
    json readDump(const std::string& name) {
        std::ifstream in(dir / name);
        return json::parse(in);
    }
    fs::path dir;
};

TEST_F(ScenarioTest, StepsDriveTheGameAndDumpsShowTheState) {
    // The scenario gets the full path, so the dump lands in the test folder and not in the working
    // directory.
    std::string d1 = (dir / "d1.json").string();
    int code = run(R"({"scene": 1, "seed": 7, "steps": [
        {"frame": 2, "do": "key_down", "key": "J"},
        {"frame": 5, "do": "key_up", "key": "J"},
        {"frame": 6, "do": "call", "path": "Mover", "component": "TestRecorder", "operation": "Add", "arg": 4},
        {"frame": 6, "do": "time_scale", "value": 0.5},
        {"frame": 8, "do": "dump", "file": ")" + d1 + R"("},
        {"frame": 9, "do": "quit"}]})");
    ASSERT_EQ(code, 0);
    json d = readDump("d1.json");
    EXPECT_EQ(d["frame"], 8);
    EXPECT_EQ(d["scene"], 1);
    EXPECT_FLOAT_EQ(d["timeScale"].get<float>(), 0.5f);
    // Six frames at full speed and two at half speed: 0.1 + 0.0167, about 0.1167 seconds.
    EXPECT_NEAR(d["time"].get<double>(), 6 / 60.0 + 2 / 120.0, 1e-6);
    EXPECT_TRUE(d["data"].is_object());
    EXPECT_TRUE(d["prefs"].is_object());
    ASSERT_EQ(d["objects"].size(), 1u);
    EXPECT_EQ(d["objects"][0]["path"], "Mover");
    EXPECT_EQ(d["objects"][0]["active"], true);
    EXPECT_FLOAT_EQ(d["objects"][0]["position"][0].get<float>(), 3.0f);  // held for frames 2, 3, 4
}

TEST_F(ScenarioTest, SameScenarioSameState) {
    std::string a = (dir / "a.json").string(), b = (dir / "b.json").string();
    // There is no quit step, yet the run is expected to end with 0 once its steps are done.
    auto scenario = [](const std::string& f) {
        return R"({"scene": 1, "seed": 3, "steps": [{"frame": 1, "do": "key_down", "key": "J"},
                  {"frame": 30, "do": "dump", "file": ")" + f + R"("}]})";
    };
    ASSERT_EQ(run(scenario(a)), 0);
    ASSERT_EQ(run(scenario(b)), 0);
    // Parsed values are compared, so spacing in the files does not count. Both runs use one data
    // folder, so state that the first leaves there must not change the second.
    EXPECT_EQ(readDump("a.json"), readDump("b.json"));
}

TEST_F(ScenarioTest, ExpectationsCheckTheDumpedState) {
    // A pointer is a path into the same JSON that a dump would hold, and the value there is tested
    // with "equals" or "startsWith".
    EXPECT_EQ(run(R"({"scene": 1, "steps": [
        {"frame": 1, "do": "expect", "pointer": "/scene", "equals": 1},
        {"frame": 1, "do": "expect", "pointer": "/objects/0/path", "startsWith": "Mov"}]})"), 0);
    // Capturing begins after the passing run, so the errors found below come from the failing
    // ones.
    LogCapture cap;
    EXPECT_EQ(run(R"({"scene": 1, "steps": [{"frame": 3, "do": "expect", "pointer": "/frame", "equals": 4}]})"), 2);
    EXPECT_TRUE(cap.contains(LogLevel::Error, "/frame is 3, expected 4"));
    EXPECT_EQ(run(R"({"scene": 1, "steps": [{"frame": 1, "do": "expect", "pointer": "/nothing", "equals": 4}]})"), 2);
    // The index is too large for a 64-bit integer. It has to be reported as a missing entry, just
    // like a name that does not exist.
    EXPECT_EQ(run(R"({"scene": 1, "steps": [{"frame": 1, "do": "expect", "pointer": "/objects/99999999999999999999999", "equals": 4}]})"), 2);
    EXPECT_TRUE(cap.contains(LogLevel::Error, "the dump has no /objects/99999999999999999999999"));
}

TEST_F(ScenarioTest, DumpsShowTheFieldsOfChosenComponents) {
    std::ofstream(dir / "content/scenes/fields.json") << R"({"objects": [
        {"name": "Friend"},
        {"name": "R", "components": [{"type": "TestRecorder", "label": "r", "speed": 0.6, "tint": "#ff000080",
                                      "friend": "Friend", "words": ["a", "b"]}]},
        {"name": "Plain", "components": [{"type": "TestKeyMover"}]}]})";
    // Written over the list from SetUp, so scene 1 is now the scene with the fields.
    std::ofstream(dir / "content/build.json") << R"({"scenes": ["scenes/a.json", "scenes/fields.json"]})";
    std::string d = (dir / "d.json").string();
    // Add raises value from its default 0 to 5 in frame 1, and frame 2 reads it. The expectation
    // names the component type itself, since fields appear only for the types a step asks for. R
    // is the second object of the scene, hence /objects/1.
    ASSERT_EQ(run(R"({"scene": 1, "steps": [
        {"frame": 1, "do": "call", "path": "R", "component": "TestRecorder", "operation": "Add", "arg": 5},
        {"frame": 2, "do": "expect", "fields": ["TestRecorder"], "pointer": "/objects/1/fields/TestRecorder/value", "equals": 5},
        {"frame": 2, "do": "dump", "file": ")" + d + R"(", "fields": ["TestRecorder"]}]})"), 0);
    json objects = readDump("d.json")["objects"];
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_FALSE(objects[0].contains("fields"));
    EXPECT_FALSE(objects[2].contains("fields")) << "only the chosen types are shown";
    const json& r = objects[1]["fields"]["TestRecorder"];
    EXPECT_EQ(r["label"], "r");
    EXPECT_EQ(r["value"], 5);
    // The float nearest to 0.6 is about 0.60000002 as a double, so writing it out widened would
    // fail this comparison.
    EXPECT_EQ(r["speed"], 0.6) << "a float shows as its own short text";
    EXPECT_EQ(r["tint"], "#ff000080");
    EXPECT_EQ(r["friend"], "Friend");
    EXPECT_EQ(r["words"], json::array({"a", "b"}));
    EXPECT_FALSE(r.contains("onPoke")) << "events are left out";
}

TEST_F(ScenarioTest, AStepNamingAMissingObjectStopsTheRun) {
    LogCapture cap;
    int code = run(R"({"scene": 1, "steps": [
        {"frame": 1, "do": "click", "path": "Nobody/Button"},
        {"frame": 2, "do": "quit"}]})");
    // The quit step in frame 2 is what would have ended the run normally; code 2 shows that the
    // failed click came first.
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(cap.contains(LogLevel::Error, "step 0 (frame 1, click): no object 'Nobody/Button'"));
}

TEST(ScenarioParse, RejectsBadStepsWithTheirPlace) {
    // The part is a piece of the expected message, enough to show both the step and the key at
    // fault.
    struct Case { const char* json; const char* part; };
    // Several numbers are chosen to catch silent narrowing. 4294967298 is 2^32 + 2 and would turn
    // into scene 2 if cut to 32 bits, and 1e39 lies above the largest float, about 3.4e38. The bad
    // key in the second of two steps checks that the count starts at 0 and names the right step.
    const Case cases[] = {
        {R"({"steps": [{"frame": 1, "do": "fly"}]})", "step 0: unknown action 'fly'"},
        {R"({"steps": [{"do": "quit"}]})", "step 0: \"frame\""},
        {R"({"steps": [{"frame": 0, "do": "quit"}, {"frame": 1, "do": "key_down", "key": "Banana"}]})", "step 1: unknown key"},
        {R"({"steps": [{"frame": 1, "do": "drag", "x": 3}]})", "step 0: \"y\""},
        {R"({"scene": "two", "steps": []})", "scene"},
        {R"({"steps": [], "extra": 1})", "extra: unknown key"},
        {R"({"steps": [{"frame": 1, "do": "key_down", "key": "J", "finger": "x"}]})", "step 0: \"finger\""},
        {R"({"scene": 4294967298, "steps": []})", "scene"},
        {R"({"seed": -1, "steps": []})", "seed"},
        {R"({"steps": [{"frame": 1, "do": "time_scale", "value": 1e39}]})", "step 0: \"value\" is out of range"},
        {R"({"steps": [{"frame": 1, "do": "pointer_down", "x": 1e39, "y": 0}]})", "step 0: \"x\" is out of range"},
        {R"({"steps": [{"frame": 1, "do": "dump", "file": "x", "fields": ["NoSuchThing"]}]})", "step 0: \"fields\": no component type"},
        {R"({"steps": [{"frame": 1, "do": "signal", "channel": "signals/player.json", "args": [1]}]})", "step 0: \"args\" holds booleans"},
        {R"({"steps": [{"frame": 1, "do": "signal", "args": [true]}]})", "step 0: \"channel\""},
    };
    for (const Case& c : cases) {
        // A new scenario and error for each case, so text from an earlier failure cannot satisfy a
        // later check.
        Scenario s;
        std::string error;
        EXPECT_FALSE(parseScenario(json::parse(c.json), "t.json", s, error)) << c.json;
        EXPECT_NE(error.find(c.part), std::string::npos) << error;
    }
    Scenario s;
    std::string error;
    // The fixture path exists but is a folder, which must be refused before any parsing.
    EXPECT_FALSE(loadScenario(kFixture, s, error));
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
}

}  // namespace
}  // namespace clamber::test
