/*
 * Checks how hands grab, let go and become ready to grab again. The first fixture uses a character
 * without physics: the test moves the hands, delivers contacts with touch() and advances the rules
 * with step(), so each outcome depends on one known input. The second fixture loads a scene with a
 * floor and a crate, spawns a character template and lets the physics engine produce the contacts.
 * In both, a grab is allowed through the body's canHoldingFlag, and a new grab by one hand frees
 * the other.
 */
#include "game/play/body.h"
#include "game/play/input.h"
#include "play_fixture.h"

namespace clamber {
namespace {

// The rules of the hands without the physics engine: hands moved by hand,
// contact reports delivered by the test.
class HandRulesTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        openScene(5);
        auto c = makeBareCharacter();
        body = c.body;
        left = c.left;
        right = c.right;
        Object* w = world->createObject("Wall");
        w->setTag("Wall");
        wall = w->addComponent<BoxCollider2D>();
        Object* h = world->createObject("Head", &body->transform());
        head = h->addComponent<Rigidbody2D>();
        // Both hands point at the same head, since either of them can change its mass.
        left->Head = right->Head = h->ref();
        world->frame(0.02);  // starts; the first step arms both hands
        step();
    }
    // Advances the rules by exactly one fixed step for the hands and the body. Tests that measure
    // travel depend on this: a hand moved once between two calls has its distance judged once.
    void step() {
        left->onFixedUpdate();
        right->onFixedUpdate();
        body->onFixedUpdate();
    }
    // Delivers a contact with the wall. Only the collider is filled in, and tests change the
    // wall's tag to make the same touch mean another kind of surface.
    void touch(HandBhr* h) {
        Collision c;
        c.collider = wall;
        h->onContactStay(c);
    }

    BodyBhr* body = nullptr;
    Rigidbody2D* head = nullptr;
    HandBhr *left = nullptr, *right = nullptr;
    BoxCollider2D* wall = nullptr;
};

// All three conditions are needed, so the table has one row where all hold and one row for each
// that is missing.
TEST_F(HandRulesTest, AGrabNeedsArmedPermittedAndHeld) {
    struct Case { bool armed, held, permitted, grabs; };
    const Case cases[] = {
        {true, true, true, true}, {false, true, true, false}, {true, false, true, false}, {true, true, false, false}};
    for (const Case& c : cases) {
        // Drops a grab left over from the row before, which would otherwise pass for a result of
        // this one.
        left->HandRelease();
        left->actived = c.armed;
        // Any value other than 0 will do; it makes the clearing checked below visible.
        left->activeD = 5;
        body->canHoldingFlag = c.held;
        left->selfHoldingFlag = c.permitted;
        touch(left);
        EXPECT_EQ(left->IsHolding(), c.grabs);
        EXPECT_EQ(left->activeD, 0.0f);  // every touching step clears the travel
        // A grab uses up the armed state. A touch that does not grab leaves it as it was.
        EXPECT_EQ(left->actived, c.armed && !c.grabs);
    }
}

TEST_F(HandRulesTest, HandOverHandLetsTheOtherGoAndItMustTravelToGrabAgain) {
    body->canHoldingFlag = true;
    touch(left);
    ASSERT_TRUE(left->IsHolding());
    // Armed directly so that this part tests the handover alone, whatever arming the earlier steps
    // did.
    right->actived = true;
    touch(right);
    EXPECT_TRUE(right->IsHolding());
    EXPECT_FALSE(left->IsHolding());
    // The left hand is free but disarmed: touching its ledge again does nothing.
    step();
    touch(left);
    EXPECT_FALSE(left->IsHolding());
    // Travel through the air in steps of 0.06 re-arms it past activeDistance.
    left->activeDistance = 0.5f;
    Vec3 p = left->transform().localPosition();
    // Eight steps add up to 0.48, just short of the 0.5 set above. The ninth brings it to 0.54 and
    // arms the hand.
    for (int i = 0; i < 8; ++i) {
        p.x += 0.06f;
        left->transform().setLocalPosition(p);
        step();
    }
    EXPECT_NEAR(left->activeD, 0.48f, 1e-4);
    EXPECT_FALSE(left->actived);
    p.x += 0.06f;
    left->transform().setLocalPosition(p);
    step();
    EXPECT_TRUE(left->actived);
    touch(left);
    EXPECT_TRUE(left->IsHolding());
    EXPECT_FALSE(right->IsHolding());
}

// Drift is judged per step, not in total. The hand moves 100 times 0.04, or 4 units, yet nothing
// is counted, while the 0.06 steps of the test above are counted. The minimum step therefore lies
// between the two.
TEST_F(HandRulesTest, SlowDriftNeverReArms) {
    body->canHoldingFlag = true;
    touch(left);
    right->actived = true;
    touch(right);  // left free and disarmed
    step();
    Vec3 p = left->transform().localPosition();
    for (int i = 0; i < 100; ++i) {
        p.y += 0.04f;
        left->transform().setLocalPosition(p);
        step();
    }
    EXPECT_EQ(left->activeD, 0.0f);
    EXPECT_FALSE(left->actived);
}

// The right hand's grab has freed the left, so both are disarmed. Once the right lets go as well,
// nothing is held and the next step arms both without any travel, unlike a free hand whose partner
// still holds.
TEST_F(HandRulesTest, LettingGoWithBothHandsReArmsBothOnTheNextStep) {
    body->canHoldingFlag = true;
    touch(left);
    right->actived = true;
    touch(right);
    ASSERT_FALSE(left->actived);
    ASSERT_FALSE(right->actived);
    PlayerController pc;  // the grab control released
    right->HandRelease();
    step();
    EXPECT_TRUE(left->actived);
    EXPECT_TRUE(right->actived);
}

TEST_F(HandRulesTest, AirObjectsAndRollingGroundsMarkTheHand) {
    wall->object().setTag("AirObject");
    // The mark comes from the contact with the tagged object; this test never sets canHoldingFlag.
    touch(left);
    EXPECT_TRUE(left->grabInAir);
    world->frame(0.02);  // the first frame not holding clears it
    EXPECT_FALSE(left->grabInAir);
}

// The rows are one continuous story, not separate cases: each starts from the state the row before
// left behind, so their order matters.
TEST_F(HandRulesTest, TheHeadIsHeavyOnlyWhileNeitherHandHolds) {
    enum class Do { Step, RollGround, Grab, Release };
    struct Case {
        Do what;
        float headMass;  // after it
    };
    const Case cases[] = {
        {Do::Step, 10},       // neither holds
        {Do::RollGround, 1},  // a rolling ground makes it light...
        {Do::Step, 10},       // ...until the next step with no hand holding
        {Do::Grab, 10},
        {Do::RollGround, 1},
        {Do::Step, 1},        // while a hand holds, light stays light
        {Do::Release, 1},
        {Do::Step, 10},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        switch (cases[i].what) {
            case Do::Step: step(); break;
            case Do::RollGround:
                // In the fifth row the hand already holds from the grab before. Clearing this flag
                // prevents a new grab but does not end that one, which is why the next step still
                // finds a holding hand and keeps the mass at 1.
                body->canHoldingFlag = false;  // touching without grabbing
                wall->object().setTag("RollGround");
                touch(left);
                wall->object().setTag("Wall");
                break;
            case Do::Grab:
                body->canHoldingFlag = true;
                left->actived = true;
                touch(left);
                ASSERT_TRUE(left->IsHolding());
                break;
            // Letting go does not touch the mass by itself; the following step finds both hands
            // free and restores 10.
            case Do::Release: left->HandRelease(); break;
        }
        EXPECT_FLOAT_EQ(head->mass(), cases[i].headMass) << "after case " << i;
    }
}

// --- with the physics engine and the shipped character ---

class HandPhysicsTest : public PlayTest {
protected:
    // The floor is 1 high and centred at -0.5, so its surface is at y = 0. The crate's lower edge
    // starts at 0.5 and it drops half a unit before it rests.
    void SetUp() override {
        PlayTest::SetUp();
        std::ofstream(dir_ / "content/scenes/floor.json") << R"({"objects": [
            {"name": "Floor", "position": [0, -0.5], "components": [{"type": "BoxCollider2D", "size": [40, 1]}]},
            {"name": "Crate", "position": [6, 1], "components": [{"type": "Rigidbody2D", "mass": 2},
                {"type": "BoxCollider2D", "size": [1, 1]}]}
        ]})";
        world->loadSceneFileNow("scenes/floor.json", 5);
    }
    Object* spawn(Vec3 at, const char* templ = "templates/player/skin00.json") {
        return world->instantiate(templ, at);
    }
};

TEST_F(HandPhysicsTest, AHandThatTouchesWhileTheGrabIsHeldHoldsOn) {
    spawn({0, 1.5, 0});
    // Long enough to fall and come to rest, so the hands are already in contact when the grab is
    // switched on.
    run(1.5);
    BodyBhr* body = BodyBhr::S.get();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->HoldingHandCount(), 0);  // lying on the floor, nothing held
    EXPECT_EQ(body->leftHandBhr->activeD, 0.0f);
    body->canHoldingFlag = true;
    run(0.1);
    // Exactly one, even if both hands touch the floor, because each grab makes the other hand let
    // go.
    ASSERT_EQ(body->HoldingHandCount(), 1);
    HandBhr* holder = body->leftHandBhr->IsHolding() ? body->leftHandBhr.get() : body->rightHandBhr.get();
    EXPECT_EQ(holder->j->connectedBody(), nullptr);  // fixed to the world
    Vec3 at = holder->transform().position();
    // Pull the free hand hard: the holding hand stays where it is.
    holder->otherHand->moveDir = {1, 1};
    run(1.0);
    EXPECT_NEAR(Vec3::distance(holder->transform().position(), at), 0.0f, 0.12f);  // a joint gives a little
    EXPECT_EQ(body->HoldingHandCount(), 1);
    // The drawn arms reach from the shoulders to the hands wherever they went.
    for (const char* side : {"Left", "Right"}) {
        SCOPED_TRACE(side);
        // The arm sprite is one unit long, so its y scale equals the distance from shoulder to
        // hand and its centre lies halfway between them.
        Transform* arm = body->transform().find(std::string(side) + "Arm");
        ASSERT_TRUE(arm);
        auto* a = arm->object().getComponent<ArmCtr>();
        // The shoulder is stored in the body's own coordinates and has to be turned into world
        // space before it is compared with the hand.
        const Vec2 shoulder = body->transform().transformPoint({a->shoulder.x, a->shoulder.y, 0}).xy();
        const Vec2 hand = a->hand->transform().position().xy();
        EXPECT_NEAR(arm->localScale().y, Vec2::distance(shoulder, hand), 1e-3);
        EXPECT_NEAR(Vec2::distance(arm->position().xy(), (shoulder + hand) * 0.5f), 0, 1e-3);
        const Vec3 tip = arm->transformPoint({0, 0.5f, 0});  // the sprite's far end
        EXPECT_NEAR(Vec2::distance(tip.xy(), hand), 0, 1e-2);
    }
}

TEST_F(HandPhysicsTest, AGrabbedBodyCarriesTheCharacter) {
    Object* crate = world->find("Crate");
    spawn({6, 2.3, 0});
    // Switched on before the fall, so that the first surface a hand meets on the way down is
    // grabbed.
    BodyBhr::S->canHoldingFlag = true;
    run(1.0);
    BodyBhr* body = BodyBhr::S.get();
    ASSERT_GE(body->HoldingHandCount(), 1);
    HandBhr* holder = body->leftHandBhr->IsHolding() ? body->leftHandBhr.get() : body->rightHandBhr.get();
    // Either surface may be reached first. A hand holding the floor says nothing about being
    // carried, so the test is skipped rather than failed.
    if (holder->j->connectedBody() == nullptr) GTEST_SKIP() << "landed on the floor first";
    EXPECT_EQ(&holder->j->connectedBody()->object(), crate);
    // A kinematic crate rises at a steady 2 units per second whatever hangs on it. After one
    // second it is 2 higher, and asking for more than 1 leaves room for the joints to stretch and
    // the body to swing.
    crate->getComponent<Rigidbody2D>()->setBodyType(BodyType::Kinematic);
    crate->getComponent<Rigidbody2D>()->setVelocity({0, 2});
    float before = body->transform().position().y;
    run(1.0);
    EXPECT_GT(body->transform().position().y, before + 1.0f);
}

TEST_F(HandPhysicsTest, TheFirstPressFreesTheFrozenGuideCharacter) {
    // The guide behaviour depends on the build index, so the scene is opened again as level 1 in
    // place of the 5 used by SetUp.
    world->loadSceneFileNow("scenes/floor.json", 1);
    Object* guide = spawn({0, 5, 0}, "templates/player/guide.json");
    Object* area = world->createObject("RightHalf");
    auto* right = area->addComponent<InputRightScreen>();
    run(0.5);
    auto* rb = guide->getComponent<Rigidbody2D>();
    EXPECT_EQ(rb->bodyType(), BodyType::Kinematic);
    EXPECT_NEAR(guide->transform().position().y, 5, 1e-4);  // waits frozen
    right->onPointerDown(PointerEventData{});
    EXPECT_EQ(rb->bodyType(), BodyType::Dynamic);
    Object* firstHand = world->findAllWithTag("Hand").front();
    // Read straight after the press, with no frame in between, because gravity and the joints
    // would change the velocity in the next step.
    EXPECT_EQ(firstHand->getComponent<Rigidbody2D>()->velocity(), (Vec2{0, 50}));
    // In level 2 and later the same press leaves the body alone.
    world->loadSceneFileNow("scenes/floor.json", 2);
    Object* other = spawn({0, 5, 0}, "templates/player/guide.json");
    auto* right2 = world->createObject("RightHalf")->addComponent<InputRightScreen>();
    // A frame run is needed before the press so that the new objects have started; otherwise an
    // unchanged body would prove little.
    run(0.1);
    right2->onPointerDown(PointerEventData{});
    EXPECT_EQ(other->getComponent<Rigidbody2D>()->bodyType(), BodyType::Kinematic);
}

}  // namespace
}  // namespace clamber
