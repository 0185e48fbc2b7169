/*
 * Checks how CameraFollow moves its rig towards a target, holds the view inside bounds and leads a
 * moving target. The fixture hangs the main camera below the rig, so moving the rig moves the
 * view. Three tests call step() with chosen time steps to get exact numbers; another runs
 * world.frame to show that the component steps by itself and obeys the time scale.
 */
#include "engine/render/camera_follow.h"

#include "fixtures.h"

namespace clamber {
namespace {

using testing::ScreenSize;

class Follow : public ::testing::Test {
protected:
    Follow() : screen({1920, 1080}) {
        rig = world.createObject("rig");
        rig->setTag(CameraFollow::kTag);
        follow = rig->addComponent<CameraFollow>();
        Object* cam = world.createObject("cam", &rig->transform());
        cam->setTag(Camera::kMainTag);
        cam->transform().setLocalPosition({0, 0, -10});
        cam->addComponent<Camera>();  // orthographic size 5: a 17.78 x 10 view
        target = world.createObject("target");
        follow->follow(target);
    }
    Vec2 at() const {
        Vec3 p = rig->transform().position();
        return {p.x, p.y};
    }
    ScreenSize screen;
    World world;
    Object* rig = nullptr;
    Object* target = nullptr;
    CameraFollow* follow = nullptr;
};

TEST_F(Follow, FoundByItsTag) {
    EXPECT_EQ(CameraFollow::find(world), follow);
    Object* other = world.createObject("untagged");
    other->addComponent<CameraFollow>();
    rig->setTag("Untagged");
    EXPECT_EQ(CameraFollow::find(world), nullptr);
}

TEST_F(Follow, DampsTowardsTheTargetAlikeAtAnyFrameRate) {
    follow->damping = 0.2f;
    follow->offset = {0, 1};
    target->transform().setPosition({10, 0, 3});
    follow->step(0.2f);
    // One step closes 1 - exp(-dt / damping) of the gap: 0.2 over 0.2 gives 0.632, so x reaches
    // 6.32. Ten steps of 0.02 each leave exp(-0.1) of it, together exp(-1), the same as the one
    // long step.
    EXPECT_NEAR(at().x, 10 * (1 - std::exp(-1.0f)), 1e-3);
    EXPECT_NEAR(at().y, 1 * (1 - std::exp(-1.0f)), 1e-3);
    EXPECT_FLOAT_EQ(rig->transform().position().z, 0) << "z stays";

    Vec2 coarse = at();
    rig->transform().setPosition({});
    for (int i = 0; i < 10; ++i) follow->step(0.02f);
    EXPECT_NEAR(at().x, coarse.x, 1e-3);

    for (int i = 0; i < 200; ++i) follow->step(0.02f);
    EXPECT_NEAR(at().x, 10, 1e-3);
    EXPECT_NEAR(at().y, 1, 1e-3);
}

TEST_F(Follow, RunsInTheFrameAndStopsWithoutATarget) {
    follow->damping = 0;
    target->transform().setPosition({4, -2, 0});
    world.frame(1.0 / 60);
    EXPECT_EQ(at(), (Vec2{4, -2}));

    world.destroy(target);
    world.frame(1.0 / 60);
    world.frame(1.0 / 60);
    EXPECT_EQ(at(), (Vec2{4, -2}));

    world.time().timeScale = 0;  // paused game: the camera holds too
    // With damping on again, a zero time step closes 1 - exp(0) = 0 of the gap, while snapToTarget
    // moves the rig without needing any time to pass.
    follow->damping = 0.2f;
    Object* next = world.createObject("next");
    next->transform().setPosition({-5, 0, 0});
    follow->follow(&next->transform());
    world.frame(1.0 / 60);
    EXPECT_EQ(at(), (Vec2{4, -2}));
    follow->snapToTarget();
    EXPECT_EQ(at(), (Vec2{-5, 0}));
}

TEST_F(Follow, BoundsKeepTheViewInside) {
    const float hw = 5 * 16.0f / 9.0f;
    struct Case {
        const char* name;
        Rect bounds;
        Vec2 targetAt;
        Vec2 expect;
    };
    // The view is 17.78 x 10, so the rig must stay 8.89 from the side edges and 5 from floor and
    // ceiling: a floor at -20 stops it at -15. Bounds too small for the view put it at their
    // centre, here (2, 2).
    const Case cases[] = {
        {"inside", {-50, -50, 100, 100}, {3, 4}, {3, 4}},
        {"past the right", {-50, -50, 100, 100}, {100, 0}, {50 - hw, 0}},
        {"below the floor", {-50, -20, 100, 100}, {0, -30}, {0, -15}},
        {"bounds smaller than the view", {0, 0, 4, 4}, {100, 100}, {2, 2}},
    };
    follow->damping = 0;
    follow->useBounds = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        follow->bounds = c.bounds;
        target->transform().setPosition(c.targetAt);
        follow->step(0.02f);
        EXPECT_NEAR(at().x, c.expect.x, 1e-3);
        EXPECT_NEAR(at().y, c.expect.y, 1e-3);
    }
}

TEST_F(Follow, LeadsTheTargetInItsDirectionOfTravel) {
    follow->damping = 0;
    follow->lookAheadTime = 0.5f;
    follow->lookAhead = {3, 2};
    follow->lookAheadDamping = 0.1f;
    struct Case {
        const char* name;
        Vec2 velocity;
        Vec2 lead;
    };
    // The lead is velocity times 0.5, capped on each axis by {3, 2}: 1.5 gives 0.75, while -20
    // gives -10 and is cut to -2.
    const Case cases[] = {
        {"walking right", {2, 0}, {1, 0}},
        {"climbing", {0, 1.5f}, {0, 0.75f}},
        {"falling fast", {0, -20}, {0, -2}},
        {"thrown left", {-30, 0}, {-3, 0}},
        {"standing", {0, 0}, {0, 0}},
    };
    Vec2 p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is only ever given positions, so its speed has to come from their change
        // between steps. A hundred steps make 2 s, 20 times the lead's damping, which lets the
        // lead settle before it is checked.
        for (int i = 0; i < 100; ++i) {
            p += c.velocity * 0.02f;
            target->transform().setPosition({p.x, p.y, 0});
            follow->step(0.02f);
        }
        EXPECT_NEAR(follow->lead().x, c.lead.x, 1e-2);
        EXPECT_NEAR(follow->lead().y, c.lead.y, 1e-2);
        EXPECT_NEAR(at().x, p.x + c.lead.x, 1e-2);
        EXPECT_NEAR(at().y, p.y + c.lead.y, 1e-2);
    }
    // A new target (a respawn far away) starts without a lead, not with a jump.
    target->transform().setPosition({p.x + 3, p.y, 0});
    // Moving 3 units in one 0.02 s step reads as 150 units a second, so the old target has a lead
    // when follow(next) is called and the zero lead below comes from the change of target.
    follow->step(0.02f);
    Object* next = world.createObject("next");
    next->transform().setPosition({500, 0, 0});
    follow->follow(next);
    follow->step(0.02f);
    EXPECT_EQ(follow->lead(), Vec2{});
    EXPECT_NEAR(at().x, 500, 1e-3);
}

}  // namespace
}  // namespace clamber
