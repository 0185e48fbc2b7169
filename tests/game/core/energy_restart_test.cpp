// The real game, headless, started again and again on one data folder: the
// energy earned while it was closed is credited once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/graph/blackboard.h"
#include "engine/prefs/prefs.h"

namespace clamber {
namespace {

namespace fs = std::filesystem;

class EnergyRestart : public ::testing::Test {
protected:
    void SetUp() override {
        exe = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "clamber";
        dir = fs::temp_directory_path() / ("clamber_energy_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void play() {
        std::string cmd = "'" + exe.string() + "' --headless --frames 3 --data-dir '" + dir.string() + "' > '" +
                          (dir / "run.log").string() + "' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    // "Energy" of the save record, after `edit` has changed the record.
    int energy(const std::function<void(Blackboard&)>& edit = {}) {
        PrefStore store(dir);
        Blackboard b;
        EXPECT_TRUE(b.deserialize(store.getString("PlayerDataSlot1")));
        if (edit) {
            edit(b);
            store.setString("PlayerDataSlot1", b.serialize());
        }
        return b.get<int>("Energy");
    }

    fs::path exe, dir;
};

TEST_F(EnergyRestart, TimeClosedIsCreditedOnce) {
    if (!fs::exists(exe)) GTEST_SKIP() << "no game executable at " << exe;
    play();
    energy([](Blackboard& b) { b.set("Energy", 1); });
    play();
    EXPECT_EQ(energy(), 1);

    energy([](Blackboard& b) {
        // 35 s earlier, with nothing left of the countdown: one point earned.
        int64_t then = std::stoll(b.get<std::string>("DateTime")) - 35LL * 10'000'000;
        b.set("DateTime", std::to_string(then));
        b.set("ColdTotalSec", 0);
    });
    play();
    EXPECT_EQ(energy(), 2);
    play();
    EXPECT_EQ(energy(), 2) << "the time closed is credited once";
}

}  // namespace
}  // namespace clamber
