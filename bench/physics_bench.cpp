// The physics layer against Box2D alone, on a level-sized world: 300 static
// shapes (floor, walls, platforms and pegs), 50 dynamic bodies dropped on
// them and a 4-body ragdoll (body, head, two hands on hinges, the hands
// pushed by constant forces), 3,000 steps of 0.02 s.
//
// BM_PhysicsWorldRaw steps the world built with Box2D directly.
// BM_PhysicsWorldEngine builds it from objects and components and steps it
// through PhysicsWorld::fixedStep with every contact report delivered to a
// behaviour on each dynamic body; its counter overhead_ratio is its time
// over the raw time of the same iterations (CPU time of the thread; 1.0 =
// no overhead), and
// reports_per_step the reports each step delivered.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <time.h>

#include <cmath>

#include "engine/physics/physics.h"
#include "engine/scene/world.h"

namespace clamber {
namespace {

constexpr int kSteps = 3000;
constexpr float kDt = 0.02f;

struct StaticShape {
    bool circle;
    Vec2 at;
    Vec2 size;  // box size, or (radius, _)
    float angle;  // degrees
};
struct DynamicShape {
    bool circle;
    Vec2 at;
};

struct Layout {
    std::vector<StaticShape> statics;
    std::vector<DynamicShape> dynamics;
};

Layout makeLayout() {
    Layout l;
    l.statics.push_back({false, {0, -0.5f}, {100, 1}, 0});
    l.statics.push_back({false, {-50.5f, 30}, {1, 62}, 0});
    l.statics.push_back({false, {50.5f, 30}, {1, 62}, 0});
    for (int i = 0; l.statics.size() < 300; ++i) {
        const int col = i % 20, row = i / 20;
        Vec2 at{-47.5f + static_cast<float>(col) * 5 + (row % 2 ? 2.5f : 0), 3 + static_cast<float>(row) * 4};
        if (i % 3 == 2) l.statics.push_back({true, at, {0.4f, 0}, 0});
        else l.statics.push_back({false, at, {2.5f, 0.3f}, (i % 2 ? 12.0f : -12.0f)});
    }
    for (int i = 0; i < 50; ++i)
        l.dynamics.push_back({i % 2 == 0, {-45 + static_cast<float>(i) * 1.8f, 62 + static_cast<float>(i % 5)}});
    return l;
}

// The ragdoll's parts, relative to its body.
constexpr Vec2 kRagdollAt{0.5f, 30};
constexpr Vec2 kHeadOffset{0, 0.8f}, kLeftHand{-0.7f, 0.3f}, kRightHand{0.7f, 0.3f};
constexpr Vec2 kHandForce{2.5f, 6};

// --- Box2D alone ---

struct RawWorld {
    b2World world{b2Vec2(0, -9.81f)};
    b2Body* hands[2]{};

    explicit RawWorld(const Layout& l) {
        for (const auto& s : l.statics) {
            b2BodyDef bd;
            bd.position.Set(s.at.x, s.at.y);
            bd.angle = s.angle * kDeg2Rad;
            b2Body* b = world.CreateBody(&bd);
            b2FixtureDef fd;
            fd.friction = 0.4f;
            b2CircleShape c;
            b2PolygonShape p;
            if (s.circle) { c.m_radius = s.size.x; fd.shape = &c; }
            else { p.SetAsBox(s.size.x / 2, s.size.y / 2); fd.shape = &p; }
            b->CreateFixture(&fd);
        }
        for (const auto& d : l.dynamics) dynamicBody(d.at, d.circle ? 0.4f : 0, {0.7f, 0.7f});
        b2Body* torso = dynamicBody(kRagdollAt, 0, {0.6f, 1});
        b2Body* head = dynamicBody(kRagdollAt + kHeadOffset, 0.3f, {});
        hands[0] = dynamicBody(kRagdollAt + kLeftHand, 0.2f, {});
        hands[1] = dynamicBody(kRagdollAt + kRightHand, 0.2f, {});
        for (b2Body* part : {head, hands[0], hands[1]}) {
            b2RevoluteJointDef jd;
            jd.Initialize(torso, part, part->GetPosition());
            world.CreateJoint(&jd);
        }
    }

    b2Body* dynamicBody(Vec2 at, float radius, Vec2 box) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(at.x, at.y);
        bd.angularDamping = 0.05f;
        b2Body* b = world.CreateBody(&bd);
        b2FixtureDef fd;
        fd.friction = 0.4f;
        fd.density = 1;
        b2CircleShape c;
        b2PolygonShape p;
        if (radius > 0) { c.m_radius = radius; fd.shape = &c; }
        else { p.SetAsBox(box.x / 2, box.y / 2); fd.shape = &p; }
        b->CreateFixture(&fd);
        return b;
    }

    void run() {
        for (int i = 0; i < kSteps; ++i) {
            for (b2Body* h : hands) h->ApplyForceToCenter(b2Vec2(kHandForce.x, kHandForce.y), true);
            world.Step(kDt, 8, 3);
        }
    }
};

// --- through the engine ---

class ReportCounter : public Component {
public:
    uint64_t* total = nullptr;
    void onContactBegin(const Collision&) override { ++*total; }
    void onContactStay(const Collision&) override { ++*total; }
    void onContactEnd(const Collision&) override { ++*total; }
};

struct EngineWorld {
    World world;
    PhysicsWorld& physics = *PhysicsWorld::of(world);
    uint64_t reports = 0;

    explicit EngineWorld(const Layout& l) {
        for (const auto& s : l.statics) {
            Object* o = world.createObject("static");
            o->transform().setPosition({s.at.x, s.at.y, 0});
            o->transform().setEulerAngles({0, 0, s.angle});
            if (s.circle) o->addComponent<CircleCollider2D>()->radius = s.size.x;
            else o->addComponent<BoxCollider2D>()->size = s.size;
        }
        for (const auto& d : l.dynamics) dynamicBody("crate", d.at, d.circle ? 0.4f : 0, {0.7f, 0.7f});
        Object* torso = dynamicBody("body", kRagdollAt, 0, {0.6f, 1});
        Object* head = dynamicBody("head", kRagdollAt + kHeadOffset, 0.3f, {});
        Object* left = dynamicBody("hand", kRagdollAt + kLeftHand, 0.2f, {});
        Object* right = dynamicBody("hand", kRagdollAt + kRightHand, 0.2f, {});
        for (Object* part : {head, left, right}) {
            auto* j = part->addComponent<HingeJoint2D>();
            j->setConnectedBody(torso->getComponent<Rigidbody2D>());
        }
        for (Object* hand : {left, right}) hand->addComponent<ConstantForce2D>()->force = kHandForce;
        world.time().deltaTime = kDt;
        world.time().inFixedStep = true;
    }

    Object* dynamicBody(const char* name, Vec2 at, float radius, Vec2 box) {
        Object* o = world.createObject(name);
        o->transform().setPosition({at.x, at.y, 0});
        o->addComponent<Rigidbody2D>()->setUseAutoMass(true);
        if (radius > 0) o->addComponent<CircleCollider2D>()->radius = radius;
        else o->addComponent<BoxCollider2D>()->size = box;
        o->addComponent<ReportCounter>()->total = &reports;
        return o;
    }

    void run() {
        for (int i = 0; i < kSteps; ++i) physics.fixedStep(world);
    }
};

// This thread's CPU time: the ratio should not depend on what else the
// machine is doing.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_PhysicsWorldRaw(benchmark::State& state) {
    const Layout layout = makeLayout();
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = std::make_unique<RawWorld>(layout);
        state.ResumeTiming();
        raw->run();
        state.PauseTiming();
        raw.reset();
        state.ResumeTiming();
    }
    state.counters["steps"] = kSteps;
}
BENCHMARK(BM_PhysicsWorldRaw)->Unit(benchmark::kMillisecond);

void BM_PhysicsWorldEngine(benchmark::State& state) {
    const Layout layout = makeLayout();
    double engineTime = 0, rawTime = 0;
    uint64_t reports = 0;
    for (auto _ : state) {
        // The raw run of the same iteration, timed apart, for the ratio.
        state.PauseTiming();
        {
            RawWorld raw(layout);
            const double t0 = cpuSeconds();
            raw.run();
            rawTime += cpuSeconds() - t0;
        }
        auto engine = std::make_unique<EngineWorld>(layout);
        state.ResumeTiming();
        const double t0 = cpuSeconds();
        engine->run();
        engineTime += cpuSeconds() - t0;
        state.PauseTiming();
        reports += engine->reports;
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["overhead_ratio"] = rawTime > 0 ? engineTime / rawTime : 0;
    state.counters["reports_per_step"] =
        static_cast<double>(reports) / (static_cast<double>(state.iterations()) * kSteps);
}
BENCHMARK(BM_PhysicsWorldEngine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clamber
