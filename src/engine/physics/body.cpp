/*
 * Keeps each body setting in a component field and mirrors it to the Box2D body while one exists.
 * Setters therefore work before the body is there, and readers such as velocity() prefer the live
 * body and fall back to the field or the transform. Enabling a component registers it with the
 * PhysicsWorld of its world, and disabling or destroying it takes it out again. Angles are degrees
 * at this interface and radians in Box2D. The registrations route content fields through the same
 * setters, with stricter checks in front.
 */
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"

namespace clamber {

// --- Rigidbody2D ---

void Rigidbody2D::onEnable() {
    world_ = PhysicsWorld::of(world());
    if (world_) world_->addBody(*this);
}

void Rigidbody2D::onDisable() {
    if (world_) world_->removeBody(*this);
}

void Rigidbody2D::onDestroy() {
    // onDisable() leaves world_ set, so this can be a second removal of the same body, and
    // removeBody() has to accept that.
    if (world_) world_->removeBody(*this);
}

Rigidbody2D::~Rigidbody2D() {
    if (world_ && body_) world_->removeBody(*this);
}

void Rigidbody2D::setBodyType(BodyType t) {
    if (t == type_) return;
    type_ = t;
    if (!body_) return;
    body_->SetType(toB2(t));
    // Box2D recomputes the mass from the fixtures when the type changes, so a fixed mass must be
    // put back afterwards.
    applyMass();
}

void Rigidbody2D::applyMass() {
    if (!body_ || type_ != BodyType::Dynamic) return;
    // Starts again from the fixtures' own mass, so repeated calls do not scale an already scaled
    // inertia. With automatic mass this is the whole job.
    body_->ResetMassData();
    if (autoMass_) return;
    b2MassData md;
    body_->GetMassData(&md);
    // Box2D's inertia is about the body origin; scale the part about the
    // centre of mass with the mass and move it back.
    float centreInertia = md.I - md.mass * b2Dot(md.center, md.center);
    // Without fixtures, or when they add no mass, there is nothing to scale and the division below
    // would be by zero.
    const bool shaped = body_->GetFixtureList() != nullptr && md.mass > 0;
    // Say the fixtures give mass 2, centre (1, 0) and I 2.5. The part about the centre is 2.5 - 2
    // = 0.5. For mass_ 6 it becomes 0.5 * 3 = 1.5, and moving it back to the origin gives 1.5 + 6
    // * 1 = 7.5. The fallback is a square's m * (1 + 1) / 12, which is m / 6.
    float inertia = shaped ? centreInertia * (mass_ / md.mass) : mass_ / 6.0f;  // else a 1 m box
    b2MassData want;
    want.mass = mass_;
    want.center = shaped ? md.center : b2Vec2_zero;
    want.I = inertia + mass_ * b2Dot(want.center, want.center);
    body_->SetMassData(&want);
}

float Rigidbody2D::mass() const {
    // Only dynamic bodies have a mass in Box2D, so the other types report the stored field.
    if (body_ && autoMass_ && type_ == BodyType::Dynamic) return body_->GetMass();
    return mass_;
}

void Rigidbody2D::setMass(float kg) {
    // Written as a negated test so that NaN is caught along with zero and negative values.
    if (!(kg > 0)) kg = 1e-4f;
    if (kg == mass_) return;
    mass_ = kg;
    // Under automatic mass the value is only remembered; setUseAutoMass(false) applies it later.
    if (!autoMass_) applyMass();
}

void Rigidbody2D::setUseAutoMass(bool on) {
    if (on == autoMass_) return;
    autoMass_ = on;
    applyMass();
}

void Rigidbody2D::setGravityScale(float s) {
    gravityScale_ = s;
    if (body_) {
        body_->SetGravityScale(s);
        // A sleeping body is not simulated, so it would hang where it is despite the new gravity.
        body_->SetAwake(true);
    }
}

void Rigidbody2D::setLinearDrag(float d) {
    linearDrag_ = std::max(0.0f, d);
    if (body_) body_->SetLinearDamping(linearDrag_);
}

void Rigidbody2D::setAngularDrag(float d) {
    angularDrag_ = std::max(0.0f, d);
    if (body_) body_->SetAngularDamping(angularDrag_);
}

void Rigidbody2D::setFreezeRotation(bool on) {
    freezeRotation_ = on;
    if (body_) {
        body_->SetFixedRotation(on);
        // SetFixedRotation also makes Box2D recompute the mass, which would lose a fixed one.
        applyMass();
    }
}

void Rigidbody2D::setBullet(bool on) {
    bullet_ = on;
    if (body_) body_->SetBullet(on);
}

void Rigidbody2D::setCanSleep(bool on) {
    canSleep_ = on;
    if (body_) body_->SetSleepingAllowed(on);
}

Vec2 Rigidbody2D::position() const {
    return body_ ? toVec(body_->GetPosition()) : transform().position().xy();
}

void Rigidbody2D::setPosition(Vec2 p) {
    Transform& t = transform();
    t.setPosition({p.x, p.y, t.position().z});
    if (body_) {
        body_->SetTransform(toB2(p), body_->GetAngle());
        body_->SetAwake(true);
        // Taken after the transform write above, so the stamp covers the position just set on both
        // sides.
        stampSum_ = chainStamp(t, nullptr);
    }
}

float Rigidbody2D::rotation() const {
    return (body_ ? body_->GetAngle() : zAngleRad(transform().rotation())) * kRad2Deg;
}

void Rigidbody2D::setRotation(float degrees) {
    Transform& t = transform();
    // The transform receives only a sine and cosine, so whole turns are lost there: 450 degrees
    // looks like 90. The body keeps the full angle, and rotation() then returns 450.
    t.setRotation(withZAngle(t.rotation(), b2Rot(degrees * kDeg2Rad)));
    if (body_) {
        body_->SetTransform(body_->GetPosition(), degrees * kDeg2Rad);
        body_->SetAwake(true);
        stampSum_ = chainStamp(t, nullptr);
    }
}

void Rigidbody2D::movePosition(Vec2 p) {
    // Without a body the move happens at once. Otherwise it is only queued, and a second call
    // before it is carried out replaces the target.
    if (!body_) {
        setPosition(p);
        return;
    }
    moveQueued_ = true;
    moveTarget_ = p;
}

Vec2 Rigidbody2D::velocity() const { return body_ ? toVec(body_->GetLinearVelocity()) : velocity_; }

void Rigidbody2D::setVelocity(Vec2 v) {
    velocity_ = v;
    if (body_) {
        body_->SetLinearVelocity(toB2(v));
        // A pending movePosition must not put the old velocity back.
        savedVelocity_ = v;
        // Setting zero leaves a sleeping body asleep.
        if (v.x != 0 || v.y != 0) body_->SetAwake(true);
    }
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * kRad2Deg : angularVelocity_;
}

void Rigidbody2D::setAngularVelocity(float degPerSecond) {
    angularVelocity_ = degPerSecond;
    if (body_) {
        body_->SetAngularVelocity(degPerSecond * kDeg2Rad);
        if (degPerSecond != 0) body_->SetAwake(true);
    }
}

Vec2 Rigidbody2D::worldCenterOfMass() const {
    return body_ ? toVec(body_->GetWorldCenter()) : position();
}

void Rigidbody2D::addForce(Vec2 force, ForceMode mode) {
    // Without a body the push is dropped, not saved for later. An impulse changes the velocity at
    // once: 10 on a 2 kg body adds 5 m/s. A force acts over the step: 10 N for 0.02 s adds 0.1
    // m/s. The true argument wakes the body.
    if (!body_) return;
    if (mode == ForceMode::Impulse) body_->ApplyLinearImpulseToCenter(toB2(force), true);
    else body_->ApplyForceToCenter(toB2(force), true);
}

void Rigidbody2D::addForceAtPosition(Vec2 force, Vec2 p, ForceMode mode) {
    if (!body_) return;
    // The point is in world space. Off the centre of mass, the push also turns the body.
    if (mode == ForceMode::Impulse) body_->ApplyLinearImpulse(toB2(force), toB2(p), true);
    else body_->ApplyForce(toB2(force), toB2(p), true);
}

void Rigidbody2D::addTorque(float torque, ForceMode mode) {
    if (!body_) return;
    if (mode == ForceMode::Impulse) body_->ApplyAngularImpulse(torque, true);
    else body_->ApplyTorque(torque, true);
}

bool Rigidbody2D::isAwake() const { return body_ && body_->IsAwake(); }

void Rigidbody2D::wakeUp() {
    if (body_) body_->SetAwake(true);
}

namespace {

void positive(const char* what, float v) {
    if (!(v > 0)) throw FieldError(std::string(what) + " must be greater than 0");
}

}  // namespace

CLAMBER_COMPONENT(Rigidbody2D, "Rigidbody2D") {
    type.setter<BodyType>("bodyType", [](Rigidbody2D& rb, BodyType t) { rb.setBodyType(t); })
        .setter<float>("mass",
                       [](Rigidbody2D& rb, float m) {
                           // Content gets an error here, where setMass() would quietly raise the
                           // value to 1e-4.
                           positive("mass", m);
                           rb.setMass(m);
                       })
        .setter<bool>("useAutoMass", [](Rigidbody2D& rb, bool on) { rb.setUseAutoMass(on); })
        .setter<float>("gravityScale", [](Rigidbody2D& rb, float s) { rb.setGravityScale(s); })
        .setter<float>("linearDrag",
                       [](Rigidbody2D& rb, float d) {
                           if (d < 0) throw FieldError("linearDrag must not be negative");
                           rb.setLinearDrag(d);
                       })
        .setter<float>("angularDrag",
                       [](Rigidbody2D& rb, float d) {
                           if (d < 0) throw FieldError("angularDrag must not be negative");
                           rb.setAngularDrag(d);
                       })
        .setter<bool>("freezeRotation", [](Rigidbody2D& rb, bool on) { rb.setFreezeRotation(on); })
        .setter<bool>("isBullet", [](Rigidbody2D& rb, bool on) { rb.setBullet(on); })
        .setter<bool>("canSleep", [](Rigidbody2D& rb, bool on) { rb.setCanSleep(on); })
        .setter<Vec2>("velocity", [](Rigidbody2D& rb, Vec2 v) { rb.setVelocity(v); })
        .setter<float>("angularVelocity", [](Rigidbody2D& rb, float w) { rb.setAngularVelocity(w); })
        .op("WakeUp", &Rigidbody2D::wakeUp);
}

// --- ConstantForce2D ---

void ConstantForce2D::onEnable() {
    world_ = PhysicsWorld::of(world());
    if (world_) world_->addForce(*this);
}

void ConstantForce2D::onDisable() {
    if (world_) world_->removeForce(*this);
    // Clearing the pointer keeps the destructor from removing the force a second time.
    world_ = nullptr;
}

ConstantForce2D::~ConstantForce2D() {
    if (world_) world_->removeForce(*this);
}

CLAMBER_COMPONENT(ConstantForce2D, "ConstantForce2D") {
    type.field("force", &ConstantForce2D::force)
        .field("relativeForce", &ConstantForce2D::relativeForce)
        .field("torque", &ConstantForce2D::torque);
}

}  // namespace clamber
