/*
 * Forks the running process, lets the child move an object and write to the prefs, and checks that
 * its result comes back through the pipe while the parent's world and saved prefs stay as they
 * were.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/app/app.h"
#include "engine/app/sandbox.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/world.h"

namespace clamber {
namespace {

namespace fs = std::filesystem;

TEST(Sandbox, ACopyPlaysAheadAndReportsWithoutTouchingTheSavedGame) {
    // The process id keeps test runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("clamber_sandbox_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    setDataDir(dir);
    ASSERT_TRUE(prefs().setString("Progress", "before"));

    World world;
    Object* o = world.createObject("Mover");
    CopyPipe pipe;
    pid_t pid = forkCopy(pipe);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (int i = 0; i < 10; ++i) {
            o->transform().translate({1, 0, 0});
            world.frame(1.0 / 60.0);
        }
        prefs().setString("Progress", "written by the copy");
        float x = o->transform().position().x;
        writeAll(pipe.fd, &x, sizeof x);
        // The child has to end here; falling through would run the parent's checks a second time.
        endCopy();
    }
    float x = 0;
    ASSERT_TRUE(readAll(pipe.fd, &x, sizeof x));
    ::close(pipe.fd);
    EXPECT_EQ(waitCopy(pid), 0);
    // Ten steps of 1 along x.
    EXPECT_EQ(x, 10);
    EXPECT_EQ(o->transform().position().x, 0) << "the original did not move";
    EXPECT_EQ(prefs().getString("Progress"), "before");
    prefs().close();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace clamber
