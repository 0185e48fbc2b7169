// The rules every shipped level keeps, checked on each level of the build
// list by running the game itself: the climbing bot wins it from a fresh data
// folder; without the grab control it cannot (from level 2: levels need
// climbing); from level 3 the flag stands at least four body lengths above
// the spawn; the bot's time leaves the time star reachable but not free; and
// no collectible lies on the bot's way to the flag. The last level, won,
// offers no next level and shows the closing message.
//
// The bot's recorded inputs are replayed with a dump at the end: that proves
// the record and shows the clock, the flag, the spawn and the collectibles.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr float kBodyLength = 1.75f;  // the character, feet to head
constexpr int kAfterClock = 600;      // frames allowed past one life's clock (deaths, the flag, the result)

json readJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

std::vector<int> shippedLevels() {
    json build = readJson(fs::path(CLAMBER_SOURCE_DIR) / "content/build.json");
    std::vector<int> levels;
    for (int i = 1; i <= 64 && i < static_cast<int>(build["scenes"].size()); ++i)
        if (build["scenes"][i].is_string()) levels.push_back(i);
    return levels;
}

// Runs the game with `args` in a fresh data folder; its exit code.
int runGame(const fs::path& dir, const std::string& args) {
    fs::remove_all(dir / "data");
    std::string cmd = "'" + std::string(CLAMBER_EXECUTABLE) + "' --headless --seed 1 --data-dir '" + (dir / "data").string() +
                      "' " + args + " > '" + (dir / "run.log").string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string logOf(const fs::path& dir) {
    std::ifstream in(dir / "run.log");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return s.size() > 4000 ? s.substr(s.size() - 4000) : s;
}

const json* withFields(const json& dump, const std::string& component) {
    for (const json& o : dump["objects"])
        if (o.contains("fields") && o["fields"].contains(component)) return &o;
    return nullptr;
}

class LevelRules : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("clamber_rules_" + std::to_string(getpid()) + "_" + std::to_string(GetParam()));
        fs::create_directories(dir);
        json scene = readJson(fs::path(CLAMBER_SOURCE_DIR) / "content" /
                              readJson(fs::path(CLAMBER_SOURCE_DIR) / "content/build.json")["scenes"][GetParam()]
                                  .get<std::string>());
        for (const json& o : scene["objects"])
            if (o.value("template", "") == "templates/level/hud.json")
                timeMax = o["set"]["GameManager:GameManagerCtr"]["timeMax"].get<float>();
        frames = " --frames " + std::to_string(static_cast<int>(timeMax * 60) + kAfterClock);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    float timeMax = 0;
    std::string frames;
};

TEST_P(LevelRules, Hold) {
#ifdef CLAMBER_SANITIZED
    GTEST_SKIP() << "the bot's search is too slow under the sanitizers; the level scenarios replay its runs there";
#endif
    const int level = GetParam();
    ASSERT_GT(timeMax, 0) << "the level scene sets no timeMax on the HUD's GameManagerCtr";
    const std::string scene = " --scene " + std::to_string(level);

    ASSERT_EQ(runGame(dir, "--autoplay --record '" + (dir / "run.json").string() + "'" + scene + frames), 0)
        << "the bot does not win level " << level << ":\n" << logOf(dir);

    // Replay the record, dumping the state where the bot's run ended.
    json run = readJson(dir / "run.json");
    json& steps = run["steps"];
    ASSERT_FALSE(steps.empty());
    json quit = steps.back();
    steps.erase(steps.size() - 1);
    steps.push_back({{"frame", quit["frame"]}, {"do", "dump"}, {"file", (dir / "end.json").string()},
                     {"fields", {"GameManagerCtr", "FinalFlagCtr", "PlayerStateCtr", "CollectCtr"}}});
    steps.push_back(quit);
    std::ofstream(dir / "replay.json") << run.dump(1);
    ASSERT_EQ(runGame(dir, "--scenario '" + (dir / "replay.json").string() + "'"), 0)
        << "the bot's record does not replay its win:\n" << logOf(dir);
    json end = readJson(dir / "end.json");

    const json* manager = withFields(end, "GameManagerCtr");
    ASSERT_NE(manager, nullptr);
    const float used = timeMax - (*manager)["fields"]["GameManagerCtr"]["timer"].get<float>();
    EXPECT_GE(used, 0.4f * timeMax) << "the time star comes free: the bot took " << used << " s of " << timeMax;
    EXPECT_LE(used, 0.8f * timeMax) << "the time star is hardly reachable: the bot took " << used << " s of " << timeMax;

    const json* flag = withFields(end, "FinalFlagCtr");
    if (level >= 2) {
        ASSERT_NE(flag, nullptr) << "level " << level << " has no flag";
        // Off the shortest route: the bot, heading for the flag, takes none.
        for (const json& o : end["objects"]) {
            if (o.value("tag", "") == "Collect") {
                EXPECT_TRUE(o["active"].get<bool>()) << o["path"] << " lies on the way to the flag";
            }
        }
    }
    if (level >= 3) {
        const json* spawn = withFields(end, "PlayerStateCtr");
        ASSERT_NE(spawn, nullptr);
        const float rise = (*flag)["position"][1].get<float>() - (*spawn)["position"][1].get<float>();
        EXPECT_GE(rise, 4 * kBodyLength) << "the flag stands " << rise << " above the spawn";
    }
    if (level == 64) {
        // The last level: no next level to go on to, and the closing message.
        int seen = 0;
        for (const json& o : end["objects"]) {
            const std::string path = o.value("path", "");
            if (path.ends_with("ResultUI/Panel/Buttons/ContinueBtn")) {
                EXPECT_FALSE(o["active"].get<bool>()) << "the last level offers a next level";
                ++seen;
            } else if (path == "Ending/Closing") {
                EXPECT_TRUE(o["active"].get<bool>()) << "no closing message after the last level";
                ++seen;
            }
        }
        EXPECT_EQ(seen, 2) << "the result panel's continue button or the closing message is missing";
    }
    if (level >= 2) {
        EXPECT_EQ(runGame(dir, "--autoplay --no-grab" + scene + frames), 3)
            << "level " << level << " is won without the grab control:\n" << logOf(dir);
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelRules, ::testing::ValuesIn(shippedLevels()),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

}  // namespace
