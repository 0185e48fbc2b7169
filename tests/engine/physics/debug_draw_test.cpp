/*
 * Checks the physics debug overlay: a key press turns it on, the next one turns it off. While it
 * is on, each step collects lines and circles and draws them through the main camera; while it is
 * off, the geometry is empty. The key is held across a step so that the frame sees the press.
 */
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "physics_fixture.h"

namespace clamber::test {

namespace {

using DebugDrawTest = PhysicsTest;

TEST_F(DebugDrawTest, KeyTogglesShapesJointsAndContactsDrawnOverTheWorld) {
    Object* cam = make("camera", {0, 0}, Camera::kMainTag);
    cam->addComponent<Camera>();
    Object* ground = make("ground", {0, -0.5f});
    box(ground, {10, 1});
    Object* ball = make("ball", {0, 0.5f});
    body(ball);
    circle(ball);
    ball->addComponent<HingeJoint2D>()->setAnchor({0, 0.5f});
    step(3);
    EXPECT_FALSE(physics.debugDraw);
    EXPECT_TRUE(physics.debugGeometry().lines.empty());

    input().keyDown(physics.debugDrawKey);
    step();
    input().keyUp(physics.debugDrawKey);
    ASSERT_TRUE(physics.debugDraw);
    const DebugGeometry& g = physics.debugGeometry();
    EXPECT_GE(g.lines.size(), 4u + 1u + 1u);  // the ground's box, the ball's axis, a contact normal
    EXPECT_GE(g.circles.size(), 2u);          // the ball and a contact point

    // Cleared so that the count covers one frame only; g is a reference and shows that frame's
    // geometry too.
    renderDevice().resetStats();
    step();
    EXPECT_GE(renderDevice().stats().primitives, g.lines.size() + g.circles.size());

    input().keyDown(physics.debugDrawKey);
    step();
    input().keyUp(physics.debugDrawKey);
    EXPECT_FALSE(physics.debugDraw);
    EXPECT_TRUE(physics.debugGeometry().lines.empty());
}

}  // namespace

}  // namespace clamber::test
