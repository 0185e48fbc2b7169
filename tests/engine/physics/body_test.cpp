/*
 * Checks how a Rigidbody2D and the transform of its object keep each other up to date, and how
 * body type, mass and forces act. Each test makes an object, gives it a body and usually a
 * collider, and advances the scene with step(n). Fifty steps are one second, so the expected
 * values follow from 0.02 s per step. A moving body writes its transform during a step, while a
 * transform moved by code reaches the body at the next step. A position set through the body shows
 * in the transform without a step.
 */
#include <box2d/box2d.h>

#include "physics_fixture.h"

namespace clamber::test {

namespace {

using BodyTest = PhysicsTest;

TEST_F(BodyTest, BodiesMoveByTheirTypeAndTransformsFollow) {
    struct Case {
        BodyType type;
        bool falls;
    };
    const Case cases[] = {{BodyType::Dynamic, true}, {BodyType::Kinematic, false}, {BodyType::Static, false}};
    std::vector<Rigidbody2D*> bodies;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Object* o = make("b" + std::to_string(i), {static_cast<float>(i) * 3, 10});
        bodies.push_back(body(o, cases[i].type));
        box(o);
    }
    step(50);  // one second
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const float y = bodies[i]->transform().position().y;
        if (cases[i].falls) {
            // Free fall: 0.5 g t^2 = 4.9 m, a little less with Box2D's integrator.
            EXPECT_NEAR(y, 10 - 4.9f, 0.15f);
            EXPECT_FLOAT_EQ(bodies[i]->position().y, y);
        } else {
            EXPECT_FLOAT_EQ(y, 10);
        }
    }
}

TEST_F(BodyTest, FrozenKinematicBodyFallsOnceSwitchedToDynamic) {
    Object* o = make("player", {0, 5});
    Rigidbody2D* rb = body(o, BodyType::Kinematic);
    box(o);
    step(10);
    EXPECT_FLOAT_EQ(o->transform().position().y, 5);
    rb->setBodyType(BodyType::Dynamic);
    rb->setVelocity({0, 50});
    // One step of 0.02 s at 50 m/s lifts the body by about 1 m, from 5 to nearly 6.
    step();
    EXPECT_GT(o->transform().position().y, 5.5f);  // thrown up at 50 m/s
    step(50);
    // Gravity has acted for 51 steps since the throw, the single one and the 50, which is 1.02 s
    // and leaves about 40 m/s.
    EXPECT_NEAR(rb->velocity().y, 50 - 9.81f * 1.02f, 0.1f);
    EXPECT_FLOAT_EQ(rb->mass(), 1);  // the mass survives the type switch
}

TEST_F(BodyTest, TransformMovedByCodeMovesTheBody) {
    Object* o = make("crate", {0, 0});
    Rigidbody2D* rb = body(o);
    rb->setGravityScale(0);
    box(o);
    // Without a Rigidbody2D the collider is static geometry, placed by its own transform.
    Object* wall = make("wall", {0, 0});
    BoxCollider2D* wallBox = box(wall);
    step();
    o->transform().setPosition({7, 3, 2});
    wall->transform().setPosition({-4, 0, 0});
    step();
    EXPECT_NEAR(rb->position().x, 7, 1e-4f);
    EXPECT_NEAR(rb->position().y, 3, 1e-4f);
    EXPECT_FLOAT_EQ(o->transform().position().z, 2);  // z is the transform's own
    EXPECT_TRUE(wallBox->overlapPoint({-4, 0}));     // static geometry moved too
    EXPECT_FALSE(wallBox->overlapPoint({0, 0}));

    rb->setPosition({1, 1});  // through the body: the transform follows at once
    EXPECT_FLOAT_EQ(o->transform().position().x, 1);
}

TEST_F(BodyTest, ABodyMovedBeforeItsFirstStepTakesItsShapeAndJointAlong) {
    // Made, then placed by code before any step (a link hung by a rope,
    // an object set down by a level loader).
    Object* o = make("link", {0, 0});
    Rigidbody2D* rb = body(o);
    rb->setGravityScale(0);
    BoxCollider2D* shape = box(o, {0.2f, 0.5f});
    auto* hinge = o->addComponent<HingeJoint2D>();
    // The anchor sits 0.25 above the centre, so a link placed at y 3.25 puts the world end of the
    // hinge at 3.5. Had that end been fixed at creation, it would be at 0.25.
    hinge->setAnchor({0, 0.25f});
    o->transform().setPosition({28, 3.25f, 0});
    step();
    EXPECT_NEAR(rb->position().y, 3.25f, 1e-3f);
    EXPECT_TRUE(shape->overlapPoint({28, 3.25f}));
    EXPECT_FALSE(shape->overlapPoint({28, 0}));
    // The hinge held the link where it was placed, not where it was made.
    EXPECT_NEAR(hinge->connectedAnchor().y, 3.5f, 1e-3f);
}

TEST_F(BodyTest, RotationFollowsTheBodyBothWays) {
    Object* o = make("wheel", {0, 0});
    Rigidbody2D* rb = body(o);
    rb->setGravityScale(0);
    rb->setAngularDrag(0);
    circle(o);
    // Degrees per second: 50 steps of 0.02 s make a quarter turn, and zero drag keeps the spin
    // from decaying.
    rb->setAngularVelocity(90);
    step(50);
    EXPECT_NEAR(rb->rotation(), 90, 1);
    EXPECT_NEAR(o->transform().eulerAngles().z, 90, 1);
    // The spin has to stop first, or the next step would add 90 * 0.02 = 1.8 degrees to the 30
    // being checked.
    rb->setAngularVelocity(0);
    o->transform().setEulerAngles({0, 0, 30});
    step();
    EXPECT_NEAR(rb->rotation(), 30, 1e-3f);
}

TEST_F(BodyTest, ChildBodyWritesItsWorldPositionUnderAMovingParent) {
    Object* parent = make("parent", {0, 0});
    Rigidbody2D* prb = body(parent);
    prb->setGravityScale(0);
    prb->setVelocity({1, 0});
    box(parent);
    Object* child = world.createObject("child", &parent->transform());
    child->transform().setLocalPosition({0, 5, 0});
    Rigidbody2D* crb = body(child);
    crb->setGravityScale(0);
    box(child);
    // The child's body rules in world space, so its local x has to become about -1 to cancel the
    // parent's 1 m.
    step(50);
    // The parent moved 1 m; the child's own body did not move at all.
    EXPECT_NEAR(parent->transform().position().x, 1, 1e-3f);
    EXPECT_NEAR(child->transform().position().x, 0, 1e-3f);
    EXPECT_NEAR(crb->position().x, 0, 1e-3f);
}

TEST_F(BodyTest, ConstantForceAndMassGiveTheAcceleration) {
    Object* o = make("hand", {0, 0});
    Rigidbody2D* rb = body(o);
    rb->setGravityScale(0);
    rb->setMass(2);
    circle(o, 0.25f);
    auto* f = o->addComponent<ConstantForce2D>();
    f->force = {4, 0};
    step(50);  // a = F / m = 2 m/s^2 for one second
    EXPECT_NEAR(rb->velocity().x, 2, 0.01f);
    EXPECT_FLOAT_EQ(rb->mass(), 2);
    f->force = {};
    f->setEnabled(false);
    step(10);
    EXPECT_NEAR(rb->velocity().x, 2, 0.01f);
}

TEST_F(BodyTest, MassChangeKeepsTheShapeOfTheInertia) {
    Object* o = make("head", {0, 0});
    Rigidbody2D* rb = body(o);
    box(o, {2, 1});
    step();
    // The mass is still the default 1, so a mass of 10 must multiply the inertia by 10. For a 2 by
    // 1 box about its centre that is 5/12 before and 50/12 after.
    const float inertia1 = rb->box2dBody()->GetInertia();
    rb->setMass(10);
    EXPECT_FLOAT_EQ(rb->mass(), 10);
    EXPECT_NEAR(rb->box2dBody()->GetInertia(), inertia1 * 10, inertia1 * 1e-3f);
    rb->setUseAutoMass(true);  // density 1 over 2 m^2
    EXPECT_NEAR(rb->mass(), 2, 1e-3f);
}

TEST_F(BodyTest, MovePositionCarriesAKinematicBodyThroughTheStep) {
    Object* o = make("platform", {0, 0});
    Rigidbody2D* rb = body(o, BodyType::Kinematic);
    box(o, {3, 0.5f});
    step();
    // Covering 0.5 m in one step takes 25 m/s. That speed must serve this step alone and not show
    // in velocity() afterwards.
    rb->movePosition({0.5f, 0});
    step();
    EXPECT_NEAR(rb->position().x, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(rb->velocity().x, 0);  // the velocity it had before
}

TEST_F(BodyTest, DisabledBodyLeavesTheWorldAndComesBackWithItsVelocity) {
    Object* o = make("ball", {0, 0});
    Rigidbody2D* rb = body(o);
    rb->setGravityScale(0);
    rb->setVelocity({3, 0});
    circle(o);
    step();
    o->setActive(false);
    EXPECT_FALSE(rb->simulated());
    // Steps taken while the body is out of the simulation must leave its velocity as it was.
    step(10);
    o->setActive(true);
    EXPECT_TRUE(rb->simulated());
    EXPECT_NEAR(rb->velocity().x, 3, 1e-4f);
}

}  // namespace

}  // namespace clamber::test
