/*
 * Runs the flag, collectible and rolling log templates in a world and checks when they react to a
 * tagged box. The fixture subscribes to two signal channels and counts what arrives, so a test
 * creates a prop, places or moves the box, runs frames of 0.02 s and then reads the prop's state
 * and the counters. The expected report depends on the build index, so the scene is opened before
 * the prop is created. The animation events test runs no frames and calls its methods directly.
 */
#include "game/play/level_objects.h"

#include "play_fixture.h"

namespace clamber {
namespace {

// A flag or a collectible, and a "Player"-tagged box that the test moves in
// and out of its trigger.
class LevelObjectsTest : public PlayTest {
protected:
    void SetUp() override {
        // Must come first: it creates the world that the channels are loaded from.
        PlayTest::SetUp();
        game = world->assets().load<SignalChannel>("signals/game.json");
        pass = world->assets().load<SignalChannel>("signals/pass.json");
        // Counts only global events whose first argument is true, while the pass channel below
        // counts each global event whatever its arguments.
        game->add([this](const SignalEvent& e) {
            if (e.global && e.arg(0).as<bool>()) ++victories;
        });
        pass->add([this](const SignalEvent& e) {
            if (e.global) ++passes;
        });
    }
    // The tag also serves as the object's name. The position is set before the body and collider
    // are added, so both join an object already in place.
    Object* mover(const char* tag, Vec3 at) {
        Object* o = world->createObject(tag);
        o->setTag(tag);
        o->transform().setPosition(at);
        // Dynamic (triggers only see moving bodies) and weightless, so it stays put.
        auto* rb = o->addComponent<Rigidbody2D>();
        rb->setGravityScale(0);
        rb->setCanSleep(false);  // like the character's body
        o->addComponent<BoxCollider2D>();
        return o;
    }
    FinalFlagCtr* flag(int scene) {
        openScene(scene);
        Object* f = world->instantiate("templates/props/flag.json", {0, 0, 0});
        return f->getComponent<FinalFlagCtr>();
    }
    std::shared_ptr<SignalChannel> game, pass;
    int victories = 0, passes = 0;
};

TEST_F(LevelObjectsTest, AnUnbrokenStayAtTheFlagWins) {
    FinalFlagCtr* f = flag(5);
    Object* body = mover("Player", {0, 1, 0});
    // The slider gains about 0.01 per 0.02 s frame: 1.9 s of a 2 s stay gives 0.95, and the
    // tolerance of 0.03 allows three frames either way.
    run(1.9);
    EXPECT_FALSE(f->isComplete);
    EXPECT_NEAR(f->flagSlider->value(), 0.95f, 0.03f);
    body->transform().setPosition({10, 1, 0});  // leaves for a moment
    run(0.1);
    EXPECT_EQ(f->flagSlider->value(), 0.0f);
    body->transform().setPosition({0, 1, 0});
    // Had the first stay been kept, the sum would now be 3.8 s and the flag complete. Only the 0.2
    // s below takes this second stay past 2 s.
    run(1.9);
    EXPECT_FALSE(f->isComplete);  // a full stay again
    run(0.2);
    EXPECT_TRUE(f->isComplete);
    EXPECT_EQ(f->flagSlider->value(), 1.0f);
    EXPECT_EQ(victories, 1);
    body->transform().setPosition({10, 1, 0});
    run(0.1);
    EXPECT_EQ(f->flagSlider->value(), 1.0f);  // a reached flag stays full
}

TEST_F(LevelObjectsTest, HandsDoNotCountAndTheLastLevelSendsThePassSignal) {
    FinalFlagCtr* f = flag(64);
    mover("Hand", {0, 1, 0});
    // Longer than the 2 s a player needs, so the tag alone explains why nothing happens.
    run(3);
    EXPECT_FALSE(f->isComplete);
    mover("Player", {0.5f, 1, 0});
    run(2.2);
    EXPECT_TRUE(f->isComplete);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(victories, 0);
}

TEST_F(LevelObjectsTest, ACollectibleShowsUpLateAndInTheGuideWinsASecondAfterEachTouch) {
    openScene(1);
    Object* c = world->instantiate("templates/props/collect.json", {0, 0, 0});
    auto* ctr = c->getComponent<CollectCtr>();
    ctr->time = 2;  // set before it is created in content; here the routine already waits 0
    Object* star = world->findByPath("Collectible/Star");
    run(0.1);
    EXPECT_TRUE(star->activeSelf());
    // Placed on the collectible, so the next frames bring the touch. The report follows a second
    // later: none after 0.1 s, one after 1.1 s.
    Object* body = mover("Player", {0, 0, 0});
    run(0.1);
    EXPECT_EQ(world->findAllWithTag("Collect").size(), 0u);  // taken: the token is gone
    EXPECT_TRUE(world->findByPath("Collectible/PlusOne")->activeSelf());
    EXPECT_EQ(victories, 0);
    run(1.0);
    EXPECT_EQ(victories, 1);
    body->transform().setPosition({5, 0, 0});
    run(0.1);
    body->transform().setPosition({0, 0, 0});
    run(1.2);
    EXPECT_EQ(victories, 2);  // every entry reports again
    run(1.5);
    EXPECT_FALSE(world->findByPath("Collectible/PlusOne")->activeSelf());
}

TEST_F(LevelObjectsTest, ADelayedCollectibleTakesNothingBeforeItShows) {
    openScene(5);
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the scene is loaded. Here "set" supplies the time with the template, so the 2 s wait does
    // apply.
    std::ofstream(dir_ / "content/scenes/late.json") << R"({"objects": [
        {"template": "templates/props/collect.json", "set": {"CollectCtr": {"time": 2}}}]})";
    world->loadSceneFileNow("scenes/late.json", 5);
    EXPECT_EQ(world->findAllWithTag("Collect").size(), 1u);
    EXPECT_EQ(world->find("Collectible")->getComponent<CollectCtr>()->time, 2.0f);
    mover("Player", {0, 0, 0});
    run(1.5);
    EXPECT_EQ(world->findAllWithTag("Collect").size(), 1u);
    EXPECT_FALSE(world->findByPath("Collectible/Star")->activeSelf());
    // 2.5 s have now passed and the box has not moved: standing there when the collectible appears
    // is enough to take it.
    run(1.0);
    EXPECT_EQ(world->findAllWithTag("Collect").size(), 0u);
}

TEST_F(LevelObjectsTest, ARollingPropWaitsAtItsStartWhileNoCharacterLives) {
    openScene(5);
    Object* log = world->instantiate("templates/props/rolling_log.json", {3, 5, 0});
    run(1.0);
    EXPECT_EQ(log->transform().position(), (Vec3{3, 5, 0}));
    EXPECT_EQ(log->getComponent<Rigidbody2D>()->velocity(), (Vec2{0, 0}));
    // Far to the left of the log, so its existence and not a contact starts the fall.
    mover("Player", {-20, 0, 0});
    run(0.5);
    EXPECT_LT(log->transform().position().y, 4.5f);  // falls once a character exists
}

TEST_F(LevelObjectsTest, AnimationEventsSwitchTheirObject) {
    openScene(5);
    Object* parent = world->createObject("Item");
    auto* button = parent->addComponent<Button>();
    button->setInteractable(false);
    Object* o = world->createObject("Events", &parent->transform());
    auto* ev = o->addComponent<AnimationEventsCtr>();
    Object* egg = world->createObject("Egg");
    ev->ControlObject = egg->ref();
    // An argument of 1 hides the controlled object and makes the parent's button usable; 0 shows
    // the object again.
    ev->PlayEggEffect(1);
    EXPECT_FALSE(egg->activeSelf());
    EXPECT_TRUE(button->interactable());
    ev->PlayEggEffect(0);
    EXPECT_TRUE(egg->activeSelf());
    ev->PlayStarBreakEffect();
    EXPECT_FALSE(egg->activeSelf());
}

}  // namespace
}  // namespace clamber
