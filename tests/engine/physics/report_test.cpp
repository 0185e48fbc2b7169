#include "physics_fixture.h"

namespace clamber::test {

namespace {

using ReportTest = PhysicsTest;

// A ball rolling at 2 m/s (no gravity) against a static wall at x = 0.
struct Approach {
    Object* ball;
    Object* wall;
    Rigidbody2D* rb;
    Recorder* ballLog;
    Recorder* wallLog;
};

Approach approach(PhysicsScene& t, bool ballFirst = true) {
    Approach a{};
    auto makeBall = [&] {
        a.ball = t.make("ball", {-3, 0}, "Ball");
        a.rb = t.body(a.ball);
        a.rb->setGravityScale(0);
        a.rb->setVelocity({2, 0});
        t.circle(a.ball);
        a.ballLog = t.recorder(a.ball);
    };
    auto makeWall = [&] {
        a.wall = t.make("wall", {0, 0}, "Wall");
        t.box(a.wall);
        a.wallLog = t.recorder(a.wall);
    };
    if (ballFirst) { makeBall(); makeWall(); }
    else { makeWall(); makeBall(); }
    t.physics.setGravity({0, 0});
    return a;
}

// Every step from the begin to the step before the end carries exactly one
// stay, and the step notifications come before that step's reports.
void expectOneStayPerStep(const std::vector<std::string>& log, const std::string& other) {
    bool touching = false;
    int staysThisStep = 0;
    for (const auto& l : log) {
        if (l == "fixed") {
            if (touching) {
                EXPECT_EQ(staysThisStep, 1);
            }
            staysThisStep = 0;
        } else if (l == "begin:" + other) {
            EXPECT_FALSE(touching);
            EXPECT_EQ(staysThisStep, 0);
            touching = true;
        } else if (l == "stay:" + other) {
            EXPECT_TRUE(touching);
            ++staysThisStep;
        } else if (l == "end:" + other) {
            EXPECT_TRUE(touching);
            touching = false;
        }
    }
}

TEST_F(ReportTest, BeginStayEndOverAnApproachAndSeparation) {
    Approach a = approach(*this);
    step(60);  // reaches the wall after about a second
    ASSERT_EQ(a.ballLog->count("begin"), 1);
    step(10);
    a.rb->setVelocity({-2, 0});
    step(10);
    for (Recorder* r : {a.ballLog, a.wallLog}) {
        EXPECT_EQ(r->count("begin"), 1);
        EXPECT_EQ(r->count("end"), 1);
        EXPECT_GE(r->count("stay"), 11);
    }
    expectOneStayPerStep(a.ballLog->log, "wall");
    expectOneStayPerStep(a.wallLog->log, "ball");
    EXPECT_EQ(a.ballLog->count("stay"), a.wallLog->count("stay"));
    EXPECT_EQ(a.ballLog->count("enter"), 0);
}

TEST_F(ReportTest, CollisionDescribesTheOtherSide) {
    Approach a = approach(*this);
    step(60);
    const Collision& fromBall = a.ballLog->last;
    EXPECT_EQ(fromBall.collider->object().name(), "wall");
    EXPECT_EQ(fromBall.tag(), "Wall");
    EXPECT_EQ(fromBall.rigidbody, nullptr);  // static geometry has no body
    EXPECT_EQ(fromBall.thisRigidbody, a.rb);
    EXPECT_NEAR(fromBall.normal.x, 1, 1e-3f);  // from the ball towards the wall
    EXPECT_NEAR(fromBall.point.x, -0.5f, 0.05f);
    const Collision& fromWall = a.wallLog->last;
    EXPECT_EQ(fromWall.tag(), "Ball");
    EXPECT_EQ(fromWall.rigidbody, a.rb);
    EXPECT_NEAR(fromWall.normal.x, -1, 1e-3f);
}

TEST_F(ReportTest, TriggersReportEnterStayExitWithTags) {
    Object* flag = make("flag", {0, 0}, "Flag");
    box(flag, {1, 1}, true);
    Recorder* flagLog = recorder(flag);
    Object* player = make("player", {-3, 0}, "Player");
    Rigidbody2D* rb = body(player);
    rb->setGravityScale(0);
    rb->setVelocity({3, 0});
    box(player, {0.5f, 0.5f});
    Recorder* playerLog = recorder(player);
    std::vector<std::string> tagsSeenByFlag;
    flagLog->onReport = [&](const std::string& kind, Collider& other) {
        if (kind == "enter") tagsSeenByFlag.push_back(other.tag());
    };
    step(150);
    EXPECT_GT(player->transform().position().x, 2);  // passed through
    EXPECT_EQ(tagsSeenByFlag, std::vector<std::string>{"Player"});
    for (Recorder* r : {flagLog, playerLog}) {
        EXPECT_EQ(r->count("enter"), 1);
        EXPECT_EQ(r->count("exit"), 1);
        EXPECT_GE(r->count("tstay"), 10);
        EXPECT_EQ(r->count("begin"), 0);
    }
}

TEST_F(ReportTest, ReportsReachTheColliderAndTheBodyObjects) {
    Object* wall = make("wall", {0, 0});
    box(wall, {1, 4});
    Object* character = make("body", {-3, 0});
    Rigidbody2D* rb = body(character);
    rb->setGravityScale(0);
    rb->setVelocity({3, 0});
    Recorder* bodyLog = recorder(character);
    Object* hand = world.createObject("hand", &character->transform());
    hand->transform().setLocalPosition({1, 0, 0});
    circle(hand, 0.25f);
    Recorder* handLog = recorder(hand);
    step(40);
    EXPECT_EQ(handLog->count("begin"), 1);
    EXPECT_EQ(bodyLog->count("begin"), 1);
    EXPECT_EQ(handLog->last.thisCollider->object().name(), "hand");
    EXPECT_EQ(handLog->last.thisRigidbody, rb);
}

// What a handler does to the ball from inside the wall's begin report.
enum class Act { DestroyBall, DisableBallCollider, DeactivateBall, DestroyWall };

TEST_F(ReportTest, DestroyingOrDisablingInsideAReportIsSafe) {
    struct Case {
        Act act;
        bool wallFirst;  // the wall hears of the begin before the ball
        std::vector<std::string> wall, ball;
    };
    const Case cases[] = {
        {Act::DestroyBall, false, {"begin:ball", "end:ball"}, {"begin:wall"}},
        // The ball is gone before it hears of the begin; the wall still hears the end.
        {Act::DestroyBall, true, {"begin:ball", "end:ball"}, {}},
        {Act::DisableBallCollider, false, {"begin:ball", "end:ball"}, {"begin:wall", "end:wall"}},
        // Switched off before it hears of the begin: it hears of no end either.
        {Act::DisableBallCollider, true, {"begin:ball", "end:ball"}, {}},
        {Act::DeactivateBall, false, {"begin:ball", "end:ball"}, {"begin:wall", "end:wall"}},
        {Act::DestroyWall, false, {"begin:ball"}, {"begin:wall", "end:wall"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.act));
        SCOPED_TRACE(c.wallFirst);
        PhysicsScene t;  // a fresh world per case
        Approach a = approach(t, !c.wallFirst);
        a.wallLog->onReport = [&](const std::string& kind, Collider& other) {
            if (kind != "begin") return;
            switch (c.act) {
                case Act::DestroyBall: t.world.destroy(&other.object()); break;
                case Act::DisableBallCollider: other.setEnabled(false); break;
                case Act::DeactivateBall: other.object().setActive(false); break;
                case Act::DestroyWall: t.world.destroy(a.wall); break;
            }
        };
        t.step(80);
        if (c.act != Act::DestroyWall) {
            EXPECT_EQ(a.wallLog->reports(), c.wall);
        }
        if (c.act != Act::DestroyBall) {
            EXPECT_EQ(a.ballLog->reports(), c.ball);
        }
    }
}

TEST_F(ReportTest, PairsAreReportedInTheOrderTheirCollidersCameAndDroppedWhenDestroyed) {
    for (bool destroySecond : {false, true}) {
        SCOPED_TRACE(destroySecond);
        PhysicsScene t;
        t.physics.setGravity({0, 0});
        Object* wall = t.make("wall", {0, 0});
        t.box(wall);
        Recorder* wallLog = t.recorder(wall);
        Object* balls[2];
        for (int i = 0; i < 2; ++i) {
            float side = i == 0 ? -1.0f : 1.0f;
            balls[i] = t.make("ball" + std::to_string(i + 1), {3 * side, 0});
            Rigidbody2D* rb = t.body(balls[i]);
            rb->setVelocity({-2 * side, 0});
            t.circle(balls[i]);
        }
        // The ball may be gone by the end: keep what it heard out of it.
        std::vector<std::string> secondHeard;
        t.recorder(balls[1])->onReport = [&](const std::string& kind, Collider&) { secondHeard.push_back(kind); };
        if (destroySecond)
            wallLog->onReport = [&](const std::string& kind, Collider& other) {
                if (kind == "begin" && other.object().name() == "ball1") t.world.destroy(balls[1]);
            };
        for (int i = 0; i < 80 && wallLog->count("begin") == 0; ++i) t.step();
        std::vector<std::string> want = {"begin:ball1", "stay:ball1"};
        if (!destroySecond) want.insert(want.end(), {"begin:ball2", "stay:ball2"});
        EXPECT_EQ(wallLog->reports(), want);
        t.step(3);
        EXPECT_EQ(wallLog->count("end"), 0);  // ball2's begin never went out, so no end either
        if (destroySecond) {
            EXPECT_TRUE(secondHeard.empty());
        }
    }
}

TEST_F(ReportTest, ADeactivatedObjectEndsItsContactsAndBeginsAgainWhenBack) {
    Object* ground = make("ground", {0, -0.5f});
    box(ground, {10, 1});
    Object* crate = make("crate", {0, 0.5f});
    body(crate);
    box(crate);
    Recorder* groundLog = recorder(ground);
    step(5);
    ASSERT_EQ(groundLog->count("begin"), 1);
    crate->setActive(false);
    EXPECT_EQ(groundLog->count("end"), 1);  // at once, not at the next step
    step(3);
    crate->setActive(true);
    step(3);
    EXPECT_EQ(groundLog->count("begin"), 2);
    EXPECT_EQ(groundLog->count("end"), 1);
}

TEST_F(ReportTest, SwitchingTheBodyTypeKeepsTouchingPairsUnlessTheyCannotTouch) {
    physics.setGravity({0, 0});
    Object* player = make("player", {0, 0});
    Rigidbody2D* rb = body(player, BodyType::Kinematic);
    box(player);
    Object* prop = make("prop", {0, 0.99f});
    body(prop);
    box(prop);
    Recorder* log = recorder(prop);
    step(3);
    ASSERT_EQ(log->count("begin"), 1);
    // Box2D drops the contacts of a body whose type changes and makes them
    // again at the next step: still one touching pair.
    rb->setBodyType(BodyType::Dynamic);
    step(2);
    EXPECT_EQ(log->count("begin"), 1);
    EXPECT_EQ(log->count("end"), 0);
    // Two kinematic bodies never touch.
    rb->setBodyType(BodyType::Kinematic);
    prop->getComponent<Rigidbody2D>()->setBodyType(BodyType::Kinematic);
    step(2);
    EXPECT_EQ(log->count("end"), 1);
}

TEST_F(ReportTest, ATriggerSwitchedOnAroundARestingBodySeesIt) {
    Object* ground = make("ground", {0, -0.5f});
    box(ground, {10, 1});
    Object* crate = make("crate", {0, 0.5f});
    Rigidbody2D* rb = body(crate);
    box(crate);
    step(100);
    ASSERT_FALSE(rb->isAwake());
    Object* flag = make("flag", {0, 0.5f});
    BoxCollider2D* area = box(flag, {2, 2}, true);
    area->setEnabled(false);
    Recorder* log = recorder(flag);
    step();
    area->setEnabled(true);
    step(2);
    EXPECT_EQ(log->count("enter"), 1);
}

// Crates tumbling over pegs twice, in two worlds: the same positions bit for
// bit and the same reports in the same order.
TEST_F(ReportTest, TheSameRunGivesTheSameStateAndReports) {
    auto run = [](std::vector<float>& state, std::vector<std::string>& heard) {
        PhysicsScene t;
        Object* floor = t.make("floor", {0, -1});
        t.box(floor, {30, 1});
        for (int i = 0; i < 12; ++i) t.circle(t.make("peg" + std::to_string(i), {-6 + i * 1.1f, 2 + (i % 3) * 0.7f}), 0.2f);
        std::vector<Object*> crates;
        for (int i = 0; i < 10; ++i) {
            Object* c = t.make("crate" + std::to_string(i), {-5 + i * 1.05f, 6 + (i % 2) * 0.5f});
            t.body(c);
            t.box(c, {0.6f, 0.6f});
            t.recorder(c)->onReport = [&heard, c](const std::string& kind, Collider& other) {
                heard.push_back(c->name() + " " + kind + " " + other.object().name());
            };
            crates.push_back(c);
        }
        t.step(200);
        for (Object* c : crates) {
            Vec3 p = c->transform().position();
            state.insert(state.end(), {p.x, p.y, c->transform().eulerAngles().z});
        }
    };
    std::vector<float> first, second;
    std::vector<std::string> heardFirst, heardSecond;
    run(first, heardFirst);
    run(second, heardSecond);
    EXPECT_EQ(first, second);
    EXPECT_EQ(heardFirst, heardSecond);
    EXPECT_GT(heardFirst.size(), 100u);
}

TEST_F(ReportTest, GroupsAndLayersDecideWhoTouches) {
    // A ball dropped on a floor: whether it lands, by the two colliders' settings.
    struct Case {
        int ballGroup, floorGroup, ballLayer, floorLayer;
        uint16_t ballIgnores, floorIgnores;
        bool lands;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, true},
        {-1, -1, 0, 0, 0, 0, false},   // one ragdoll
        {0, 0, 0, 1, 0b10, 0, false},  // the ball ignores the floor's layer
        {0, 0, 0, 1, 0, 0b01, false},  // the floor ignores the ball's layer
        {0, 0, 2, 1, 0b01, 0, true},   // ignoring another layer changes nothing
        {3, 3, 0, 1, 0b10, 0, true},   // the same positive group always touches
    };
    for (const Case& c : cases) {
        PhysicsScene s;
        Object* floor = s.make("Floor", {0, -0.5f});
        BoxCollider2D* f = s.box(floor, {10, 1});
        f->group = c.floorGroup;
        f->layer = c.floorLayer;
        f->ignoreLayers = c.floorIgnores;
        Object* ball = s.make("Ball", {0, 1});
        s.body(ball);
        CircleCollider2D* b = s.circle(ball, 0.25f);
        b->group = c.ballGroup;
        b->layer = c.ballLayer;
        b->ignoreLayers = c.ballIgnores;
        s.step(50);
        EXPECT_EQ(ball->transform().position().y > 0, c.lands)
            << c.ballGroup << " " << c.floorGroup << " " << c.ballLayer << " " << c.floorLayer;
    }
}

}  // namespace

}  // namespace clamber::test
