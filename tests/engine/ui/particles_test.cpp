/*
 * Steps the world in quarter-second frames and checks how many particles live, where they move and
 * where their randomness comes from. Systems get a ten-second lifetime, so a count grows with
 * bursts and emission alone until a test shortens that life. Play time and particle age both
 * advance through world.frame, while play() and emit() take effect at once.
 */
#include "engine/ui/particles.h"

#include "ui_fixture.h"

namespace clamber::test {
namespace {

class ParticleTest : public UiFixture {
protected:
    ParticleSystem* system() {
        Object* o = world.createObject("Fx");
        auto* p = o->addComponent<ParticleSystem>();
        p->startLifetime = 10;
        return p;
    }
    void run(int frames) {
        // A quarter second is exact in binary, so two frames make exactly 0.5 s and a burst set at
        // 0.5 falls right on a frame's end.
        for (int i = 0; i < frames; ++i) world.frame(0.25);
    }
};

TEST_F(ParticleTest, BurstsAndEmissionFollowThePlayTime) {
    ParticleSystem* p = system();
    p->duration = 2;
    p->bursts = {{0, 10}, {0.5f, 5}};
    p->emissionRate = 4;
    p->play();
    EXPECT_EQ(p->particleCount(), 10u);  // the burst at 0 leaves with play()
    run(2);                               // 0.5 s: second burst and 2 of the steady emission
    EXPECT_EQ(p->particleCount(), 17u);
    // 10 and 5 from the bursts plus 2 s at 4 a second make 10 + 5 + 8 = 23.
    run(6);  // 2 s: emission over, system stopped, particles still alive
    EXPECT_EQ(p->particleCount(), 23u);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(p->isAlive());

    // Looping starts the bursts again.
    ParticleSystem* l = system();
    l->duration = 0.5f;
    l->looping = true;
    l->bursts = {{0, 3}};
    l->play();
    run(5);  // 1.25 s: bursts at 0, 0.5, 1.0
    EXPECT_EQ(l->particleCount(), 9u);
    EXPECT_TRUE(l->isPlaying());

    // The cap holds.
    ParticleSystem* c = system();
    c->maxParticles = 4;
    c->emit(10);
    EXPECT_EQ(c->particleCount(), 4u);
}

TEST_F(ParticleTest, ParticlesMoveFallFadeAndDie) {
    ParticleSystem* p = system();
    p->transform().setPosition({3, 2, 0});
    p->startLifetime = 1;
    p->startSpeed = 4;
    p->spreadAngle = 0;
    p->direction = {1, 0};
    p->gravity = {0, -8};
    p->startColor = {1, 0, 0, 1};
    p->emit(1);
    ASSERT_EQ(p->particleCount(), 1u);
    EXPECT_EQ(p->particles()[0].position, (Vec2{3, 2}));
    // Half a second passes: y velocity is -8 * 0.5 = -4 and x is 3 + 4 * 0.5 = 5. The fall is
    // checked just for its direction, so the test does not fix how a step integrates gravity.
    run(2);
    const auto& q = p->particles()[0];
    EXPECT_NEAR(q.velocity.x, 4, 1e-4f);
    EXPECT_NEAR(q.velocity.y, -4, 1e-4f);
    EXPECT_NEAR(q.position.x, 5, 1e-4f);
    EXPECT_LT(q.position.y, 2);
    // The age reaches 1 s, the whole startLifetime.
    run(2);
    EXPECT_EQ(p->particleCount(), 0u);
    EXPECT_FALSE(p->isAlive());

    // stop() lets particles finish; stop(true) clears them.
    p->bursts = {{0, 5}};
    p->play();
    p->stop();
    EXPECT_EQ(p->particleCount(), 5u);
    p->stop(true);
    EXPECT_EQ(p->particleCount(), 0u);
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameParticlesAndLeavesTheGameRandomAlone) {
    ParticleSystem* a = system();
    ParticleSystem* b = system();
    a->seed = b->seed = 7;
    a->shapeRadius = b->shapeRadius = 1;
    // A value drawn here reseeds the shared generator at the end, so the fixed seed 5 does not
    // carry over into later tests.
    uint64_t before = random().engine()();
    random().seed(5);
    int expected = random().range(0, 1000000);
    random().seed(5);
    // Both emissions happen between seeding and drawing; had they drawn from the shared generator,
    // the next number would differ from the expected one.
    a->emit(20);
    b->emit(20);
    EXPECT_EQ(random().range(0, 1000000), expected);
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(a->particles()[i].position, b->particles()[i].position);
        EXPECT_EQ(a->particles()[i].velocity, b->particles()[i].velocity);
    }
    random().seed(before);
}

}  // namespace
}  // namespace clamber::test
