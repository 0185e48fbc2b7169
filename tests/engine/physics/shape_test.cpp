/*
 * Checks where colliders lie in the world and how polygon outlines are vetted and cut up. The
 * collider tests build a small scene, run physics steps and then ask by point queries or by
 * resting positions whether the shape is where its transform puts it. The polygon tests need no
 * world: they pass outlines straight to checkSimplePolygon and convexPieces and test the result by
 * geometry. An accepted outline gives an empty fault text, which is what the splitting test
 * asserts before it cuts.
 */
#include <cmath>

#include "engine/physics/polygon.h"
#include "physics_fixture.h"

namespace clamber::test {

namespace {

using ShapeTest = PhysicsTest;

TEST_F(ShapeTest, CollidersTakeTheirObjectsPlaceRotationScaleAndOffset) {
    struct Probe {
        Vec2 p;
        bool inside;
    };
    // The first probe is also used for the query on the whole world, so probes must not be empty.
    struct Case {
        const char* name;
        std::function<Collider*(Object*)> make;
        Vec3 position, euler, scale;
        std::vector<Probe> probes;
    };
    // The probes sit just inside and just outside the expected borders. The offset box is centred
    // at 5 + 1 = 6 and spans x from 5 to 7, so 5.1 is in and 4.9 is out. The capsule's end caps
    // have radius 0.5 around y = 1 and y = -1: (0.45, 1.4) is about 0.6 from the upper centre and
    // so outside, though a plain 1 by 3 box would contain it.
    const Case cases[] = {
        {"box offset", [](Object* o) { auto* c = o->addComponent<BoxCollider2D>(); c->size = {2, 1}; c->offset = {1, 0}; return c; },
         {5, 0, 0}, {}, {1, 1, 1}, {{{6.9f, 0}, true}, {{5.1f, 0}, true}, {{4.9f, 0}, false}, {{6, 0.6f}, false}}},
        {"box turned", [](Object* o) { auto* c = o->addComponent<BoxCollider2D>(); c->size = {4, 1}; return c; },
         {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {{{0, 1.9f}, true}, {{1.9f, 0}, false}}},
        {"circle scaled", [](Object* o) { auto* c = o->addComponent<CircleCollider2D>(); c->radius = 1; return c; },
         {0, 0, 0}, {}, {2, 3, 1}, {{{0, 2.9f}, true}, {{0, 3.1f}, false}}},
        {"capsule ends", [](Object* o) { auto* c = o->addComponent<CapsuleCollider2D>(); c->size = {1, 3}; return c; },
         {0, 0, 0}, {}, {1, 1, 1}, {{{0, 1.45f}, true}, {{0.45f, 1.4f}, false}, {{0.45f, 0}, true}}},
        {"concave polygon",
         [](Object* o) {
             auto* c = o->addComponent<PolygonCollider2D>();
             // A U: the notch between the arms is outside.
             EXPECT_TRUE(c->setPoints({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}));
             return c;
         },
         {0, 0, 0}, {}, {1, 1, 1}, {{{0.5f, 2.5f}, true}, {{2.5f, 2.5f}, true}, {{1.5f, 2}, false}, {{1.5f, 0.5f}, true}}},
        {"edge", [](Object* o) { return o->addComponent<EdgeCollider2D>(); },
         {0, 0, 0}, {}, {1, 1, 1}, {{{0, 0}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene t;
        Object* o = t.world.createObject(c.name);
        o->transform().setPosition(c.position);
        o->transform().setEulerAngles(c.euler);
        o->transform().setLocalScale(c.scale);
        Collider* col = c.make(o);
        t.step();
        ASSERT_TRUE(col->inWorld());
        EXPECT_EQ(col->attachedRigidbody(), nullptr);
        for (const Probe& p : c.probes) EXPECT_EQ(col->overlapPoint(p.p), p.inside) << p.p.x << ", " << p.p.y;
        // The query on the world must name this very collider. The edge has no interior, so even a
        // point on its line finds nothing.
        EXPECT_EQ(t.physics.overlapPoint(c.probes[0].p), c.probes[0].inside ? col : nullptr);
    }
}

TEST_F(ShapeTest, EdgeChainStopsWhatFallsOnItFromEitherSide) {
    for (float from : {3.0f, -3.0f}) {
        SCOPED_TRACE(from);
        PhysicsScene t;
        // Gravity points at the chain from the ball's side: a ball starting at y = -3 falls
        // upwards.
        t.physics.setGravity({0, from > 0 ? -9.81f : 9.81f});
        Object* ground = t.world.createObject("ground");
        auto* edge = ground->addComponent<EdgeCollider2D>();
        edge->points = {{-5, 0}, {0, 0}, {5, 0.5f}};
        // At x = -2 the ball meets the flat part of the chain, away from the sloping half that
        // starts at x = 0.
        Object* ball = t.make("ball", {-2, from});
        t.body(ball);
        t.circle(ball);
        t.step(120);
        // The circle's radius is 0.5, so it rests with its centre at 0.5 or -0.5; the absolute
        // value serves both runs.
        EXPECT_NEAR(std::fabs(ball->transform().position().y), 0.5f, 0.05f);
    }
}

// One collider goes from static to attached and back while its component stays the same. A step
// follows each change of body before the attachment is checked.
TEST_F(ShapeTest, ColliderOnAChildBelongsToTheBodyAbove) {
    Object* root = make("root", {0, 0});
    Object* child = world.createObject("child", &root->transform());
    child->transform().setLocalPosition({2, 0, 0});
    BoxCollider2D* c = box(child);
    step();
    EXPECT_EQ(c->attachedRigidbody(), nullptr);  // static geometry for now
    Rigidbody2D* rb = body(root);
    step();
    EXPECT_EQ(c->attachedRigidbody(), rb);
    rb->setGravityScale(0);
    rb->setVelocity({0, 2});
    // 50 steps at 2 units per second must lift the child by 2, which relies on a fixed step of
    // 0.02 s.
    step(50);
    EXPECT_TRUE(c->overlapPoint({2, 2}));
    EXPECT_FALSE(c->overlapPoint({2, 0}));
    EXPECT_NEAR(child->transform().position().y, 2, 0.05f);
    // Destroys the component and not the object, so the child and its collider live on as static
    // geometry.
    world.destroy(rb);
    step(2);
    EXPECT_EQ(c->attachedRigidbody(), nullptr);
    EXPECT_TRUE(c->inWorld());
}

TEST(PolygonSplit, PiecesAreConvexSmallAndCoverTheOutline) {
    std::vector<Vec2> circle;
    for (int i = 0; i < 20; ++i)
        circle.push_back({std::cos(static_cast<float>(i) * kPi / 10), std::sin(static_cast<float>(i) * kPi / 10)});
    // Listed clockwise, so its signed area is negative while the pieces must still come out
    // counterclockwise.
    std::vector<Vec2> clockwiseL = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
    std::vector<Vec2> comb = {{0, 0}, {5, 0}, {5, 2}, {4, 2}, {4, 1}, {3, 1}, {3, 2}, {2, 2},
                              {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    // The point (1, 0) lies in the middle of a straight side.
    std::vector<Vec2> collinear = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}};
    for (const auto& outline : {circle, clockwiseL, comb, collinear}) {
        SCOPED_TRACE(outline.size());
        ASSERT_EQ(checkSimplePolygon(outline), "");
        auto pieces = convexPieces(outline, 8);
        float area = 0;
        for (const auto& piece : pieces) {
            ASSERT_GE(piece.size(), 3u);
            EXPECT_LE(piece.size(), 8u);
            for (size_t i = 0; i < piece.size(); ++i) {
                Vec2 a = piece[i], b = piece[(i + 1) % piece.size()], c = piece[(i + 2) % piece.size()];
                // The cross product of two successive edges is positive at a left turn. Zero is
                // allowed for points on a straight line, and the small negative margin absorbs
                // rounding.
                EXPECT_GE((b - a).x * (c - b).y - (b - a).y * (c - b).x, -1e-5f);  // convex, CCW
            }
            area += signedArea2(piece);
        }
        // The pieces' areas add up with their signs, so a lost or doubled part shows as a
        // difference. The outline needs the absolute value because of the clockwise L.
        EXPECT_NEAR(area, std::fabs(signedArea2(outline)), 1e-4f);
    }
    EXPECT_EQ(convexPieces(std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}).size(), 1u);
}

TEST(PolygonSplit, BadOutlinesAreNamed) {
    struct Case {
        std::vector<Vec2> outline;
        const char* fault;
    };
    // Each outline aims at one fault. In the fourth, the side from (2, 0) to (0, 1) cuts the first
    // side at (2/3, 2/3). The fifth has an area, but its second side runs back over the first.
    const Case cases[] = {
        {{{0, 0}, {1, 0}}, "at least 3 points"},
        {{{0, 0}, {1, 0}, {1, 0}, {0, 1}}, "are the same"},
        {{{0, 0}, {1, 0}, {2, 0}}, "no area"},
        {{{0, 0}, {2, 2}, {2, 0}, {0, 1}}, "cross"},
        {{{0, 0}, {2, 0}, {1, 0}, {1, 1}}, "doubles back"},
        {{{0, 0}, {NAN, 0}, {1, 1}}, "not a finite number"},
    };
    for (const Case& c : cases) {
        std::string fault = checkSimplePolygon(c.outline);
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
}

}  // namespace

}  // namespace clamber::test
