/*
 * Checks a path tween that moves a kinematic body: which update drives it, how a low resolution
 * flattens a curve, and what happens when the body is destroyed midway. The tests make their
 * bodies through the fixture and advance time with run, whose frames last one physics step, so
 * positions can be compared at exact times along the path.
 */
#include <gtest/gtest.h>

#include "game/nodes/tween_ext.h"

namespace clamber {
namespace {

constexpr double kStep = 0.02;  // one physics step per frame

struct PathFixture : ::testing::Test {
    Rigidbody2D* makeBody(Vec2 at) {
        Object* o = world.createObject("Body");
        o->transform().setPosition(at);
        auto* b = o->addComponent<Rigidbody2D>();
        b->setBodyType(BodyType::Kinematic);
        return b;
    }
    void run(double seconds) {
        // The slack of 1e-9 absorbs rounding: a sum of 0.02 steps can land just under the target
        // and would then run one frame too many. run(0.2) is ten frames.
        for (double t = 0; t < seconds - 1e-9; t += kStep) world.frame(kStep);
    }
    World world;
};

TEST_F(PathFixture, MovesTheBodyInThePhysicsStepAndIsConfiguredForIt) {
    Rigidbody2D* body = makeBody({0, 0});
    Tween t = TweenExt::DOPathExt(*body, {{4, 0, 0}, {4, 4, 0}}, 2);
    // Depth is changed after the tween exists, while x and y stay at the start; a path that wrote
    // z would pull the 3 back to 0.
    body->transform().setPosition({0, 0, 3});
    t.setEase(Ease::Linear);
    EXPECT_TRUE(t.drivesRigidBody());
    EXPECT_EQ(t.pathMode(), PathMode::Full3D);
    EXPECT_EQ(t.target(), static_cast<const void*>(body));

    // Frame updates leave it alone; physics steps drive it.
    Tweens::of(world).advance(UpdateType::Normal, 1, 1);
    EXPECT_EQ(body->position(), Vec2(0, 0));
    // Two legs of 4 units in 2 seconds at an even pace put the corner (4, 0) at exactly 1 second.
    run(1.0);
    EXPECT_NEAR(body->position().x, 4, 1e-3f);
    EXPECT_NEAR(body->position().y, 0, 1e-3f);
    EXPECT_EQ(body->transform().position().z, 3);  // only x and y are written
    run(1.0);
    EXPECT_NEAR(body->position().y, 4, 1e-3f);
    EXPECT_FALSE(t.alive());
}

TEST_F(PathFixture, ResolutionOfOneOrLessSamplesEachCurvedSegmentOnce) {
    const std::vector<Vec3> waypoints{{2, 2, 0}, {4, 0, 0}, {6, 2, 0}};
    auto trace = [&](PathType type, int resolution) {
        Rigidbody2D* body = makeBody({0, 0});
        TweenExt::DOPathExt(*body, waypoints, 1, type, PathMode::Full3D, resolution).setEase(Ease::Linear);
        std::vector<Vec2> points;
        for (int i = 0; i < 5; ++i) {
            run(0.2);
            points.push_back(body->position());
        }
        // The extra frame lets the destruction take effect before the next trace makes its own
        // body at the origin.
        world.destroy(&body->object());
        world.frame(kStep);
        return points;
    };
    const auto once = trace(PathType::Linear, 10);  // straight lines between the points
    for (int resolution : {1, 0, -5}) {
        SCOPED_TRACE(resolution);
        const auto curved = trace(PathType::CatmullRom, resolution);
        for (size_t i = 0; i < once.size(); ++i) {
            EXPECT_NEAR(curved[i].x, once[i].x, 1e-3f);
            EXPECT_NEAR(curved[i].y, once[i].y, 1e-3f);
        }
    }
    // A real resolution bends the line.
    const auto smooth = trace(PathType::CatmullRom, 10);
    // Index 1 is the sample at 0.4 s, between the first and second waypoints, where a curve can
    // leave the straight line.
    EXPECT_GT(Vec2::distance(smooth[1], once[1]), 0.05f);
}

TEST_F(PathFixture, EndsWithItsBody) {
    Rigidbody2D* body = makeBody({0, 0});
    bool completed = false;
    Tween t = TweenExt::DOPathExt(*body, {{5, 0, 0}}, 1, PathType::Linear, PathMode::SideScroller2D);
    t.onComplete([&] { completed = true; });
    EXPECT_EQ(t.pathMode(), PathMode::SideScroller2D);
    run(0.2);
    world.destroy(&body->object());
    run(1.0);
    EXPECT_FALSE(t.alive());
    EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace clamber
