/*
 * Checks that physics components can be described in JSON and that errors in them are reported
 * precisely. Both tests pass a list of object definitions to buildObjects and hand the result to
 * the world with adopt. The first reads the values back from the live components after a step. The
 * second feeds in one broken component at a time and expects a ContentError giving file, object,
 * field and reason, with the world left as it was.
 */
#include "physics_fixture.h"

namespace clamber::test {

namespace {

using ContentTest = PhysicsTest;

TEST_F(ContentTest, PhysicsComponentsLoadFromContent) {
    json defs = json::parse(R"([
      {"name": "Ledge", "position": [0, 2],
       "components": [{"type": "Rigidbody2D", "bodyType": "Kinematic"},
                      {"type": "BoxCollider2D", "size": [3, 1], "friction": 0.8}]},
      {"name": "Hand", "tag": "Hand",
       "components": [{"type": "Rigidbody2D", "mass": 3, "gravityScale": 0.5, "linearDrag": 1},
                      {"type": "CircleCollider2D", "radius": 0.25, "isTrigger": true, "group": -1,
                       "layer": 2, "ignoreLayers": [1, 3]},
                      {"type": "HingeJoint2D", "connectedBody": "Ledge", "anchor": [0, 0.1],
                       "useLimits": true, "lowerAngle": -30, "upperAngle": 30, "enabled": false},
                      {"type": "ConstantForce2D", "force": [1, 2]}]}
    ])");
    world.adopt(buildObjects(world, world.assets(), defs, "level.json"));
    step();
    Object* hand = world.find("Hand");
    ASSERT_NE(hand, nullptr);
    auto* rb = hand->getComponent<Rigidbody2D>();
    EXPECT_FLOAT_EQ(rb->mass(), 3);
    EXPECT_FLOAT_EQ(rb->gravityScale(), 0.5f);
    EXPECT_FLOAT_EQ(rb->linearDrag(), 1);
    auto* c = hand->getComponent<CircleCollider2D>();
    EXPECT_TRUE(c->inWorld());
    EXPECT_TRUE(c->isTrigger);
    EXPECT_EQ(c->group, -1);
    EXPECT_EQ(c->layer, 2);
    // The list of layers becomes a bit mask: [1, 3] sets bits 1 and 3, 2 + 8 = 10.
    EXPECT_EQ(c->ignoreLayers, 0b1010);
    auto* j = hand->getComponent<HingeJoint2D>();
    // Disabled in the content, so the step built no joint, yet the body named by its object is
    // resolved all the same.
    EXPECT_FALSE(j->isBuilt());
    EXPECT_EQ(j->connectedBody(), world.find("Ledge")->getComponent<Rigidbody2D>());
    EXPECT_TRUE(j->useLimits);
    EXPECT_FLOAT_EQ(j->upperAngle, 30);
    EXPECT_EQ(hand->getComponent<ConstantForce2D>()->force, Vec2(1, 2));
    EXPECT_EQ(world.find("Ledge")->getComponent<Rigidbody2D>()->bodyType(), BodyType::Kinematic);
}

TEST_F(ContentTest, BadPhysicsFieldsAreNamedAndLeaveNothing) {
    struct Case {
        const char* component;
        const char* field;
        const char* want;
    };
    // The third column is a piece of the reason: the bad word itself for an unknown name, the rule
    // that was broken for a value. Layers end at 15, so 16 is the first one too high, and a single
    // bad entry spoils a whole list. The polygon is refused because its edge from (0, 0) to (2, 2)
    // meets the one from (2, 0) to (0, 1) at x = 2/3.
    const Case cases[] = {
        {R"({"type": "Rigidbody2D", "mass": 0})", "Rigidbody2D.mass", "greater than 0"},
        {R"({"type": "Rigidbody2D", "bodyType": "Flying"})", "Rigidbody2D.bodyType", "Flying"},
        {R"({"type": "CircleCollider2D", "radius": -1})", "CircleCollider2D.radius", "greater than 0"},
        {R"({"type": "BoxCollider2D", "size": [1, 0]})", "BoxCollider2D.size", "greater than 0"},
        {R"({"type": "BoxCollider2D", "friction": -0.1})", "BoxCollider2D.friction", "negative"},
        {R"({"type": "BoxCollider2D", "layer": 16})", "BoxCollider2D.layer", "0 to 15"},
        {R"({"type": "CircleCollider2D", "ignoreLayers": [1, -2]})", "CircleCollider2D.ignoreLayers", "0 to 15"},
        {R"({"type": "PolygonCollider2D", "points": [[0, 0], [2, 2], [2, 0], [0, 1]]})", "PolygonCollider2D.points", "cross"},
        {R"({"type": "EdgeCollider2D", "points": [[0, 0]]})", "EdgeCollider2D.points", "at least 2"},
        {R"({"type": "HingeJoint2D", "connectedBody": "Nowhere"})", "HingeJoint2D.connectedBody", "Nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        json defs = json::array({{{"name", "Thing"}, {"components", json::array({json::parse(c.component)})}}});
        const size_t before = world.objects().size();
        try {
            world.adopt(buildObjects(world, world.assets(), defs, "level.json"));
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file, "level.json");
            EXPECT_EQ(e.object, "Thing");
            EXPECT_EQ(e.field, c.field);
            EXPECT_NE(e.reason.find(c.want), std::string::npos) << e.reason;
        }
        // An unchanged count shows that the half-built Thing did not stay behind in the world.
        EXPECT_EQ(world.objects().size(), before);
    }
}

}  // namespace

}  // namespace clamber::test
