// 2D physics on Box2D 2.4: rigid bodies, colliders, joints, constant forces
// and the contact and trigger reports that behaviours receive.
//
// Units: metres, kilograms, seconds. Angles are degrees and angular speeds
// degrees per second, like the rest of the engine. Gravity is (0, -9.81).
//
// Building a body (in content or code)
//   Rigidbody2D      makes its object a body: Dynamic (moved by forces and
//                    gravity), Kinematic (moved only by its velocity and by
//                    code) or Static. The type can be switched at run time.
//   colliders        BoxCollider2D, CircleCollider2D, CapsuleCollider2D,
//                    PolygonCollider2D (any simple outline, split into convex
//                    pieces), EdgeCollider2D (a two-sided chain of segments for
//                    level outlines). A collider belongs to the nearest
//                    Rigidbody2D on its object or above it; with none, it is
//                    static level geometry. Its shape follows its object's
//                    transform (position, rotation and scale) and `offset`.
//   HingeJoint2D, DistanceJoint2D, SpringJoint2D
//                    join the body of their object to `connectedBody`, or to
//                    a point of the world when there is none.
//   ConstantForce2D  a world-space force applied at every physics step.
//
// Transforms and bodies
//   After every step the transform of each moving body takes the body's
//   position and rotation (z rotation only; z position is kept). A transform
//   moved by code (a tween, a respawn, a reset) moves its body, and the
//   colliders of static geometry, before the next step. Teleporting keeps
//   the velocity; set it as well when that is wanted.
//
// The physics step (PhysicsWorld::fixedStep, once per World physics step,
// after every behaviour's onFixedUpdate):
//   1. colliders and bodies of destroyed objects leave the world;
//      transforms moved by code move their bodies; then colliders enter and
//      joints that were enabled or changed are (re)built, seeing the bodies
//      where code put them; constant forces and movePosition are applied
//   2. Box2D steps the world by Time::fixedDeltaTime
//   3. transforms follow their bodies
//   4. reports are delivered (below)
//
// Reports
//   A pair of colliders that touch is reported to both sides. For a contact
//   (neither collider is a trigger): onContactBegin on the step they start
//   touching, onContactStay on every step they touch (the begin step too,
//   after the begin), onContactEnd on the step they part. When either is a
//   trigger: onTriggerEnter, onTriggerStay and onTriggerExit likewise, with
//   the other collider. A side is the collider's object and, when different,
//   its Rigidbody2D's object; every component of those objects receives the
//   report, enabled or not, as long as it is alive (so begin and end counts
//   always balance).
//   Order: pairs in the order their colliders entered the world (the older
//   collider first), each pair's reports begin, stay, end; within a pair the
//   older collider's side first.
//   Destruction and disabling are safe at any time, also from a handler:
//   reports to or about a destroyed object are dropped, and when a collider
//   leaves the world (disabled, object deactivated or destroyed, its body
//   disabled) every pair whose begin was delivered gets its end or exit at
//   once (during delivery: after the reports already under way).
//   A collider entering the world, or static geometry moved by code, wakes
//   the sleeping bodies it overlaps, so a trigger switched on around a
//   resting body sees it.
//
// Joints
//   A joint's Box2D joint exists while the component is enabled on an active
//   object and its bodies are in the world. Disabling removes it, enabling
//   builds it anew from the current settings before the next step; changing
//   the connected body or an anchor of an enabled joint rebuilds it. With
//   autoConfigureConnectedAnchor (the default) the connected anchor is taken
//   when the joint is built: the point where the anchor is at that moment,
//   in the connected body's space (or the world's), so nothing jumps. A joint
//   whose connected body leaves the world waits for it; one whose connected
//   body is destroyed is built again against the world.
//
// Debug draw: F3 in the windowed game (PhysicsWorld::debugDraw), drawn over
// the world sprites by the render facility; debugGeometry() gives the same
// lines and circles to anything else.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/content.h"
#include "engine/scene/math.h"
#include "engine/scene/object.h"
#include "engine/scene/world.h"

class b2World;
class b2Body;
class b2Fixture;
class b2Joint;
class b2Contact;

namespace clamber {

class PhysicsWorld;
class Rigidbody2D;

enum class BodyType { Dynamic, Kinematic, Static };
template <>
struct EnumNames<BodyType> {
    static constexpr std::array names{"Dynamic", "Kinematic", "Static"};
};

enum class ForceMode { Force, Impulse };

// --- bodies ---

class Rigidbody2D : public Component {
public:
    BodyType bodyType() const { return type_; }
    void setBodyType(BodyType t);
    bool isKinematic() const { return type_ == BodyType::Kinematic; }
    void setIsKinematic(bool on) { setBodyType(on ? BodyType::Kinematic : BodyType::Dynamic); }

    // Mass in kg, 1 by default. With useAutoMass the colliders' densities
    // (times their areas) give the mass instead.
    float mass() const;
    void setMass(float kg);
    bool useAutoMass() const { return autoMass_; }
    void setUseAutoMass(bool on);
    float gravityScale() const { return gravityScale_; }
    void setGravityScale(float s);
    float linearDrag() const { return linearDrag_; }  // Box2D linear damping, 1/s
    void setLinearDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool on);
    bool isBullet() const { return bullet_; }  // continuous collision against other moving bodies
    void setBullet(bool on);
    bool canSleep() const { return canSleep_; }
    void setCanSleep(bool on);

    // World position of the body's origin and its z rotation in degrees.
    Vec2 position() const;
    void setPosition(Vec2 p);  // teleports the body and its transform
    float rotation() const;
    void setRotation(float degrees);
    // Kinematic bodies: moves there during the next step, pushing what is
    // in the way (velocity is restored after the step). Others: teleports.
    void movePosition(Vec2 p);

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;  // degrees per second
    void setAngularVelocity(float degPerSecond);
    Vec2 worldCenterOfMass() const;

    void addForce(Vec2 force, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode = ForceMode::Force);
    void addTorque(float torque, ForceMode mode = ForceMode::Force);

    bool isAwake() const;
    void wakeUp();
    // In the world: enabled on an active object.
    bool simulated() const { return body_ != nullptr; }
    b2Body* box2dBody() const { return body_; }

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    ~Rigidbody2D() override;

private:
    friend class PhysicsWorld;
    friend class Collider;
    void applyMass();
    void applySettings();

    PhysicsWorld* world_ = nullptr;
    b2Body* body_ = nullptr;
    BodyType type_ = BodyType::Dynamic;
    float mass_ = 1;
    bool autoMass_ = false;
    float gravityScale_ = 1;
    float linearDrag_ = 0;
    float angularDrag_ = 0.05f;
    bool freezeRotation_ = false;
    bool bullet_ = false;
    bool canSleep_ = true;
    Vec2 velocity_;             // kept while not in the world
    float angularVelocity_ = 0;  // degrees per second
    // Pending movePosition for a kinematic body.
    bool moveQueued_ = false;
    Vec2 moveTarget_;
    Vec2 savedVelocity_;
    bool moveRestore_ = false;
    // Change detection of the transform (see PhysicsWorld::syncTransforms).
    uint64_t stampSum_ = 0;
    Vec2 written_{NAN, NAN};  // what the last write-back put in the transform
    float writtenAngle_ = NAN;
    int depth_ = 0;
    size_t index_ = 0;  // in the world's body list
};

// A world-space force (and torque) applied to the Rigidbody2D of its object
// at every physics step. Set the fields whenever wanted.
class ConstantForce2D : public Component {
public:
    Vec2 force;          // world space, newtons
    Vec2 relativeForce;  // in the body's own space
    float torque = 0;

    void onEnable() override;
    void onDisable() override;
    ~ConstantForce2D() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
};

// --- colliders ---

// A primitive of a collider's shape, in the collider object's local space.
struct LocalShape {
    enum Kind : uint8_t { Circle, Polygon, Segment } kind = Circle;
    std::array<Vec2, 8> points{};  // Circle: centre; Polygon: convex, up to 8; Segment: 2
    int count = 0;
    float radius = 0;
};

class Collider : public Component {
public:
    // Settings read when the collider enters the world; after changing one
    // at run time call refresh() (the setters below do it).
    Vec2 offset;
    bool isTrigger = false;
    float friction = 0.4f;
    float bounciness = 0;
    float density = 1;  // only for useAutoMass and the centre of mass
    // Colliders of the same negative group never touch each other (a
    // ragdoll's parts); positive groups always touch.
    int group = 0;
    // Collision layers, 0 to 15: two colliders touch only when neither
    // ignores the other's layer (a climber's body passing in front of the
    // holds that only its hands take). Groups decide first.
    int layer = 0;
    uint16_t ignoreLayers = 0;  // bit n: never touch layer n

    void setTrigger(bool on) { isTrigger = on; refresh(); }
    void setOffset(Vec2 o) { offset = o; refresh(); }
    // Rebuilds the Box2D shapes from the current settings and transform.
    // Pairs it touched end (reports) and begin again at the next step.
    void refresh();

    // The body it belongs to; null for static geometry.
    Rigidbody2D* attachedRigidbody() const { return inWorld_ ? body_ : findBody(); }
    bool inWorld() const { return inWorld_; }
    bool overlapPoint(Vec2 worldPoint) const;
    // World-space bounding box of its shapes (zero at the position when not in the world).
    Rect worldBounds() const;
    // The shapes, in the collider object's local space.
    virtual void shapes(std::vector<LocalShape>& out) const = 0;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    ~Collider() override;

private:
    friend class PhysicsWorld;
    friend class Rigidbody2D;
    Rigidbody2D* findBody() const;

    PhysicsWorld* world_ = nullptr;
    bool inWorld_ = false;
    Rigidbody2D* body_ = nullptr;    // null: static geometry on ownBody_
    b2Body* ownBody_ = nullptr;      // the static body of static geometry
    std::vector<b2Fixture*> fixtures_;
    uint64_t serial_ = 0;            // order of entering the world; new on every entry
    Vec3 builtScale_;
    bool pending_ = false;           // waiting in the world's attach queue
    size_t index_ = 0;               // in the world's collider list
};

class BoxCollider2D : public Collider {
public:
    Vec2 size{1, 1};
    void shapes(std::vector<LocalShape>& out) const override;
};

class CircleCollider2D : public Collider {
public:
    float radius = 0.5f;
    void shapes(std::vector<LocalShape>& out) const override;
};

enum class CapsuleDirection { Vertical, Horizontal };
template <>
struct EnumNames<CapsuleDirection> {
    static constexpr std::array names{"Vertical", "Horizontal"};
};

// A box with round ends: `size` is the full extent, the ends are half
// circles across the shorter side.
class CapsuleCollider2D : public Collider {
public:
    Vec2 size{0.5f, 1};
    CapsuleDirection direction = CapsuleDirection::Vertical;
    void shapes(std::vector<LocalShape>& out) const override;
};

// A simple polygon (convex or not, either winding). Content is checked when
// loaded; at run time use setPoints, which refuses a bad outline.
class PolygonCollider2D : public Collider {
public:
    const std::vector<Vec2>& points() const { return points_; }
    // False with a reason (and nothing changed) for an outline that is not
    // a simple polygon of at least 3 points.
    bool setPoints(std::vector<Vec2> pts, std::string* why = nullptr);
    void shapes(std::vector<LocalShape>& out) const override;

private:
    std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    std::vector<std::vector<Vec2>> pieces_{points_};
};

// A chain of two-sided segments through `points` (at least 2).
class EdgeCollider2D : public Collider {
public:
    std::vector<Vec2> points{{-0.5f, 0}, {0.5f, 0}};
    void shapes(std::vector<LocalShape>& out) const override;
};

// What a contact report tells one side about the other.
struct Collision {
    Collider* collider = nullptr;       // the other collider
    Rigidbody2D* rigidbody = nullptr;   // its body; null for static geometry
    Collider* thisCollider = nullptr;   // the receiving side's collider
    Rigidbody2D* thisRigidbody = nullptr;
    Vec2 point;             // a world point of the contact
    Vec2 normal;            // unit, from this side towards the other
    Vec2 relativeVelocity;  // the other's velocity minus this side's, at the point
    int pointCount = 0;     // contact points of that manifold (0 after parting)

    Object& object() const { return collider->object(); }
    const std::string& tag() const { return collider->tag(); }
    bool compareTag(std::string_view t) const { return collider->tag() == t; }
};

// --- joints ---

class Joint2D : public Component {
public:
    // Null: the world.
    Rigidbody2D* connectedBody() const { return connected_.get(); }
    void setConnectedBody(Rigidbody2D* body);
    // Anchor in this body's space; connected anchor in the connected body's
    // space (the world's without one).
    Vec2 anchor() const { return anchor_; }
    void setAnchor(Vec2 a);
    Vec2 connectedAnchor() const { return connectedAnchor_; }
    void setConnectedAnchor(Vec2 a);
    bool autoConfigureConnectedAnchor() const { return autoAnchor_; }
    void setAutoConfigureConnectedAnchor(bool on);
    bool enableCollision() const { return enableCollision_; }
    void setEnableCollision(bool on);

    // The body of this joint's object.
    Rigidbody2D* attachedRigidbody() const;
    // The Box2D joint exists now.
    bool isBuilt() const { return joint_ != nullptr; }
    b2Joint* box2dJoint() const { return joint_; }
    Vec2 reactionForce() const;  // newtons, at the last step

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    ~Joint2D() override;

protected:
    // Builds the Box2D joint; anchors are in each body's local space, and
    // `a` is the connected side (or the world's ground body).
    virtual b2Joint* build(b2World& w, b2Body* a, Vec2 anchorA, b2Body* b, Vec2 anchorB) = 0;
    void changed();  // rebuild before the next step if enabled

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    b2Joint* joint_ = nullptr;
    Ref<Rigidbody2D> connected_;
    bool hadConnected_ = false;  // a connected body was set (to tell "destroyed" from "none")
    Vec2 anchor_, connectedAnchor_;
    bool autoAnchor_ = true;
    bool enableCollision_ = false;
    bool queued_ = false;
    bool warned_ = false;
};

// A pin: the two anchors stay together, the bodies turn freely within the
// optional angle limits. The angle is this body's rotation relative to the
// connected one, 0 when built.
class HingeJoint2D : public Joint2D {
public:
    bool useLimits = false;
    float lowerAngle = 0, upperAngle = 0;  // degrees
    bool useMotor = false;
    float motorSpeed = 0;       // degrees per second
    float maxMotorTorque = 10000;

    // Apply changed limit or motor settings to a built joint.
    void applyLimitsAndMotor();
    float jointAngle() const;  // degrees
    float jointSpeed() const;  // degrees per second

protected:
    b2Joint* build(b2World& w, b2Body* a, Vec2 anchorA, b2Body* b, Vec2 anchorB) override;
};

// Keeps the anchors `distance` apart (a rod), or at most that far with
// maxDistanceOnly (a rope). autoConfigureDistance takes the distance when built.
class DistanceJoint2D : public Joint2D {
public:
    float distance = 1;
    bool autoConfigureDistance = true;
    bool maxDistanceOnly = false;

protected:
    b2Joint* build(b2World& w, b2Body* a, Vec2 anchorA, b2Body* b, Vec2 anchorB) override;
};

// A spring between the anchors: rest length `distance`, oscillating at
// `frequency` hertz with `dampingRatio` (0 none, 1 critical).
class SpringJoint2D : public Joint2D {
public:
    float distance = 1;
    bool autoConfigureDistance = true;
    float frequency = 1;
    float dampingRatio = 0;

protected:
    b2Joint* build(b2World& w, b2Body* a, Vec2 anchorA, b2Body* b, Vec2 anchorB) override;
};

// --- the world ---

struct DebugLine {
    Vec2 a, b;
    Color color;
};
struct DebugCircle {
    Vec2 centre;
    float radius = 0;
    Color color;
};
struct DebugGeometry {
    std::vector<DebugLine> lines;
    std::vector<DebugCircle> circles;
    void clear() { lines.clear(); circles.clear(); }
};

class PhysicsWorld : public System {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics of a world (every world has one).
    static PhysicsWorld* of(World& world);

    Vec2 gravity() const;
    void setGravity(Vec2 g);
    int velocityIterations = 8;
    int positionIterations = 3;
    uint64_t stepCount() const { return steps_; }

    // The first collider (oldest) whose shape holds the point, or null.
    Collider* overlapPoint(Vec2 worldPoint) const;

    // Debug draw: toggled by debugDrawKey in input(); while on, the geometry
    // of shapes, joints and contact points is gathered after every step.
    bool debugDraw = false;
    Key debugDrawKey = Key::F3;
    const DebugGeometry& debugGeometry() const { return debug_; }
    // Gathers the debug geometry now.
    void buildDebugGeometry();

    b2World& box2d() { return *b2_; }

    void fixedStep(World& world) override;
    void input(World& world) override;

    struct Listener;  // Box2D callbacks, in the .cpp
    struct Pair;

private:
    friend class Rigidbody2D;
    friend class Collider;
    friend class ConstantForce2D;
    friend class Joint2D;
    friend struct Listener;

    enum class ReportKind : uint8_t { Begin, Stay, End };
    struct Report {
        ReportKind kind;
        bool trigger;
        Pair* pair;
        Collider* a;
        Collider* b;
        uint64_t serialA, serialB;
        Vec2 point, normal, relVelAB;
        int pointCount;
    };

    // Components entering and leaving.
    void addBody(Rigidbody2D& rb);
    void removeBody(Rigidbody2D& rb);
    void queueAttach(Collider& c);
    void unqueueAttach(Collider& c);
    void attachPending();
    bool attach(Collider& c);
    void detach(Collider& c, bool report = true);
    void wakeAround(Collider& c);
    void refreshCollidersUnder(Object& root);
    void addForce(ConstantForce2D& f);
    void removeForce(ConstantForce2D& f);
    void queueJoint(Joint2D& j);
    void dropJoint(Joint2D& j);
    void buildJoint(Joint2D& j);
    void destroyJoint(Joint2D& j);

    void buildQueuedJoints();
    void syncTransforms();
    void applyForces();
    void writeBack();
    void collectReports();
    void deliver();
    void dispatch(const Report& r);
    bool dispatchSide(const Report& r, Collider* self, Collider* other, bool selfIsA);
    bool valid(const Report& r) const;
    void fillContactData(Pair& p);
    void queueForcedEnds(Collider& c);
    void contactBegan(b2Contact* contact);
    void contactEnded(b2Contact* contact);
    void jointGone(b2Joint* j);

    World& world_;
    std::unique_ptr<b2World> b2_;
    std::unique_ptr<Listener> listener_;
    b2Body* ground_ = nullptr;
    std::vector<Rigidbody2D*> bodies_;  // in the world, parents before children
    bool bodiesSorted_ = true;
    // Colliders in the world, with what their transform looked like when
    // last seen (kept here so that the per-step check reads little memory).
    struct ColliderEntry {
        Collider* c;
        const Transform* t;
        const Transform* stop;  // the body's transform, where the watch ends
        uint64_t stamp;
    };
    std::vector<ColliderEntry> colliders_;
    std::vector<Collider*> attachQueue_;
    std::vector<ConstantForce2D*> forces_;
    std::vector<Joint2D*> jointQueue_;
    std::vector<Joint2D*> joints_;  // built
    uint64_t nextSerial_ = 1;
    uint64_t steps_ = 0;
    bool inStep_ = false;
    bool delivering_ = false;
    struct Pairs;
    std::unique_ptr<Pairs> pairs_;
    std::vector<Report> outbox_;
    size_t outboxHead_ = 0;
    DebugGeometry debug_;
    std::vector<LocalShape> shapeScratch_;
    std::vector<Collider*> rebuildScratch_;
};

}  // namespace clamber
