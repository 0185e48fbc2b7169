/*
 * Plays level props in a simulated world and checks what they do to the camera, to other bodies
 * and to the character. One fixture writes a small scene whose extents are known; the other hangs
 * the shipped character by one hand, so that a prop can drop or carry it. Tests place a prop, run
 * the world for a time derived from the prop's own settings and then read positions, velocities or
 * grips.
 */
#include "game/play/climb_props.h"

#include "engine/render/camera_follow.h"
#include "engine/render/render.h"
#include "game/play/body.h"
#include "play_fixture.h"

namespace clamber {
namespace {

class ClimbPropsTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // The scene goes into the base fixture's content folder, so the base SetUp comes first.
        // Its trigger and its crate reach well beyond the solid level, so including either one
        // would visibly shift the limits.
        std::ofstream(dir_ / "content/scenes/bounds.json") << R"({"objects": [
            {"name": "CameraRig", "tag": "FollowCamera",
             "components": [{"type": "CameraFollow", "damping": 0},
                            {"type": "LevelBoundsCtr", "skyMargin": 4}],
             "children": [{"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10],
                           "components": [{"type": "Camera", "orthographicSize": 5}]}]},
            {"name": "Ground", "position": [0, -3], "components": [{"type": "BoxCollider2D", "size": [40, 6]}]},
            {"name": "Wall", "position": [-20.5, 5], "components": [{"type": "BoxCollider2D", "size": [1, 10]}]},
            {"name": "Hold", "position": [6, 12], "components": [{"type": "CircleCollider2D", "radius": 0.25, "layer": 1}]},
            {"name": "FallOut", "position": [0, -40], "components": [{"type": "BoxCollider2D", "size": [200, 4], "isTrigger": true}]},
            {"name": "Crate", "position": [80, 0], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}]}
        ]})";
    }
};

TEST_F(ClimbPropsTest, TheCameraKeepsInsideTheLevelsGeometryWithSkyAbove) {
    world->loadSceneFileNow("scenes/bounds.json", 5);
    run(0.1);
    CameraFollow* follow = CameraFollow::find(*world);
    ASSERT_TRUE(follow);
    ASSERT_TRUE(follow->useBounds);
    // Ground, wall and hold; not the fall-out trigger, not the moving crate
    // (Box2D pads each box by a skin of 0.01).
    EXPECT_NEAR(follow->bounds.x, -21, 0.05);
    // Each limit comes from one shape: left -20.5 - 0.5 = -21 from the wall, bottom -3 - 3 = -6
    // and right 40 / 2 = 20 from the ground, top 12 + 0.25 from the hold plus the sky margin of 4.
    // The trigger alone would have pushed the left to -100 and the bottom to -42.
    EXPECT_NEAR(follow->bounds.y, -6, 0.05);
    EXPECT_NEAR(follow->bounds.x + follow->bounds.width, 20, 0.05);
    EXPECT_NEAR(follow->bounds.y + follow->bounds.height, 12.25f + 4, 0.05);
    // A character falling out of the level leaves the view below; the view stays.
    Object* faller = world->createObject("Faller");
    faller->transform().setPosition({30, -30, 0});
    follow->follow(faller);
    run(0.1);
    Vec3 at = follow->transform().position();
    // The view is 10 high and, at 16:9, about 17.8 wide, so its centre stops half a view from the
    // edges: x at 20 - 8.89 = 11.11 and y at -1. The faller at (30, -30) lies beyond both.
    EXPECT_NEAR(at.x, 20 - 5 * 16.0f / 9.0f, 0.05);
    EXPECT_NEAR(at.y, -6 + 5, 0.05);
}

}  // namespace
}  // namespace clamber

namespace clamber {
namespace {

TEST_F(ClimbPropsTest, RopesAndChainsHangTheirLinksFromTheirTop) {
    openScene(5);
    for (const char* templ : {"templates/props/rope.json", "templates/props/chain.json"}) {
        SCOPED_TRACE(templ);
        Object* rope = world->instantiate(templ, Vec3{2, 7, 0});
        // Set before the world runs again; the count of eight bodies below shows that the rope is
        // built with this value.
        rope->getComponent<RopeCtr>()->links = 8;
        run(2.0, 1.0 / 60);
        std::vector<Rigidbody2D*> links;
        rope->getComponentsInChildren<Rigidbody2D>(links);
        ASSERT_EQ(links.size(), 8u);
        for (size_t i = 0; i < links.size(); ++i) {
            Vec2 at = links[i]->position();
            EXPECT_NEAR(at.x, 2, 0.05) << i;
            // Links are 0.5 long and measured at their centres: link 0 hangs at 6.75 and link 7 at
            // 3.25.
            EXPECT_NEAR(at.y, 7 - 0.5f * (static_cast<float>(i) + 0.5f), 0.08) << i;
        }
        world->destroy(rope);
        run(0.1);
    }
}

}  // namespace
}  // namespace clamber

namespace clamber {
namespace {

// The shipped character, hanging by its right hand from whatever is at `at`.
class HangingTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        openScene(5);
    }
    // Puts the character below and to the left of the point, then steers both hands diagonally up
    // towards it until one grips, for at most 50 steps or one second. Returns null unless exactly
    // one hand holds, so callers must check the result.
    BodyBhr* hangFrom(Vec2 at) {
        world->instantiate("templates/player/skin00.json", Vec3{at.x - 0.6f, at.y - 0.5f, 0});
        run(0.02);
        BodyBhr* b = BodyBhr::S.get();
        b->canHoldingFlag = true;
        for (HandBhr* h : {b->leftHandBhr.get(), b->rightHandBhr.get()}) h->moveDir = {0.7071f, 0.7071f};
        for (int i = 0; i < 50 && b->HoldingHandCount() == 0; ++i) run(0.02);
        for (HandBhr* h : {b->leftHandBhr.get(), b->rightHandBhr.get()}) h->moveDir = {};
        b->canHoldingFlag = false;  // no more grabs; the one made stays
        return b->HoldingHandCount() == 1 ? b : nullptr;
    }
    // Falls back to the right hand when the left one is free, so the answer means something only
    // while a hand is holding.
    static HandBhr* holder(BodyBhr* b) {
        return b->leftHandBhr->IsHolding() ? b->leftHandBhr.get() : b->rightHandBhr.get();
    }
};

TEST_F(HangingTest, ACrumblingHoldLetsGoAMomentAfterTheGrabAndComesBack) {
    Object* hold = world->instantiate("templates/props/crumble_hold.json", Vec3{0, 10, 0});
    auto* crumble = hold->getComponent<CrumbleCtr>();
    BodyBhr* b = hangFrom({0, 10});
    ASSERT_TRUE(b);
    EXPECT_EQ(holder(b)->j->connectedBody(), hold->getComponent<Rigidbody2D>());
    // Stops 0.2 s short of the crumbling delay; the next 0.4 s then carry the hold past it,
    // whichever step the grab fell on.
    run(crumble->delay - 0.2f);
    EXPECT_TRUE(crumble->crumbling());
    EXPECT_EQ(b->HoldingHandCount(), 1) << "it shakes first";
    run(0.4);
    EXPECT_TRUE(crumble->gone());
    EXPECT_EQ(b->HoldingHandCount(), 0);
    EXPECT_FALSE(hold->getComponent<Collider>()->inWorld());
    EXPECT_FALSE(crumble->look->activeSelf());
    const float y = b->transform().position().y;
    run(0.5);
    EXPECT_LT(b->transform().position().y, y - 0.5f) << "the character falls";
    // Half a second of the absence has already passed during the fall, so a full respawnTime more
    // is enough to bring the hold back.
    run(crumble->respawnTime);
    EXPECT_FALSE(crumble->gone());
    EXPECT_TRUE(hold->getComponent<Collider>()->inWorld());
    EXPECT_TRUE(crumble->look->activeSelf());
}

TEST_F(HangingTest, MovingHoldsAndRopesCarryTheHandThatHoldsThem) {
    struct Case {
        const char* templ;
        Vec2 at;     // where the prop is placed
        Vec2 grab;   // where the hand takes it
    };
    // The rope hangs down from 13, so the grab at 10.25 is 2.75 below its top, the centre of the
    // sixth 0.5 link: 0.5 * (5 + 0.5).
    const Case cases[] = {{"templates/props/moving_hold.json", {0, 10}, {0, 10}},
                          {"templates/props/rope.json", {0, 13}, {0, 10.25f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        openScene(5);
        Object* prop = world->instantiate(c.templ, Vec3{c.at.x, c.at.y, 0});
        run(0.02);
        BodyBhr* b = hangFrom(c.grab);
        ASSERT_TRUE(b);
        HandBhr* h = holder(b);
        ASSERT_NE(h->j->connectedBody(), nullptr);
        // A rope is gripped by one of its links, a child of the prop, while another prop may carry
        // the body itself; both count.
        EXPECT_TRUE(h->j->connectedBody()->object().transform().isChildOf(&prop->transform()) ||
                    &h->j->connectedBody()->object() == prop);
        // Pump sideways: the moving hold goes its way, the rope swings; the hand stays on.
        float lowest = 1e9f, highest = -1e9f;
        for (int i = 0; i < 150; ++i) {
            const float vx = b->object().getComponent<Rigidbody2D>()->velocity().x;
            // Pushing the way the body already moves adds to each swing, as on a playground swing;
            // from rest it starts to the right.
            for (HandBhr* each : {b->leftHandBhr.get(), b->rightHandBhr.get()}) each->moveDir = {vx >= 0 ? 1.0f : -1.0f, 0};
            run(0.02);
            lowest = std::min(lowest, h->transform().position().x);
            highest = std::max(highest, h->transform().position().x);
            ASSERT_TRUE(h->IsHolding());
            // The hand must stay close to the body it holds, so a grip that is still reported but
            // left behind fails here.
            EXPECT_LT(Vec2::distance(h->transform().position().xy(), h->j->connectedBody()->position()), 0.75f);
        }
        EXPECT_GT(highest - lowest, 1.0f) << "the hand travels with what it holds";
    }
}

TEST_F(ClimbPropsTest, WindPushesEverythingInsideAlikeWhateverItWeighs) {
    openScene(5);
    Object* wind = world->instantiate("templates/props/wind.json", Vec3{0, 0, 0});
    wind->transform().setLocalScale({6, 6, 1});
    wind->getComponent<WindZoneCtr>()->force = {4, 0};
    struct Case { float mass; Vec2 at; float speed; };
    // Masses 0.5 and 10 inside the zone must both reach 4, which one second at an acceleration of
    // 4 gives; a plain force would move the light one twenty times as fast. The third, at x = 10,
    // is outside and stays still.
    const Case cases[] = {{0.5f, {0, 1}, 4}, {10, {0, -1}, 4}, {1, {10, 0}, 0}};
    std::vector<Rigidbody2D*> bodies;
    for (const Case& c : cases) {
        Object* o = world->createObject("Thing");
        o->transform().setPosition({c.at.x, c.at.y, 0});
        auto* rb = o->addComponent<Rigidbody2D>();
        rb->setMass(c.mass);
        // Without gravity the bodies stay at their height in the zone for the whole second.
        rb->setGravityScale(0);
        o->addComponent<CircleCollider2D>()->radius = 0.2f;
        bodies.push_back(rb);
    }
    run(1.0);
    for (size_t i = 0; i < bodies.size(); ++i) EXPECT_NEAR(bodies[i]->velocity().x, cases[i].speed, 0.2f) << i;
}

}  // namespace
}  // namespace clamber
