#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "engine/app/watch.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "engine/ui/text.h"

namespace clamber {
namespace {

namespace fs = std::filesystem;
using Poll = ContentWatcher::Poll;

// A level map with one prop (a template) at x pixels, 100 pixels a unit.
std::string levelMap(int x) {
    return R"({"orientation": "orthogonal", "tilewidth": 100, "tileheight": 100, "type": "map",
      "properties": [{"name": "name", "type": "string", "value": "Level"}],
      "layers": [{"type": "objectgroup", "name": "Props", "objects": [
        {"id": 1, "name": "Hold", "type": "templates/hold.json", "x": )" +
           std::to_string(x) + R"(, "y": -300, "width": 0, "height": 0}]}]})";
}
std::string holdTemplate(const std::string& tag) {
    return R"({"name": "Hold", "tag": ")" + tag + R"("})";
}

// A level in a content folder of its own, edited on disk while a watcher
// looks at it. Each save moves the file's time a second on, so that every
// change shows whatever the clock of the file system.
class WatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "maps");
        fs::create_directories(dir / "templates");
        fs::create_directories(dir / "scenes");
        save("maps/level.json", levelMap(100));
        save("templates/hold.json", holdTemplate("Hold"));
        save("scenes/level.json", R"({"maps": ["maps/level.json"], "objects": [{"name": "Shared"}]})");
        world.loadSceneFileNow("scenes/level.json");
        ASSERT_EQ(watcher.poll(), Poll::Unchanged);  // the files as they were read
    }
    void TearDown() override { fs::remove_all(dir); }

    void save(const std::string& file, const std::string& text) {
        std::ofstream(dir / file) << text;
        fs::last_write_time(dir / file, start + std::chrono::seconds(++saves));
    }
    Object* hold() const { return world.find("Level/Props/Hold"); }

    const fs::path dir = fs::temp_directory_path() / ("clamber_watch_" + std::to_string(::getpid()));
    const fs::file_time_type start = fs::file_time_type::clock::now();
    int saves = 0;
    // The shipped content behind the level's own, for the banner's font.
    World world{{dir, fs::path(CLAMBER_SOURCE_DIR) / "content"}};
    ContentWatcher watcher{world};
};

TEST_F(WatchTest, ASavedMapOrTemplateReloadsTheLevelAndABrokenOneKeepsTheLastGoodVersion) {
    struct Step {
        const char* what;
        const char* file;
        std::string text;
        Poll result;
        float holdX;            // where the hold stands after the step
        const char* tag;        // the hold's tag after the step
        const char* errorPart;  // in the error, the log and the banner; null: none shown
        bool inTwoGoes = false; // the first half written at one look, the rest at the next
    };
    const Step steps[] = {
        {"the hold moved", "maps/level.json", levelMap(400), Poll::Reloaded, 4, "Hold", nullptr},
        {"its template changed", "templates/hold.json", holdTemplate("Grip"), Poll::Reloaded, 4, "Grip", nullptr},
        {"the map cut short", "maps/level.json", R"({"layers": [)", Poll::Failed, 4, "Grip", "maps/level.json"},
        {"the map mended in two goes", "maps/level.json", levelMap(500), Poll::Reloaded, 5, "Grip", nullptr, true},
        {"a template naming no component", "templates/hold.json",
         R"({"name": "Hold", "tag": "Spike", "components": [{"type": "NoSuchComponent"}]})", Poll::Failed, 5,
         "Grip", "templates/hold.json"},
        // The broken template is still what the disk holds: mending the map alone is not enough.
        {"the map moved under a broken template", "maps/level.json", levelMap(600), Poll::Failed, 5, "Grip",
         "templates/hold.json"},
        {"the template mended", "templates/hold.json", holdTemplate("Ledge"), Poll::Reloaded, 6, "Ledge", nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        LogCapture log;
        if (s.inTwoGoes) {
            save(s.file, s.text.substr(0, s.text.size() / 2));
            ASSERT_EQ(watcher.poll(), Poll::Waiting);
        }
        save(s.file, s.text);
        ASSERT_EQ(watcher.poll(), Poll::Waiting);
        EXPECT_EQ(watcher.poll(), s.result);
        world.frame(1.0 / 60);
        ASSERT_NE(hold(), nullptr);
        EXPECT_FLOAT_EQ(hold()->transform().position().x, s.holdX);
        EXPECT_EQ(hold()->tag(), s.tag);
        // What the game would place next is the same version.
        EXPECT_EQ(world.assets().load<Template>("templates/hold.json")->root.value("tag", ""), s.tag);
        if (s.errorPart) {
            EXPECT_NE(watcher.error().find(s.errorPart), std::string::npos) << watcher.error();
            EXPECT_TRUE(log.contains(LogLevel::Error, s.errorPart));
            ASSERT_NE(watcher.banner(), nullptr);
            EXPECT_NE(watcher.banner()->text().find(s.errorPart), std::string::npos);
        } else {
            EXPECT_EQ(watcher.error(), "");
            EXPECT_EQ(log.count(LogLevel::Error), 0u);
            EXPECT_EQ(watcher.banner(), nullptr);
        }
        EXPECT_EQ(watcher.poll(), Poll::Unchanged) << "a save reloads once";
    }
}

}  // namespace
}  // namespace clamber
