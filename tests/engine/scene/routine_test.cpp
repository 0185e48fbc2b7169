/*
 * Checks when coroutines started on a component run, wait and end. The fixture's world owns one
 * component, tests start routines on it, and world.frame resumes them, so the number and length of
 * the frames decide what has run. Results come back through references to the log or to counters,
 * which must outlive the routines that write to them.
 */
#include <gtest/gtest.h>

#include "recorder.h"

namespace clamber::test {
namespace {

struct Owner : Component {};

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner = world.createObject("o")->addComponent<Owner>();
        // One frame passes before the test body, so routines start on an owner that has already
        // been through a frame.
        world.frame(1.0 / 60);
    }
    void frames(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) world.frame(dt);
    }
    World world;
    Owner* owner = nullptr;
    std::vector<std::string> log;
};

TEST_F(RoutineTest, RunsAtOnceThenWaitsForTheNextFrame) {
    // The log is a parameter and not a capture because the coroutine keeps its parameters, while
    // captures live in the lambda object. This temporary one is gone by the time the routine
    // resumes.
    owner->startRoutine([](std::vector<std::string>& log) -> Routine {
        log.push_back("a");
        co_await wait::nextFrame();
        log.push_back("b");
    }(log));
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, GameTimeStandsStillAtTimeScaleZeroRealTimeDoesNot) {
    bool game = false, real = false;
    owner->startRoutine([](bool& done) -> Routine { co_await wait::seconds(0.5); done = true; }(game));
    owner->startRoutine([](bool& done) -> Routine { co_await wait::realtime(0.5); done = true; }(real));
    // Set before the first of the ten frames, so they add 1 second of real time and none of game
    // time.
    world.time().timeScale = 0;
    frames(10);
    EXPECT_FALSE(game);
    EXPECT_TRUE(real);
    world.time().timeScale = 1;
    // Four frames give 0.4 of the 0.5 seconds; the fifth reaches it.
    frames(4);
    EXPECT_FALSE(game);
    frames(1);
    EXPECT_TRUE(game);
}

TEST_F(RoutineTest, NestedRoutineAndEndOfFrameAndUntil) {
    bool flag = false;
    auto inner = [](std::vector<std::string>& log) -> Routine {
        log.push_back("inner");
        co_await wait::nextFrame();
        log.push_back("inner done");
    };
    owner->startRoutine([](std::vector<std::string>& log, bool& flag, auto inner) -> Routine {
        // The inner routine runs at once up to its own first wait. When it ends, the outer one
        // goes on in the same frame, so one frame logs "inner done", "outer" and "eof".
        co_await inner(log);
        log.push_back("outer");
        co_await wait::endOfFrame();
        log.push_back("eof");
        co_await wait::until([&] { return flag; });
        log.push_back("flag");
    }(log, flag, inner));
    EXPECT_EQ(log, (std::vector<std::string>{"inner"}));
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "inner done", "outer", "eof"}));
    frames(3);
    EXPECT_EQ(log.size(), 4u);
    flag = true;
    frames(1);
    EXPECT_EQ(log.back(), "flag");
}

TEST_F(RoutineTest, RoutinesEndWithTheirOwnerAndOnStop) {
    int ticks = 0;
    auto forever = [](int& t) -> Routine {
        for (;;) {
            ++t;
            co_await wait::nextFrame();
        }
    };
    owner->startRoutine(forever(ticks));
    RoutineId second = owner->startRoutine(forever(ticks));
    frames(2);
    // Each of the two routines ticks once at its start and once in each of two frames: 2 + 4 = 6.
    EXPECT_EQ(ticks, 6);
    owner->stopRoutine(second);
    frames(1);
    EXPECT_EQ(ticks, 7);
    owner->object().setActive(false);  // deactivation ends them too
    frames(2);
    EXPECT_EQ(ticks, 7);
    owner->object().setActive(true);
    owner->startRoutine(forever(ticks));
    // The new routine's start makes 8 ticks and the frame of the destruction makes 9; the two
    // frames after it add none.
    world.destroy(&owner->object());  // it still runs in this frame, then ends
    frames(3);
    EXPECT_EQ(ticks, 9);
    EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(RoutineTest, StopAllFromInsideARoutine) {
    int after = 0;
    owner->startRoutine([](Owner* o, int& after) -> Routine {
        co_await wait::nextFrame();
        // Stopping takes effect at the next wait, so the first increment happens and the second
        // does not.
        o->stopAllRoutines();
        ++after;  // the running body finishes its step
        co_await wait::nextFrame();
        ++after;
    }(owner, after));
    frames(3);
    EXPECT_EQ(after, 1);
}

}  // namespace
}  // namespace clamber::test
