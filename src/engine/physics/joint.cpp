/*
 * Holds the settings of the joint components and turns them into Box2D joints. Enabling a joint or
 * calling a base-class setter doesn't create anything at once: the joint is queued in the
 * PhysicsWorld, and build() later reads the settings and makes the Box2D joint from the two bodies
 * and local anchors it is given. The public fields of the derived classes have no such hook, so a
 * change to them waits for the next build, except that a hinge can push its limits and motor into
 * a live joint. The registrations at the end let content set the same values.
 */
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"

namespace clamber {

// --- Joint2D ---

void Joint2D::onEnable() {
    world_ = PhysicsWorld::of(world());
    if (world_) world_->queueJoint(*this);
}

void Joint2D::onDisable() {
    if (world_) world_->dropJoint(*this);
}

void Joint2D::onDestroy() {
    if (world_) world_->dropJoint(*this);
}

Joint2D::~Joint2D() {
    // The world keeps raw pointers to queued and built joints, so one that is still either must be
    // taken out before its memory goes.
    if (world_ && (joint_ || queued_)) world_->dropJoint(*this);
}

void Joint2D::changed() {
    // A disabled joint just stores the new setting; onEnable queues it later and the build reads
    // it then.
    if (!world_ || !isActiveAndEnabled() || !standing(*this)) return;
    world_->destroyJoint(*this);
    world_->queueJoint(*this);
}

void Joint2D::setConnectedBody(Rigidbody2D* body) {
    // A null reference can mean "none" or "destroyed", and hadConnected_ tells them apart. After
    // the connected body is destroyed, passing null still gets past this test, clears the flag and
    // requests a rebuild.
    if (body == connected_.get() && (body != nullptr) == hadConnected_) return;
    connected_ = body ? body->ref<Rigidbody2D>() : Ref<Rigidbody2D>();
    hadConnected_ = body != nullptr;
    changed();
}

void Joint2D::setAnchor(Vec2 a) {
    anchor_ = a;
    changed();
}

void Joint2D::setConnectedAnchor(Vec2 a) {
    connectedAnchor_ = a;
    changed();
}

void Joint2D::setAutoConfigureConnectedAnchor(bool on) {
    autoAnchor_ = on;
    changed();
}

void Joint2D::setEnableCollision(bool on) {
    enableCollision_ = on;
    changed();
}

Rigidbody2D* Joint2D::attachedRigidbody() const { return object().getComponent<Rigidbody2D>(); }

Vec2 Joint2D::reactionForce() const {
    if (!joint_) return {};
    // Box2D stores impulses and wants the inverse step to turn them into forces: 0.2 N s over a
    // 0.02 s step is 10 N. A zero step would divide by zero, so it reports no force.
    float dt = world().time().fixedDeltaTime;
    return dt > 0 ? toVec(joint_->GetReactionForce(1.0f / dt)) : Vec2{};
}

// --- HingeJoint2D ---

b2Joint* HingeJoint2D::build(b2World& w, b2Body* a, Vec2 anchorA, b2Body* b, Vec2 anchorB) {
    b2RevoluteJointDef d;
    d.bodyA = a;
    d.bodyB = b;
    d.localAnchorA = toB2(anchorA);
    d.localAnchorB = toB2(anchorB);
    // Makes the present pose angle 0. With a at 10 degrees and b at 40 the reference is 30, so b
    // at 50 later reads as 10. Limits count from this pose too, and each rebuild takes a new zero.
    d.referenceAngle = b->GetAngle() - a->GetAngle();
    d.collideConnected = enableCollision();
    d.enableLimit = useLimits;
    // Box2D needs lower <= upper, so limits given as 45 and -45 are put in order here; the fields
    // keep what was set.
    d.lowerAngle = std::min(lowerAngle, upperAngle) * kDeg2Rad;
    d.upperAngle = std::max(lowerAngle, upperAngle) * kDeg2Rad;
    d.enableMotor = useMotor;
    d.motorSpeed = motorSpeed * kDeg2Rad;
    d.maxMotorTorque = maxMotorTorque;
    return w.CreateJoint(&d);
}

// Changes the live joint in place, which keeps its reference angle, whereas a rebuild would reset
// it. When nothing is built there is nothing to do, as build() reads the same fields.
void HingeJoint2D::applyLimitsAndMotor() {
    // The cast holds because this class's build() creates only revolute joints.
    auto* j = static_cast<b2RevoluteJoint*>(box2dJoint());
    if (!j) return;
    j->EnableLimit(useLimits);
    j->SetLimits(std::min(lowerAngle, upperAngle) * kDeg2Rad, std::max(lowerAngle, upperAngle) * kDeg2Rad);
    j->EnableMotor(useMotor);
    j->SetMotorSpeed(motorSpeed * kDeg2Rad);
    j->SetMaxMotorTorque(maxMotorTorque);
}

float HingeJoint2D::jointAngle() const {
    auto* j = static_cast<b2RevoluteJoint*>(box2dJoint());
    return j ? j->GetJointAngle() * kRad2Deg : 0.0f;
}

float HingeJoint2D::jointSpeed() const {
    auto* j = static_cast<b2RevoluteJoint*>(box2dJoint());
    return j ? j->GetJointSpeed() * kRad2Deg : 0.0f;
}

// --- distance and spring ---

namespace {

// Both joints are Box2D distance joints; they differ in the length range and
// the spring. With autoConfigureDistance the distance is taken as built.
b2DistanceJointDef distanceDef(b2Body* a, Vec2 anchorA, b2Body* b, Vec2 anchorB, bool collide, bool autoDistance,
                               float& distance) {
    b2DistanceJointDef d;
    d.bodyA = a;
    d.bodyB = b;
    d.localAnchorA = toB2(anchorA);
    d.localAnchorB = toB2(anchorB);
    d.collideConnected = collide;
    // `distance` refers to the component's own field, so the measured length replaces the
    // configured one and stays there if autoConfigureDistance is switched off later.
    if (autoDistance) distance = b2Distance(a->GetWorldPoint(d.localAnchorA), b->GetWorldPoint(d.localAnchorB));
    // Coinciding anchors give a length of 0, which leaves the joint without a direction; the slop
    // is the smallest length used. The field itself isn't clamped.
    d.length = std::max(distance, b2_linearSlop);
    return d;
}

}  // namespace

b2Joint* DistanceJoint2D::build(b2World& w, b2Body* a, Vec2 anchorA, b2Body* b, Vec2 anchorB) {
    b2DistanceJointDef d = distanceDef(a, anchorA, b, anchorB, enableCollision(), autoConfigureDistance, distance);
    // Equal limits make a rigid rod, a zero minimum a rope: distance 3 gives the range 3 to 3 or 0
    // to 3.
    d.maxLength = d.length;
    d.minLength = maxDistanceOnly ? 0.0f : d.length;
    return w.CreateJoint(&d);
}

b2Joint* SpringJoint2D::build(b2World& w, b2Body* a, Vec2 anchorA, b2Body* b, Vec2 anchorB) {
    b2DistanceJointDef d = distanceDef(a, anchorA, b, anchorB, enableCollision(), autoConfigureDistance, distance);
    // The range must be open, since Box2D treats equal limits as rigid and would ignore the
    // spring.
    d.minLength = 0;
    d.maxLength = FLT_MAX;
    // Stiffness depends on the masses at build time: two 2 kg bodies act as 1 kg, so 1 Hz gives
    // about 39.5 N/m. A later change of mass alters the real frequency until the next build.
    b2LinearStiffness(d.stiffness, d.damping, frequency, dampingRatio, a, b);
    return w.CreateJoint(&d);
}

// --- content ---

namespace {

// Goes through the setters rather than plain fields, so a value set on an enabled joint also
// requests a rebuild. An empty body reference arrives as null and means the world.
template <class T>
void describeJoint(TypeBuilder<T>& type) {
    type.template setter<Ref<Rigidbody2D>>("connectedBody",
                                           [](T& j, Ref<Rigidbody2D> rb) { j.setConnectedBody(rb.get()); })
        .template setter<Vec2>("anchor", [](T& j, Vec2 a) { j.setAnchor(a); })
        .template setter<Vec2>("connectedAnchor", [](T& j, Vec2 a) { j.setConnectedAnchor(a); })
        .template setter<bool>("autoConfigureConnectedAnchor",
                               [](T& j, bool on) { j.setAutoConfigureConnectedAnchor(on); })
        .template setter<bool>("enableCollision", [](T& j, bool on) { j.setEnableCollision(on); });
}

void notNegative(const char* what, float v) {
    // Written as a negated >= so that NaN is refused too; v < 0 would let it through.
    if (!(v >= 0)) throw FieldError(std::string(what) + " must not be negative");
}

// A float field that must not be negative.
template <class T>
void describeNotNegative(TypeBuilder<T>& type, const char* name, float T::*field) {
    // The check comes before the store, so a refused value leaves the field unchanged. The lambda
    // keeps only the name's pointer, so pass a string literal.
    type.template setter<float>(name, [name, field](T& j, float v) {
        notNegative(name, v);
        j.*field = v;
    });
}

}  // namespace

CLAMBER_COMPONENT(HingeJoint2D, "HingeJoint2D") {
    describeJoint(type);
    // The two angles need no order check, because both places that hand them to Box2D sort them.
    type.field("useLimits", &HingeJoint2D::useLimits)
        .field("lowerAngle", &HingeJoint2D::lowerAngle)
        .field("upperAngle", &HingeJoint2D::upperAngle)
        .field("useMotor", &HingeJoint2D::useMotor)
        .field("motorSpeed", &HingeJoint2D::motorSpeed);
    describeNotNegative(type, "maxMotorTorque", &HingeJoint2D::maxMotorTorque);
}

CLAMBER_COMPONENT(DistanceJoint2D, "DistanceJoint2D") {
    describeJoint(type);
    // This value matters only with autoConfigureDistance off; otherwise the build overwrites it
    // with the measured distance.
    describeNotNegative(type, "distance", &DistanceJoint2D::distance);
    type.field("autoConfigureDistance", &DistanceJoint2D::autoConfigureDistance)
        .field("maxDistanceOnly", &DistanceJoint2D::maxDistanceOnly);
}

CLAMBER_COMPONENT(SpringJoint2D, "SpringJoint2D") {
    describeJoint(type);
    describeNotNegative(type, "distance", &SpringJoint2D::distance);
    type.field("autoConfigureDistance", &SpringJoint2D::autoConfigureDistance);
    // Zero is accepted and gives zero stiffness, so such a spring doesn't pull at all.
    describeNotNegative(type, "frequency", &SpringJoint2D::frequency);
    describeNotNegative(type, "dampingRatio", &SpringJoint2D::dampingRatio);
}

}  // namespace clamber
