/*
 * Checks the hinge, distance and spring joints by their effect on moving bodies. A joint component
 * and the joint in the simulation have separate lives: the latter is built during a step, once the
 * component is enabled and its bodies are active, and goes away when either condition ends. The
 * tests therefore step before they ask isBuilt(), then switch joints, bodies or owners off and on.
 * A joint with no connected body holds to a point in the world.
 */
#include "physics_fixture.h"

namespace clamber::test {

namespace {

using JointTest = PhysicsTest;

// The anchor is local to the joint's object, so it goes through the transform before it is
// compared with a world point.
Vec2 anchorInWorld(HingeJoint2D* j) {
    return j->object().transform().transformPoint(Vec3(j->anchor())).xy();
}

TEST_F(JointTest, EnabledHingeHoldsABodyToAWorldPointAndDisablingLetsGo) {
    Object* hand = make("hand", {0, 0});
    body(hand);
    circle(hand, 0.25f);
    auto* j = hand->addComponent<HingeJoint2D>();
    j->setAnchor({0, 0.25f});
    step();
    EXPECT_TRUE(j->isBuilt());
    EXPECT_EQ(j->connectedAnchor(), Vec2(0, 0.25f));  // taken where the anchor was
    step(100);
    EXPECT_NEAR(Vec2::distance(anchorInWorld(j), {0, 0.25f}), 0, 0.02f);
    EXPECT_NEAR(hand->transform().position().y, 0, 0.05f);

    j->setEnabled(false);
    EXPECT_FALSE(j->isBuilt());
    step(50);
    // A second of free fall is about 5 m, well past the 3 asked for.
    EXPECT_LT(hand->transform().position().y, -3);

    // Enabled again: built anew where the hand is now, so it stops there.
    j->setEnabled(true);
    const float y = hand->transform().position().y;
    step(50);
    EXPECT_NEAR(hand->transform().position().y, y, 0.3f);
}

// The grab: a hand enables its hinge and connects it to the other
// collider's body from inside a contact report.
TEST_F(JointTest, HingeEnabledInAReportHoldsToAMovingBody) {
    physics.setGravity({0, 0});
    Object* ledge = make("ledge", {0, 0});
    Rigidbody2D* ledgeBody = body(ledge, BodyType::Kinematic);
    box(ledge, {1, 1});
    Object* hand = make("hand", {-2, 0});
    Rigidbody2D* handBody = body(hand);
    handBody->setVelocity({2, 0});
    circle(hand, 0.25f);
    auto* grab = hand->addComponent<HingeJoint2D>();
    // Off from the start, or the hinge would pin the hand to the world at its starting place
    // before it reached the ledge.
    grab->setEnabled(false);
    Recorder* log = recorder(hand);
    bool grabbed = false;
    log->onReport = [&](const std::string& kind, Collider&) {
        // Acts on the first "stay" report only; later ones must not connect the hinge again.
        if (kind != "stay" || grabbed) return;
        grabbed = true;
        grab->setEnabled(true);
        grab->setConnectedBody(log->last.rigidbody);
    };
    // The hand's edge starts 1.25 m from the ledge and closes at 2 m/s, so it arrives after about
    // 32 steps; 60 leave room for the report and the build.
    for (int i = 0; i < 60 && !grab->isBuilt(); ++i) step();
    ASSERT_TRUE(grab->isBuilt());
    EXPECT_EQ(grab->connectedBody(), ledgeBody);
    const Vec2 offset = hand->transform().position().xy() - ledge->transform().position().xy();
    ledgeBody->setVelocity({0, 3});
    step(50);
    EXPECT_NEAR(ledge->transform().position().y, 3, 0.01f);
    Vec2 now = hand->transform().position().xy() - ledge->transform().position().xy();
    EXPECT_NEAR(Vec2::distance(now, offset), 0, 0.05f);  // carried along

    grab->setEnabled(false);
    ledgeBody->setVelocity({0, -3});
    // In 0.4 s the ledge drops 1.2 m while the freed hand keeps rising at about 3 m/s, so they
    // part by some 2.4 m.
    step(20);
    now = hand->transform().position().xy() - ledge->transform().position().xy();
    EXPECT_GT(Vec2::distance(now, offset), 1);  // let go
}

TEST_F(JointTest, HingeWhoseConnectedBodyIsDestroyedHoldsToTheWorld) {
    Object* ledge = make("ledge", {0, 1});
    Rigidbody2D* ledgeBody = body(ledge, BodyType::Kinematic);
    Object* hand = make("hand", {0, 0});
    body(hand);
    circle(hand, 0.25f);
    auto* j = hand->addComponent<HingeJoint2D>();
    j->setConnectedBody(ledgeBody);
    // One metre up from the hand is the ledge's centre, so after the ledge is gone the hand should
    // still hang from (0, 1) and stay near y 0.
    j->setAnchor({0, 1});
    step(5);
    ASSERT_TRUE(j->isBuilt());
    world.destroy(ledge);
    step();  // destroyed at the end of that frame
    step(50);
    EXPECT_TRUE(j->isBuilt());
    EXPECT_EQ(j->connectedBody(), nullptr);
    EXPECT_NEAR(hand->transform().position().y, 0, 0.1f);
}

TEST_F(JointTest, HingeWaitsForItsBodiesToComeBack) {
    Object* ledge = make("ledge", {0, 1});
    Rigidbody2D* ledgeBody = body(ledge, BodyType::Kinematic);
    Object* hand = make("hand", {0, 0});
    body(hand);
    auto* j = hand->addComponent<HingeJoint2D>();
    j->setConnectedBody(ledgeBody);
    step();
    ASSERT_TRUE(j->isBuilt());
    ledge->setActive(false);
    EXPECT_FALSE(j->isBuilt());
    // An inactive body, unlike a destroyed one, is waited for: the hinge must not fall back to
    // holding the world in the meantime.
    step(3);
    EXPECT_FALSE(j->isBuilt());
    ledge->setActive(true);
    step();
    EXPECT_TRUE(j->isBuilt());
}

TEST_F(JointTest, HingeLimitsBoundTheAngle) {
    physics.setGravity({0, 0});
    Object* door = make("door", {0, 0});
    Rigidbody2D* rb = body(door);
    box(door, {2, 0.2f});
    auto* j = door->addComponent<HingeJoint2D>();
    j->setAnchor({-1, 0});
    j->useLimits = true;
    j->lowerAngle = -10;
    j->upperAngle = 20;
    auto* f = door->addComponent<ConstantForce2D>();
    // Pushes against one limit, then the other. With mass 1 and the hinge at its end, the door
    // needs roughly half a second to cross the 30 degrees between them, so 100 steps leave time to
    // settle.
    for (float torque : {5.0f, -5.0f}) {
        f->torque = torque;
        step(100);
        EXPECT_NEAR(j->jointAngle(), torque > 0 ? 20 : -10, 1.5f);
        EXPECT_NEAR(rb->rotation(), j->jointAngle(), 0.1f);
    }
}

// A weight 2 m below a world point, thrown up at 3 m/s: a rod holds it at 2,
// a rope goes slack, a spring gives way and settles a little below 2.
TEST_F(JointTest, DistanceAndSpringJointsKeepTheirLength) {
    struct Case {
        const char* name;
        float minAtLeast, minBelow;    // the shortest length seen
        float finalFrom, finalTo;
    };
    const Case cases[] = {
        {"rod", 1.98f, 2.01f, 1.98f, 2.02f},
        {"rope", 0, 1.7f, 1.9f, 2.02f},
        {"spring", 0, 1.97f, 2.02f, 2.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A scene of its own for each case, so that the weights cannot touch one another.
        PhysicsScene t;
        Object* weight = t.make("weight", {0, -2});
        Rigidbody2D* rb = t.body(weight);
        t.circle(weight, 0.2f);
        Joint2D* j;
        const std::string kind = c.name;
        if (kind == "spring") {
            auto* s = weight->addComponent<SpringJoint2D>();
            s->frequency = 2;
            s->dampingRatio = 1;
            j = s;
        } else {
            auto* d = weight->addComponent<DistanceJoint2D>();
            d->maxDistanceOnly = kind == "rope";
            j = d;
        }
        // The world end is set by hand to the origin; worked out automatically, it would not be
        // sure to lie 2 m above the weight.
        j->setAutoConfigureConnectedAnchor(false);
        j->setConnectedAnchor({0, 0});
        // Builds the joint while the weight still rests 2 m away, before the throw can change that
        // length.
        t.step();
        rb->setVelocity({0, 3});
        float shortest = 100;
        for (int i = 0; i < 200; ++i) {
            t.step();
            shortest = std::min(shortest, weight->transform().position().xy().length());
        }
        // Thrown freely, the weight rises 3 * 3 / (2 * 9.81) = 0.46 m, so the slack rope gets down
        // to about 1.54, below its bound of 1.7. The spring at 2 Hz sags by 9.81 / (2 * pi * 2)^2
        // = 0.06 m and ends near 2.06.
        EXPECT_GE(shortest, c.minAtLeast);
        EXPECT_LT(shortest, c.minBelow);
        const float length = weight->transform().position().xy().length();
        EXPECT_GE(length, c.finalFrom);
        EXPECT_LE(length, c.finalTo);
    }
}

}  // namespace

}  // namespace clamber::test
