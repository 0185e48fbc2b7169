/*
 * Owns the Box2D world and keeps it in line with the engine's transforms and components.
 * Components wait in queues or sit in lists here; fixedStep pushes transforms moved by code into
 * Box2D, builds waiting colliders and joints, applies forces, steps, writes poses back and reports
 * contacts. The contact callbacks only update the pair map; collectReports turns that map into
 * reports in outbox_, and deliver hands them to component handlers outside the step. Handlers may
 * remove colliders and bodies while being called, so reports carry serials and are checked again
 * on their way out.
 */
#include <box2d/box2d.h>

#include <algorithm>
#include <map>

#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"
#include "engine/services/log.h"

namespace clamber {

// Two colliders that touch (or touched during the last step). Keyed by the
// colliders' entry serials, so a collider that leaves and comes back makes
// new pairs and a stale pair can never be confused with a live one.
struct PhysicsWorld::Pair {
    Collider* a = nullptr;  // the older collider (lower serial)
    Collider* b = nullptr;
    int touching = 0;           // Box2D contacts of the two that touch now
    bool beganA = false;        // a's side got the begin (and no end yet)
    bool beganB = false;
    bool delivered() const { return beganA || beganB; }
    bool touchedInStep = false; // a contact began during the last step
    bool trigger = false;
    // Box2D dropped the pair's contacts outside a step (a body type switch)
    // and makes them again only after the next step: wait that long
    // before calling the pair parted.
    int grace = 0;
    b2Contact* contact = nullptr;  // one touching contact, for the point data
    Vec2 point, normal, relVel;    // normal from a to b; velocity of b minus a
    int pointCount = 0;
};

// A std::map keeps a Pair at its address while other pairs come and go. The Pair pointer in a
// Report depends on that, so a container that moves its elements would not do here.
struct PhysicsWorld::Pairs {
    std::map<std::pair<uint64_t, uint64_t>, Pair> map;
};

// Forwards Box2D's callbacks to the world. The fixture goodbye is ignored because detach clears
// the collider's fixture list itself, whichever way the fixtures went.
struct PhysicsWorld::Listener : b2ContactListener, b2DestructionListener {
    explicit Listener(PhysicsWorld& w) : world(w) {}
    void BeginContact(b2Contact* c) override { world.contactBegan(c); }
    void EndContact(b2Contact* c) override { world.contactEnded(c); }
    void SayGoodbye(b2Joint* j) override { world.jointGone(j); }
    void SayGoodbye(b2Fixture*) override {}
    PhysicsWorld& world;
};

namespace {

// The pointer is the one attach stores in the fixture's user data.
Collider* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

template <class T>
void eraseValue(std::vector<T*>& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

}  // namespace

CLAMBER_SYSTEM(Physics, 200, [](World& w) { return std::make_unique<PhysicsWorld>(w); });

PhysicsWorld::PhysicsWorld(World& world)
    : world_(world),
      b2_(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))),
      listener_(std::make_unique<Listener>(*this)),
      pairs_(std::make_unique<Pairs>()) {
    b2_->SetContactListener(listener_.get());
    b2_->SetDestructionListener(listener_.get());
    // A default body definition is static and sits at the origin. buildJoint uses this body as the
    // other end of a joint that has no connected body.
    b2BodyDef def;
    ground_ = b2_->CreateBody(&def);
}

// Clears only the components' pointers into this world; the Box2D bodies, fixtures and joints go
// with b2_.
PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the world forget it; nothing is reported.
    for (auto& e : colliders_) {
        Collider* c = e.c;
        c->world_ = nullptr;
        c->inWorld_ = false;
        c->fixtures_.clear();
        c->ownBody_ = nullptr;
    }
    for (Collider* c : attachQueue_) {
        c->world_ = nullptr;
        c->pending_ = false;
    }
    for (Rigidbody2D* rb : bodies_) {
        rb->world_ = nullptr;
        rb->body_ = nullptr;
    }
    for (Joint2D* j : joints_) {
        j->world_ = nullptr;
        j->joint_ = nullptr;
    }
    for (Joint2D* j : jointQueue_) {
        j->world_ = nullptr;
        j->queued_ = false;
    }
    for (ConstantForce2D* f : forces_) f->world_ = nullptr;
    b2_->SetContactListener(nullptr);
    b2_->SetDestructionListener(nullptr);
}

PhysicsWorld* PhysicsWorld::of(World& world) { return world.system<PhysicsWorld>(); }

Vec2 PhysicsWorld::gravity() const { return toVec(b2_->GetGravity()); }

void PhysicsWorld::setGravity(Vec2 g) {
    b2_->SetGravity(toB2(g));
    // Box2D applies no gravity to sleeping bodies, so a resting body would ignore the new value
    // until something else woke it.
    for (Rigidbody2D* rb : bodies_) rb->body_->SetAwake(true);
}

// Of several colliders over the point, the one with the lowest serial wins, that is the one that
// entered the world first. The whole list has to be searched because detach reorders colliders_.
// Gives null when nothing is hit.
Collider* PhysicsWorld::overlapPoint(Vec2 p) const {
    Collider* best = nullptr;
    for (const auto& e : colliders_)
        if ((!best || e.c->serial_ < best->serial_) && e.c->overlapPoint(p)) best = e.c;
    return best;
}

void PhysicsWorld::input(World&) {
    if (clamber::input().getKeyDown(debugDrawKey)) {
        debugDraw = !debugDraw;
        if (debugDraw) buildDebugGeometry();
        else debug_.clear();
    }
}

// --- the step ---

void PhysicsWorld::fixedStep(World& world) {
    const float dt = world.time().fixedDeltaTime;
    // Bodies first go where code moved them, so that colliders entering the
    // world and joints built now see their bodies where they are.
    syncTransforms();
    attachPending();
    buildQueuedJoints();
    applyForces();

    // Lets contactBegan and contactEnded tell callbacks of the step from those caused by
    // destroying fixtures or switching a body's type.
    inStep_ = true;
    b2_->Step(dt, velocityIterations, positionIterations);
    inStep_ = false;
    ++steps_;

    // The velocity syncTransforms set was only meant to carry a kinematic body to its target in
    // this one step; its own velocity comes back here.
    for (Rigidbody2D* rb : bodies_)
        if (rb->moveRestore_) {
            rb->moveRestore_ = false;
            rb->body_->SetLinearVelocity(toB2(rb->savedVelocity_));
        }
    // Poses go out before the reports, so handlers see the objects where the step left them.
    writeBack();
    collectReports();
    deliver();
    if (debugDraw) buildDebugGeometry();
}

void PhysicsWorld::syncTransforms() {
    for (Rigidbody2D* rb : bodies_) {
        // The sum covers the body's transform and all its parents. It differs from the kept one
        // only if something other than writeBack changed the chain, and then the body is placed
        // anew and woken.
        uint64_t sum = chainStamp(rb->transform(), nullptr);
        if (sum != rb->stampSum_) {
            rb->stampSum_ = sum;
            Transform& t = rb->transform();
            rb->body_->SetTransform(toB2(t.position().xy()), zAngleRad(t.rotation()));
            rb->body_->SetAwake(true);
        }
        if (rb->moveQueued_) {
            rb->moveQueued_ = false;
            const float dt = world_.time().fixedDeltaTime;
            // A kinematic body gets the velocity that covers the distance in one step, so it
            // pushes what it meets instead of jumping through it: from x = 0.9 to 1.0 with dt =
            // 0.02 that is 0.1 / 0.02 = 5. The distance is taken after the transform sync above,
            // so it starts from the current place. Other body types, or a dt of zero, go through
            // setPosition.
            if (rb->type_ == BodyType::Kinematic && dt > 0) {
                rb->savedVelocity_ = toVec(rb->body_->GetLinearVelocity());
                rb->moveRestore_ = true;
                rb->body_->SetLinearVelocity(toB2((rb->moveTarget_ - toVec(rb->body_->GetPosition())) / dt));
                rb->body_->SetAwake(true);
            } else {
                rb->setPosition(rb->moveTarget_);
            }
        }
    }
    // Colliders: static geometry moves with its transform; a collider on a
    // child of its body is rebuilt when the child moves relative to it.
    std::vector<Collider*>& rebuild = rebuildScratch_;
    // Colliders to rebuild are gathered first, because detach and attach change colliders_ and
    // would upset the loop over it.
    rebuild.clear();
    for (auto& e : colliders_) {
        uint64_t sum = chainStamp(*e.t, e.stop);
        if (sum == e.stamp) continue;
        e.stamp = sum;
        Collider* c = e.c;
        // Scale is baked into the fixture points, so a collider with its own static body can
        // simply be moved only while its scale is the one it was built with.
        if (c->ownBody_ && e.t->lossyScale() == c->builtScale_) {
            c->ownBody_->SetTransform(toB2(e.t->position().xy()), zAngleRad(e.t->rotation()));
            wakeAround(*c);
        } else {
            rebuild.push_back(c);
        }
    }
    for (Collider* c : rebuild) {
        detach(*c);
        attach(*c);
    }
}

// relativeForce turns with the body: on one rotated by 90 degrees, (1, 0) pushes along (0, 1).
// Zero force and torque are skipped because applying them with the wake flag would keep a resting
// body from ever falling asleep.
void PhysicsWorld::applyForces() {
    for (ConstantForce2D* f : forces_) {
        if (!standing(*f)) continue;
        Rigidbody2D* rb = f->object().getComponent<Rigidbody2D>();
        if (!rb || !rb->body_ || rb->type_ != BodyType::Dynamic) continue;
        b2Vec2 force = toB2(f->force) + rb->body_->GetWorldVector(toB2(f->relativeForce));
        if (force.x != 0 || force.y != 0) rb->body_->ApplyForceToCenter(force, true);
        if (f->torque != 0) rb->body_->ApplyTorque(f->torque, true);
    }
}

void PhysicsWorld::writeBack() {
    // Parents must be written before their children: writing a parent afterwards would carry the
    // child away from the pose just given to it. The sort is needed only after a body was added.
    if (!bodiesSorted_) {
        std::stable_sort(bodies_.begin(), bodies_.end(),
                         [](const Rigidbody2D* x, const Rigidbody2D* y) { return x->depth_ < y->depth_; });
        for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->index_ = i;
        bodiesSorted_ = true;
    }
    bool wrote = false;
    for (Rigidbody2D* rb : bodies_) {
        b2Body* b = rb->body_;
        Transform& t = rb->transform();
        // A body at rest is written only when a parent written above moved it.
        const bool dragged = wrote && t.parent() && chainStamp(t, nullptr) != rb->stampSum_;
        if (!dragged && (b->GetType() == b2_staticBody || !b->IsAwake())) continue;
        const b2Vec2 p = b->GetPosition();
        const float angle = b->GetAngle();
        // Exact comparison is intended: the values are compared with the very ones read from Box2D
        // at the last write, so an unchanged pose leaves the transform and its stamp alone.
        const bool moved = p.x != rb->written_.x || p.y != rb->written_.y;
        const bool turned = angle != rb->writtenAngle_;
        if (!dragged && !moved && !turned) continue;
        rb->written_ = toVec(p);
        rb->writtenAngle_ = angle;
        const b2Rot& q = b->GetTransform().q;
        // Under a parent both position and rotation are set in world space, since a moved parent
        // may have disturbed either. Without a parent local and world are the same, and only the
        // part that changed is written. The z position is kept in both cases.
        if (t.parent()) {
            t.setPosition({p.x, p.y, t.position().z});
            t.setRotation(withZAngle(t.rotation(), q));
        } else {
            if (moved) t.setLocalPosition({p.x, p.y, t.localPosition().z});
            if (turned) t.setLocalRotation(withZAngle(t.localRotation(), q));
        }
        wrote = true;
    }
    if (!wrote) return;
    // Our own writes are not moves by code.
    for (Rigidbody2D* rb : bodies_) rb->stampSum_ = chainStamp(rb->transform(), nullptr);
}

// --- bodies ---

void PhysicsWorld::addBody(Rigidbody2D& rb) {
    // The definition is filled from the component's own fields, which removeBody also saves the
    // velocities to, so a body that leaves and returns goes on moving. The component keeps angular
    // velocity in degrees, Box2D in radians.
    if (rb.body_) return;
    Transform& t = rb.transform();
    b2BodyDef def;
    def.type = toB2(rb.type_);
    def.position = toB2(t.position().xy());
    def.angle = zAngleRad(t.rotation());
    def.linearVelocity = toB2(rb.velocity_);
    def.angularVelocity = rb.angularVelocity_ * kDeg2Rad;
    def.linearDamping = rb.linearDrag_;
    def.angularDamping = rb.angularDrag_;
    def.gravityScale = rb.gravityScale_;
    def.fixedRotation = rb.freezeRotation_;
    def.bullet = rb.bullet_;
    def.allowSleep = rb.canSleep_;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
    rb.body_ = b2_->CreateBody(&def);
    rb.stampSum_ = chainStamp(t, nullptr);
    // Counts the parents, for the order in writeBack: 0 for a root object, 2 for a grandchild.
    rb.depth_ = 0;
    for (Transform* p = t.parent(); p; p = p->parent()) ++rb.depth_;
    rb.index_ = bodies_.size();
    bodies_.push_back(&rb);
    bodiesSorted_ = false;
    rb.applyMass();
    // Colliders at or below this object may have belonged to another body or to none; those whose
    // findBody now differs are taken out and queued again.
    refreshCollidersUnder(rb.object());
}

void PhysicsWorld::removeBody(Rigidbody2D& rb) {
    if (!rb.body_) return;
    // Its colliders leave first, with their end reports.
    for (size_t i = colliders_.size(); i-- > 0;) {
        if (i >= colliders_.size()) continue;
        Collider* c = colliders_[i].c;
        if (c->body_ == &rb) detach(*c);
    }
    if (!rb.body_) return;  // a handler of those reports removed it already
    rb.velocity_ = toVec(rb.body_->GetLinearVelocity());
    rb.angularVelocity_ = rb.body_->GetAngularVelocity() * kRad2Deg;
    b2Body* body = rb.body_;
    rb.body_ = nullptr;
    b2_->DestroyBody(body);  // its joints say goodbye and wait to be built again
    // Erasing in place, rather than swapping in the last entry as detach does, keeps the depth
    // order, so bodiesSorted_ stays true. The indices behind the gap are then renumbered.
    size_t i = rb.index_;
    if (i < bodies_.size() && bodies_[i] == &rb) {
        bodies_.erase(bodies_.begin() + static_cast<long>(i));
        for (size_t k = i; k < bodies_.size(); ++k) bodies_[k]->index_ = k;
    } else {
        eraseValue(bodies_, &rb);
        for (size_t k = 0; k < bodies_.size(); ++k) bodies_[k]->index_ = k;
    }
    // A destroyed body leaves its colliders to the next body up, or to the
    // level geometry; a disabled one keeps them waiting.
    if (!standing(rb)) refreshCollidersUnder(rb.object());
}

void PhysicsWorld::refreshCollidersUnder(Object& root) {
    std::vector<Collider*> found;
    root.getComponentsInChildren<Collider>(found);
    for (Collider* c : found) {
        // Disabled colliders are left out; one that already hangs on the right body keeps its
        // fixtures and contacts.
        if (!c->isActiveAndEnabled()) continue;
        Rigidbody2D* want = c->findBody();
        if (c->inWorld_ && c->body_ == want) continue;
        // This has to come before queueAttach, which ignores a collider that is still in the
        // world.
        if (c->inWorld_) detach(*c);
        queueAttach(*c);
    }
}

// --- colliders ---

void PhysicsWorld::queueAttach(Collider& c) {
    // A collider is either waiting or in the world, not both, and waits at most once.
    if (c.pending_ || c.inWorld_) return;
    c.pending_ = true;
    attachQueue_.push_back(&c);
}

void PhysicsWorld::unqueueAttach(Collider& c) {
    if (!c.pending_) return;
    c.pending_ = false;
    eraseValue(attachQueue_, &c);
}

void PhysicsWorld::attachPending() {
    if (attachQueue_.empty()) return;
    // The queue is moved aside so that colliders that must go on waiting can be put in the fresh
    // one without being visited again in this pass.
    auto queue = std::move(attachQueue_);
    attachQueue_.clear();
    for (Collider* c : queue) {
        c->pending_ = false;
        if (!standing(*c) || !c->isActiveAndEnabled()) continue;
        if (!attach(*c)) {
            c->pending_ = true;  // its body is not in the world yet
            attachQueue_.push_back(c);
        }
    }
}

// Builds the collider's fixtures on its Rigidbody2D's body, or on a static body of its own when
// findBody gives none. Returns false, with nothing changed, while the Rigidbody2D is not in the
// world yet; attachPending then tries again at the next step.
bool PhysicsWorld::attach(Collider& c) {
    if (c.inWorld_) return true;
    Rigidbody2D* rb = c.findBody();
    if (rb && !rb->body_) return false;
    Transform& t = c.transform();
    b2Body* body;
    if (rb) {
        body = rb->body_;
        c.ownBody_ = nullptr;
    } else {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = toB2(t.position().xy());
        def.angle = zAngleRad(t.rotation());
        body = b2_->CreateBody(&def);
        c.ownBody_ = body;
    }
    c.body_ = rb;
    c.builtScale_ = t.lossyScale();
    // Every entry into the world gets a new serial, even for the same collider, so pairs and
    // reports from an earlier stay no longer match it.
    c.serial_ = nextSerial_++;
    c.inWorld_ = true;
    c.index_ = colliders_.size();
    // The stamp chain stops below the body, so the body's own motion does not count as the
    // collider moving. Without a body it runs up to the root.
    const Transform* stop = rb ? &rb->transform() : nullptr;
    colliders_.push_back({&c, &t, stop, chainStamp(t, stop)});

    shapeScratch_.clear();
    c.shapes(shapeScratch_);
    const b2Transform bodyXf = body->GetTransform();
    const Vec3 scale = c.builtScale_;
    // A circle stays a circle under uneven scale and takes the larger factor; a scale of (2, -3)
    // multiplies the radius by 3.
    const float radiusScale = std::max(std::fabs(scale.x), std::fabs(scale.y));
    // Fixture points are in body space, so a local point goes to world space through the full
    // transform, scale included, and back through the body's pose. With the body at (10, 0) and
    // the collider's object at (12, 0) with scale 2, both unrotated, and no offset, point (1, 0)
    // becomes (14, 0) and then (4, 0).
    auto toBody = [&](Vec2 local) {
        Vec3 w = t.transformPoint(Vec3(local + c.offset));
        return b2MulT(bodyXf, b2Vec2(w.x, w.y));
    };
    b2FixtureDef fd;
    fd.friction = c.friction;
    fd.restitution = c.bounciness;
    fd.density = c.density;
    fd.isSensor = c.isTrigger;
    fd.filter.groupIndex = static_cast<int16>(std::clamp(c.group, -32768, 32767));
    // Layer 3 gives the category bit 8. The mask is the complement of ignoreLayers, so ignoring
    // only layer 3 leaves 0xFFF7. The clamps keep both numbers within Box2D's 16 bits.
    fd.filter.categoryBits = static_cast<uint16>(1u << std::clamp(c.layer, 0, 15));
    fd.filter.maskBits = static_cast<uint16>(~c.ignoreLayers);
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    for (const LocalShape& s : shapeScratch_) {
        // The shapes live outside the switch because fd.shape points at one of them until
        // CreateFixture has made its copy.
        b2CircleShape circle;
        b2PolygonShape polygon;
        b2EdgeShape edge;
        switch (s.kind) {
            case LocalShape::Circle:
                circle.m_p = toBody(s.points[0]);
                circle.m_radius = s.radius * radiusScale;
                // Written as a negation so that a NaN radius is left out too. The continue leaves
                // the switch and skips CreateFixture for this shape.
                if (!(circle.m_radius > b2_linearSlop)) continue;
                fd.shape = &circle;
                break;
            case LocalShape::Polygon: {
                b2Vec2 pts[b2_maxPolygonVertices];
                int n = std::min(s.count, b2_maxPolygonVertices);
                for (int i = 0; i < n; ++i) pts[i] = toBody(s.points[static_cast<size_t>(i)]);
                if (!usablePolygon(pts, n)) continue;
                // Set works out the hull and its winding itself, so points that a mirrored scale
                // has turned clockwise need no reordering.
                polygon.Set(pts, n);
                fd.shape = &polygon;
                break;
            }
            case LocalShape::Segment: {
                b2Vec2 a = toBody(s.points[0]), b = toBody(s.points[1]);
                if (b2DistanceSquared(a, b) < b2_linearSlop * b2_linearSlop) continue;
                edge.SetTwoSided(a, b);
                fd.shape = &edge;
                break;
            }
        }
        c.fixtures_.push_back(body->CreateFixture(&fd));
    }
    // CreateFixture recalculates the body's mass from its fixtures when they have density, so
    // applyMass must run after the last one.
    if (rb) rb->applyMass();
    wakeAround(c);
    return true;
}

void PhysicsWorld::wakeAround(Collider& c) {
    // Box2D leaves sleeping bodies asleep when a shape appears or moves
    // onto them, and a sleeping pair never starts touching: a trigger
    // switched on around a resting body would not see it.
    struct Waker : b2QueryCallback {
        b2Body* self = nullptr;
        bool ReportFixture(b2Fixture* f) override {
            b2Body* b = f->GetBody();
            if (b != self && b->GetType() != b2_staticBody && !b->IsAwake()) b->SetAwake(true);
            return true;
        }
    } waker;
    // Queries the box around each fixture. The broad phase answers with its own enlarged boxes, so
    // a body that is merely near may be woken as well; it just falls asleep again.
    for (b2Fixture* f : c.fixtures_) {
        waker.self = f->GetBody();
        const b2Shape* shape = f->GetShape();
        for (int32 i = 0; i < shape->GetChildCount(); ++i) {
            b2AABB box;
            shape->ComputeAABB(&box, f->GetBody()->GetTransform(), i);
            b2_->QueryAABB(&waker, box);
        }
    }
}

// Takes the collider out of the world. With report set, sides that were told of a begin get their
// end, at once or, inside a handler, from the deliver loop already running. Without it the pairs
// are silenced.
void PhysicsWorld::detach(Collider& c, bool report) {
    unqueueAttach(c);
    if (!c.inWorld_) return;
    // Cleared before anything else so that a repeated detach returns early and valid() rejects
    // begin and stay reports still waiting for this collider.
    c.inWorld_ = false;
    if (c.ownBody_) {
        // Destroying the body, or the fixtures below, makes Box2D call contactEnded for contacts
        // that touch. That looks the pair up by serial, so the collider must still carry the
        // serial it had in the world.
        b2_->DestroyBody(c.ownBody_);
        c.ownBody_ = nullptr;
    } else if (c.body_ && c.body_->body_) {
        for (b2Fixture* f : c.fixtures_) c.body_->body_->DestroyFixture(f);
        c.body_->applyMass();
    }
    c.fixtures_.clear();
    size_t i = c.index_;
    if (i < colliders_.size() && colliders_[i].c == &c) {
        // The last entry fills the gap, which is cheap and allowed because the order of colliders_
        // carries no meaning.
        colliders_[i] = colliders_.back();
        colliders_[i].c->index_ = i;
        colliders_.pop_back();
    } else {
        colliders_.erase(std::remove_if(colliders_.begin(), colliders_.end(),
                                        [&](const ColliderEntry& e) { return e.c == &c; }),
                         colliders_.end());
        for (size_t k = 0; k < colliders_.size(); ++k) colliders_[k].c->index_ = k;
    }
    if (report) {
        queueForcedEnds(c);
        deliver();
    } else {
        // With both flags cleared and nothing touching, an end already queued reaches nobody, and
        // the next collectReports erases the pair.
        for (auto& [key, p] : pairs_->map)
            if (key.first == c.serial_ || key.second == c.serial_) {
                p.beganA = p.beganB = false;
                p.touching = 0;
                p.touchedInStep = false;
                p.contact = nullptr;
            }
    }
}

// --- contacts ---

void PhysicsWorld::contactBegan(b2Contact* contact) {
    Collider* x = colliderOf(contact->GetFixtureA());
    Collider* y = colliderOf(contact->GetFixtureB());
    if (!x || !y || x == y) return;
    // Box2D may list the two fixtures in either order; sorting by serial gives one key per pair of
    // colliders.
    if (y->serial_ < x->serial_) std::swap(x, y);
    Pair& p = pairs_->map[{x->serial_, y->serial_}];
    p.a = x;
    p.b = y;
    p.trigger = x->isTrigger || y->isTrigger;
    // Colliders made of several fixtures can have several contacts at once. With two contacts the
    // count is 2; when one ends it drops to 1 and the pair still touches.
    ++p.touching;
    if (inStep_) p.touchedInStep = true;
    if (!p.contact) p.contact = contact;
}

void PhysicsWorld::contactEnded(b2Contact* contact) {
    Collider* x = colliderOf(contact->GetFixtureA());
    Collider* y = colliderOf(contact->GetFixtureB());
    if (!x || !y || x == y) return;
    if (y->serial_ < x->serial_) std::swap(x, y);
    auto it = pairs_->map.find({x->serial_, y->serial_});
    if (it == pairs_->map.end()) return;
    Pair& p = it->second;
    if (p.touching > 0) --p.touching;
    // The contact may be about to be freed, so the pointer must not outlive this call.
    // fillContactData looks for another one if the pair still touches.
    if (p.contact == contact) p.contact = nullptr;
    if (!inStep_ && p.touching == 0) p.grace = 1;
}

void PhysicsWorld::fillContactData(Pair& p) {
    if (!p.contact && p.touching > 0 && !p.a->fixtures_.empty()) {
        // The contact we kept ended while another one of the pair goes on.
        for (b2ContactEdge* e = p.a->fixtures_.front()->GetBody()->GetContactList(); e; e = e->next) {
            b2Contact* k = e->contact;
            if (!k->IsTouching()) continue;
            Collider* x = colliderOf(k->GetFixtureA());
            Collider* y = colliderOf(k->GetFixtureB());
            if ((x == p.a && y == p.b) || (x == p.b && y == p.a)) {
                p.contact = k;
                break;
            }
        }
    }
    b2Contact* k = p.contact;
    if (!k) return;
    b2Body* ba = k->GetFixtureA()->GetBody();
    // The early return leaves the point, normal and velocity of the previous step in place.
    b2Body* bb = k->GetFixtureB()->GetBody();
    // Nothing moved since the last step if both sides sleep.
    if (!p.touchedInStep && !ba->IsAwake() && !bb->IsAwake()) return;
    // Box2D's normal runs from fixture A to fixture B, while the pair is ordered by serial. When
    // the two orders differ, normal and velocity are negated below.
    const bool flipped = colliderOf(k->GetFixtureA()) != p.a;
    p.pointCount = k->GetManifold()->pointCount;
    b2Vec2 point;
    b2Vec2 normal(0, 0);
    if (p.pointCount > 0) {
        b2WorldManifold wm;
        k->GetWorldManifold(&wm);
        point.SetZero();
        for (int i = 0; i < p.pointCount; ++i) point += wm.points[i];
        point *= 1.0f / static_cast<float>(p.pointCount);
        normal = wm.normal;
    } else {
        // Triggers have no manifold: the midpoint of the two bodies.
        point = 0.5f * (ba->GetWorldCenter() + bb->GetWorldCenter());
        b2Vec2 d = bb->GetWorldCenter() - ba->GetWorldCenter();
        // Normalize returns the old length, so bodies with the same centre leave the normal at
        // zero.
        if (d.Normalize() > 0) normal = d;
    }
    b2Vec2 rel = bb->GetLinearVelocityFromWorldPoint(point) - ba->GetLinearVelocityFromWorldPoint(point);
    if (flipped) {
        normal = -normal;
        rel = -rel;
    }
    p.point = toVec(point);
    p.normal = toVec(normal);
    p.relVel = toVec(rel);
}

// Compares what touches now with what was delivered. A new touch gives Begin and Stay, a lasting
// one Stay, a parted one End. A touch that began and ended within one step gives Begin and End,
// which is why touchedInStep is kept beside the count.
void PhysicsWorld::collectReports() {
    auto& map = pairs_->map;
    for (auto it = map.begin(); it != map.end();) {
        Pair& p = it->second;
        const bool now = p.touching > 0;
        // A finished pair is erased only here, at a later step than its End, because reports in
        // outbox_ point to it until they are dispatched.
        if (!now && !p.delivered() && !p.touchedInStep) {
            it = map.erase(it);
            continue;
        }
        // After a type switch the count is 0 and grace 1. The first pass brings grace to 0 and
        // reports nothing; the second sends Stay if the contact is back, otherwise End.
        if (!now && p.grace > 0 && p.delivered()) {
            --p.grace;
            ++it;
            continue;
        }
        p.grace = 0;
        if (now) fillContactData(p);
        else p.pointCount = 0;
        auto push = [&](ReportKind kind) {
            // Pose data and serials are copied, since handlers of earlier reports may change the
            // pair or the colliders before this one is sent.
            outbox_.push_back(Report{kind, p.trigger, &p, p.a, p.b, it->first.first, it->first.second,
                                     p.point, p.normal, p.relVel, p.pointCount});
        };
        if (!p.delivered()) push(ReportKind::Begin);
        if (now) push(ReportKind::Stay);
        else push(ReportKind::End);
        p.touchedInStep = false;
        ++it;
    }
}

void PhysicsWorld::queueForcedEnds(Collider& c) {
    for (auto& [key, p] : pairs_->map) {
        if (key.first != c.serial_ && key.second != c.serial_) continue;
        if (p.delivered())
            outbox_.push_back(Report{ReportKind::End, p.trigger, &p, p.a, p.b, key.first, key.second, p.point,
                                     p.normal, p.relVel, 0});
        // The end goes out through this report alone; the pair is dead.
        p.touching = 0;
        p.touchedInStep = false;
        p.contact = nullptr;
    }
}

void PhysicsWorld::deliver() {
    if (delivering_) return;  // the loop under way takes the new reports too
    delivering_ = true;
    while (outboxHead_ < outbox_.size()) {
        // Taken by value: a handler may append to outbox_ and make it move its elements while this
        // report is still in use.
        Report r = outbox_[outboxHead_++];
        dispatch(r);
    }
    outbox_.clear();
    outboxHead_ = 0;
    delivering_ = false;
}

// The serials must match too: a collider that was detached and attached again in the meantime is
// in the world, but this report belongs to its earlier stay.
inline bool PhysicsWorld::valid(const Report& r) const {
    return r.a->inWorld_ && r.a->serial_ == r.serialA && standing(*r.a) && r.b->inWorld_ &&
           r.b->serial_ == r.serialB && standing(*r.b);
}

void PhysicsWorld::dispatch(const Report& r) {
    Pair& p = *r.pair;
    bool toA, toB;
    switch (r.kind) {
        case ReportKind::End:
            // Only the sides that were told of the begin hear of the end.
            toA = p.beganA;
            toB = p.beganB;
            // Clearing the flags before the handlers run means a second End queued for the same
            // pair finds no side left to tell.
            p.beganA = p.beganB = false;
            break;
        case ReportKind::Begin:
            if (!valid(r)) return;
            // Set before the call: if a's handler detaches a collider of the pair, delivered() is
            // already true and the forced End is queued. Side a then hears the end, while b, which
            // was never told of the begin, hears neither.
            p.beganA = true;
            if (!dispatchSide(r, r.a, r.b, true)) return;
            p.beganB = true;
            dispatchSide(r, r.b, r.a, false);
            return;
        default:
            if (!valid(r)) return;
            toA = p.beganA;
            toB = p.beganB;
            break;
    }
    if (toA && !dispatchSide(r, r.a, r.b, true)) return;
    if (toB) dispatchSide(r, r.b, r.a, false);
}


// Calls the handlers on the collider's object and, if different, on its body's object. Returns
// false as soon as a handler of a Begin or Stay has made the pair invalid, so that dispatch does
// not go on to the other side.
bool PhysicsWorld::dispatchSide(const Report& r, Collider* self, Collider* other, bool selfIsA) {
    Collision col;
    if (!r.trigger) {
        col.collider = other;
        col.rigidbody = other->body_;
        col.thisCollider = self;
        col.thisRigidbody = self->body_;
        col.point = r.point;
        // With the sign turned for side b, both sides see the normal pointing from themselves to
        // the other, and the velocity of the other relative to their own.
        col.normal = selfIsA ? r.normal : -r.normal;
        col.relativeVelocity = selfIsA ? r.relVelAB : -r.relVelAB;
        col.pointCount = r.pointCount;
    }
    Object* sides[2] = {&self->object(), nullptr};
    if (self->body_ && &self->body_->object() != sides[0]) sides[1] = &self->body_->object();
    for (Object* o : sides) {
        if (!o || !standing(*o)) continue;
        // Goes by index and reads the size each time, because a handler may add components to the
        // object and an iterator might not survive that.
        for (size_t i = 0; i < o->components().size(); ++i) {
            Component* comp = o->components()[i].get();
            if (!standing(*comp)) continue;
            switch (r.kind) {
                case ReportKind::Begin:
                    if (r.trigger) comp->onTriggerEnter(*other);
                    else comp->onContactBegin(col);
                    break;
                case ReportKind::Stay:
                    if (r.trigger) comp->onTriggerStay(*other);
                    else comp->onContactStay(col);
                    break;
                case ReportKind::End:
                    if (r.trigger) comp->onTriggerExit(*other);
                    else comp->onContactEnd(col);
                    break;
            }
            // A handler may have destroyed or disabled one of the two.
            if (r.kind != ReportKind::End && !valid(r)) return false;
            if (!standing(*o)) break;
        }
    }
    return true;
}

// --- joints ---

void PhysicsWorld::queueJoint(Joint2D& j) {
    if (j.queued_) return;
    j.queued_ = true;
    jointQueue_.push_back(&j);
}

void PhysicsWorld::dropJoint(Joint2D& j) {
    if (j.queued_) {
        j.queued_ = false;
        eraseValue(jointQueue_, &j);
    }
    destroyJoint(j);
}

// Box2D does not call SayGoodbye for a joint destroyed this way, so the joint is not queued again,
// unlike in jointGone.
void PhysicsWorld::destroyJoint(Joint2D& j) {
    if (!j.joint_) return;
    b2Joint* joint = j.joint_;
    j.joint_ = nullptr;
    eraseValue(joints_, &j);
    b2_->DestroyJoint(joint);
}

void PhysicsWorld::jointGone(b2Joint* joint) {
    // Box2D removes a body's joints with it; the joint waits for its bodies.
    auto* j = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer);
    // Box2D frees the joint itself after this call, so only our pointer is dropped.
    if (!j || j->joint_ != joint) return;
    j->joint_ = nullptr;
    eraseValue(joints_, j);
    if (standing(*j) && j->isActiveAndEnabled()) queueJoint(*j);
}

void PhysicsWorld::buildQueuedJoints() {
    if (jointQueue_.empty()) return;
    auto queue = std::move(jointQueue_);
    jointQueue_.clear();
    for (Joint2D* j : queue) {
        // Must be cleared before buildJoint, whose queueJoint calls would otherwise be ignored and
        // the joint would stop waiting.
        j->queued_ = false;
        if (!standing(*j) || !j->isActiveAndEnabled()) continue;
        buildJoint(*j);
    }
}

// Builds the joint, or queues it for another try at the next step while one of its bodies is
// missing. A joint connected to its own body, or one for which build returns null, is not queued
// again.
void PhysicsWorld::buildJoint(Joint2D& j) {
    if (j.joint_) return;
    Rigidbody2D* own = j.attachedRigidbody();
    if (!own) {
        // Nothing to join until a body is added; say so once.
        if (!j.warned_) logWarning("joint on '" + j.object().path() + "' has no Rigidbody2D on its object");
        j.warned_ = true;
        queueJoint(j);
        return;
    }
    if (!own->body_) {
        queueJoint(j);  // waits for its body to enter the world
        return;
    }
    Rigidbody2D* other = j.connected_.get();
    if (!other && j.hadConnected_) j.hadConnected_ = false;  // destroyed: the world holds it now
    if (other && (!standing(*other) || !other->body_)) {
        queueJoint(j);
        return;
    }
    if (other == own) {
        logWarning("joint on '" + j.object().path() + "' is connected to its own body; not built");
        return;
    }
    // The ground body sits at the origin unrotated, so an anchor on it is a world position.
    b2Body* a = other ? other->body_ : ground_;
    b2Vec2 worldAnchor = own->body_->GetWorldPoint(toB2(j.anchor_));
    // Places the connected anchor where the joint's own anchor is now. With the own body at (2,
    // 3), anchor (0, 1) and the other body at (2, 6), all unrotated, the world point is (2, 4) and
    // the connected anchor (0, -2).
    if (j.autoAnchor_) j.connectedAnchor_ = toVec(a->GetLocalPoint(worldAnchor));
    j.joint_ = j.build(*b2_, a, j.connectedAnchor_, own->body_, j.anchor_);
    if (!j.joint_) return;
    j.joint_->GetUserData().pointer = reinterpret_cast<uintptr_t>(&j);
    joints_.push_back(&j);
}

// --- forces ---

void PhysicsWorld::addForce(ConstantForce2D& f) {
    // A force listed twice would be applied twice per step.
    if (std::find(forces_.begin(), forces_.end(), &f) == forces_.end()) forces_.push_back(&f);
}

void PhysicsWorld::removeForce(ConstantForce2D& f) { eraseValue(forces_, &f); }

}  // namespace clamber
