// How the shipped character feels, measured on small fixture scenes with
// the real rig (templates/player/skin00.json) and the real physics. Each
// benchmark plays one fixture once per iteration and reports its figure as
// a counter; docs/game.md lists the figures the shipped tuning reaches.
//
//   BM_FeelSwing    hanging from one hand on a peg, steering sideways with
//                   the swing for 2 s (as a player pumps): the widest angle
//                   of the body from straight under the peg (swing_deg)
//   BM_FeelReach    hanging from one peg, the free hand aimed at a second
//                   peg above: the highest one it takes within 3 s, above
//                   the holding hand (reach_m, reach_body_lengths)
//   BM_FeelClimb    a ladder of pegs one body length apart, climbed hand
//                   over hand by aiming the free hand at the next peg with
//                   the grab held: body lengths per second (climb_bl_per_s)
//   BM_FeelUpright  dropped on flat ground with a knock on the head, no
//                   input, 3 s: the body's tilt
//                   (tilt_deg) and whether the head is above the body
//                   (upright, 1 or 0)
//   BM_FeelWalk     on flat ground, steering sideways for 3 s without the
//                   grab: metres per second along the ground (walk_m_per_s)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/physics/physics.h"
#include "engine/scene/world.h"
#include "game/play/body.h"

namespace clamber {
namespace {

constexpr double kFrame = 1.0 / 60;
// The fixtures press the grab as the free hand comes this near its target
// peg (a player does not hold it while passing the peg held).
constexpr float kGrabNear = 0.7f;

// A world with the shipped content and a character in it.
class Fixture {
public:
    Fixture() : world_(std::vector<std::filesystem::path>{std::filesystem::path(CLAMBER_SOURCE_DIR) / "content"}) {}

    World& world() { return world_; }
    void peg(Vec2 at, float radius = 0.2f) {
        Object* o = world_.createObject("Peg");
        o->transform().setPosition({at.x, at.y, 0});
        auto* c = o->addComponent<CircleCollider2D>();
        c->radius = radius;
        c->layer = 1;  // a hold: only the hands touch it
    }
    void floor(float top) {
        Object* o = world_.createObject("Floor");
        o->transform().setPosition({0, top - 0.5f, 0});
        o->addComponent<BoxCollider2D>()->size = {200, 1};
    }
    // The shipped character with its body at `body`.
    BodyBhr* spawn(Vec2 body) {
        world_.instantiate("templates/player/skin00.json", Vec3{body.x, body.y, 0});
        world_.frame(kFrame);
        return BodyBhr::S.get();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world_.frame(kFrame);
    }
    static void steer(BodyBhr* b, Vec2 dir) {
        b->leftHandBhr->moveDir = dir;
        b->rightHandBhr->moveDir = dir;
    }
    static Vec2 at(const Component* c) { return c->transform().position().xy(); }
    static HandBhr* holder(BodyBhr* b) {
        if (b->leftHandBhr->IsHolding()) return b->leftHandBhr.get();
        if (b->rightHandBhr->IsHolding()) return b->rightHandBhr.get();
        return nullptr;
    }
    // Spawns the character hanging by its right hand from a peg at `peg`;
    // the grab control is then let go of without releasing, so no other
    // grab happens unless the caller holds it again.
    BodyBhr* hang(Vec2 pegAt) {
        peg(pegAt);
        BodyBhr* b = spawn({pegAt.x - 0.6f, pegAt.y - 0.5f});
        b->canHoldingFlag = true;
        steer(b, {0.7f, 0.7f});
        for (int i = 0; i < 60 && !holder(b); ++i) frames(1);
        steer(b, {});
        b->canHoldingFlag = false;
        frames(90);  // settle under the peg
        return holder(b) ? b : nullptr;
    }
    // Height of the character from the bottom of the body to the top of the head, at spawn.
    float bodyLength() {
        World w(std::vector<std::filesystem::path>{std::filesystem::path(CLAMBER_SOURCE_DIR) / "content"});
        Object* c = w.instantiate("templates/player/skin00.json", Vec3{0, 0, 0});
        float lo = 1e9f, hi = -1e9f;
        std::vector<Collider*> colliders;
        c->getComponentsInChildren<Collider>(colliders);
        w.frame(0.02);  // one physics step puts the shapes in the world
        for (Collider* col : colliders) {
            if (col->object().compareTag("Hand")) continue;
            Rect r = col->worldBounds();
            lo = std::min(lo, r.y);
            hi = std::max(hi, r.y + r.height);
        }
        return hi - lo;
    }

private:
    World world_;
};

void BM_FeelSwing(benchmark::State& state) {
    float widest = 0;
    for (auto _ : state) {
        Fixture f;
        const Vec2 peg{0, 10};
        BodyBhr* b = f.hang(peg);
        if (!b) {
            state.SkipWithError("the character did not take hold of the peg");
            return;
        }
        Rigidbody2D* rb = b->object().getComponent<Rigidbody2D>();
        widest = 0;
        for (int i = 0; i < 120; ++i) {
            const float vx = rb->velocity().x;
            Fixture::steer(b, {vx >= 0 ? 1.0f : -1.0f, 0});
            f.frames(1);
            const Vec2 d = Fixture::at(b) - peg;
            widest = std::max(widest, std::abs(std::atan2(d.x, -d.y)) * 57.29578f);
        }
    }
    state.counters["swing_deg"] = widest;
}
BENCHMARK(BM_FeelSwing)->Iterations(1)->Unit(benchmark::kMillisecond);

// Whether the free hand takes a peg `rise` above the holding one (and 0.6 to its side).
bool takes(float rise) {
    Fixture f;
    const Vec2 low{0, 10};
    BodyBhr* b = f.hang(low);
    if (!b) return false;
    const Vec2 high{low.x - 0.6f, low.y + rise};
    f.peg(high);
    HandBhr* free = b->leftHandBhr.get();
    for (int i = 0; i < 180; ++i) {
        Vec2 aim = high - Fixture::at(free);
        Fixture::steer(b, aim / std::max(aim.length(), 1e-4f));
        b->canHoldingFlag = aim.length() < kGrabNear;
        f.frames(1);
        if (free->IsHolding()) return (Fixture::at(free) - high).length() < 0.5f;
    }
    return false;
}

void BM_FeelReach(benchmark::State& state) {
    float reach = 0;
    for (auto _ : state) {
        reach = 0;
        for (float rise = 0.25f; rise <= 4.0f; rise += 0.25f)
            if (takes(rise)) reach = rise;
    }
    state.counters["reach_m"] = reach;
    state.counters["reach_body_lengths"] = reach / Fixture().bodyLength();
}
BENCHMARK(BM_FeelReach)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FeelClimb(benchmark::State& state) {
    double rate = 0;
    int reached = 0;
    for (auto _ : state) {
        Fixture f;
        const float length = f.bodyLength();
        const int rungs = 8;
        const Vec2 first{0, 10};
        BodyBhr* b = f.hang(first);
        if (!b) {
            state.SkipWithError("the character did not take hold of the first peg");
            return;
        }
        std::vector<Vec2> pegs{first};
        for (int i = 1; i <= rungs; ++i) {
            pegs.push_back({i % 2 ? -0.6f : 0.0f, first.y + length * static_cast<float>(i)});
            f.peg(pegs.back());
        }
        reached = 0;
        int frame = 0;
        const int limit = 60 * 30;
        for (; frame < limit && reached < rungs; ++frame) {
            HandBhr* h = Fixture::holder(b);
            // The peg held is the one nearest the holding hand; aim at the next.
            int held = 0;
            if (h)
                for (int i = 1; i <= rungs; ++i)
                    if ((pegs[static_cast<size_t>(i)] - Fixture::at(h)).length() <
                        (pegs[static_cast<size_t>(held)] - Fixture::at(h)).length())
                        held = i;
            reached = std::max(reached, held);
            const int next = std::min(held + 1, rungs);
            HandBhr* free = h ? h->otherHand.get() : b->leftHandBhr.get();
            Vec2 aim = pegs[static_cast<size_t>(next)] - Fixture::at(free);
            Fixture::steer(b, aim / std::max(aim.length(), 1e-4f));
            b->canHoldingFlag = aim.length() < kGrabNear;
            f.frames(1);
        }
        rate = reached / (frame * kFrame);
    }
    state.counters["climb_bl_per_s"] = rate;
    state.counters["rungs"] = reached;
}
BENCHMARK(BM_FeelClimb)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FeelUpright(benchmark::State& state) {
    float tilt = 0;
    bool upright = false;
    for (auto _ : state) {
        Fixture f;
        f.floor(0);
        BodyBhr* b = f.spawn({0, 1.2f});
        // A knock on the head, as after a landing.
        b->transform().find("Head")->object().getComponent<Rigidbody2D>()->setVelocity({3, 0});
        f.frames(180);
        tilt = std::abs(std::remainder(b->transform().eulerAngles().z, 360.0f));
        Object* head = b->transform().find("Head") ? &b->transform().find("Head")->object() : nullptr;
        upright = head && head->transform().position().y > b->transform().position().y + 0.3f && tilt < 20;
    }
    state.counters["tilt_deg"] = tilt;
    state.counters["upright"] = upright ? 1 : 0;
}
BENCHMARK(BM_FeelUpright)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FeelWalk(benchmark::State& state) {
    double speed = 0;
    for (auto _ : state) {
        Fixture f;
        f.floor(0);
        BodyBhr* b = f.spawn({0, 1.2f});
        f.frames(60);
        const float x0 = Fixture::at(b).x;
        Fixture::steer(b, {1, 0});
        f.frames(180);
        speed = (Fixture::at(b).x - x0) / 3.0;
    }
    state.counters["walk_m_per_s"] = speed;
}
BENCHMARK(BM_FeelWalk)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clamber
