// Small worlds built in code for the physics tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/scene/world.h"

namespace clamber::test {

// Writes every physics notification of its object as "kind:otherName".
class Recorder : public Component {
public:
    std::vector<std::string> log;
    std::function<void(const std::string& kind, Collider& other)> onReport;
    const Collision* lastCollision = nullptr;
    // Copy of the collision from the latest begin, stay or end report. Trigger reports leave it
    // alone, so it can be older than the last line of the log.
    Collision last;

    void onFixedUpdate() override { log.push_back("fixed"); }
    void onContactBegin(const Collision& c) override { note("begin", c); }
    void onContactStay(const Collision& c) override { note("stay", c); }
    void onContactEnd(const Collision& c) override { note("end", c); }
    void onTriggerEnter(Collider& o) override { note("enter", o); }
    void onTriggerStay(Collider& o) override { note("tstay", o); }
    void onTriggerExit(Collider& o) override { note("exit", o); }

    // The search starts and ends at position 0, so it is a prefix test: "stay" does not count
    // "tstay:flag". The step lines have no colon, so asking for "fixed" gives 0.
    int count(const std::string& kind) const {
        int n = 0;
        for (auto& l : log)
            if (l.rfind(kind + ":", 0) == 0) ++n;
        return n;
    }
    // The log without the per-step "fixed" lines.
    std::vector<std::string> reports() const {
        std::vector<std::string> out;
        for (auto& l : log)
            if (l != "fixed") out.push_back(l);
        return out;
    }

private:
    // The collision is stored before the other overload runs, so a handler in onReport can already
    // read it from last.
    void note(const std::string& kind, const Collision& c) {
        last = c;
        note(kind, *c.collider);
    }
    void note(const std::string& kind, Collider& other) {
        // The line is written, with the other object's name copied into it, before the handler
        // runs. A handler may therefore destroy or disable either object without changing what was
        // logged for this report.
        log.push_back(kind + ":" + other.object().name());
        if (onReport) onReport(kind, other);
    }
};

// A world with helpers to fill it; PhysicsTest is the same as a fixture.
struct PhysicsScene {
    World world;
    // Bound from world in its initializer, so world has to stay declared above it.
    PhysicsWorld& physics = *PhysicsWorld::of(world);

    // One frame of exactly one physics step.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) world.frame(world.time().fixedDeltaTime);
    }

    Object* make(const std::string& name, Vec2 at, const std::string& tag = "Untagged") {
        Object* o = world.createObject(name);
        o->transform().setPosition({at.x, at.y, 0});
        o->setTag(tag);
        return o;
    }
    Rigidbody2D* body(Object* o, BodyType t = BodyType::Dynamic) {
        auto* rb = o->addComponent<Rigidbody2D>();
        rb->setBodyType(t);
        return rb;
    }
    BoxCollider2D* box(Object* o, Vec2 size = {1, 1}, bool trigger = false) {
        auto* c = o->addComponent<BoxCollider2D>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }
    CircleCollider2D* circle(Object* o, float r = 0.5f) {
        auto* c = o->addComponent<CircleCollider2D>();
        c->radius = r;
        return c;
    }
    Recorder* recorder(Object* o) { return o->addComponent<Recorder>(); }
};

// GoogleTest builds a new fixture for each test, so no objects carry over. Tests that loop over
// cases make a PhysicsScene of their own per case instead.
struct PhysicsTest : ::testing::Test, PhysicsScene {};

}  // namespace clamber::test
