/*
 * Lets two hands climb by switching hinge joints on and off. A touching hand grabs in
 * onContactStay if it is armed (actived) and both holding flags allow it. It is armed again by the
 * travel measured in its own onFixedUpdate, or by BodyBhr::onFixedUpdate once neither hand holds.
 * onUpdate turns this state into force, sprite, effect and blackboard variables. Hand contacts are
 * counted on the body too, and BodyBhr::S points at the body created last. ArmCtr follows in the
 * late update and lays the arm between shoulder and hand.
 */
#include "game/play/body.h"

#include <algorithm>
#include <cmath>

#include "game/audio/audio_manager.h"

namespace clamber {

Ref<BodyBhr> BodyBhr::S;

// set is tried first and add is the fallback when it reports false, so a variable the board lacks
// is created by its first write.
static void writeVariable(Blackboard* bb, const char* name, const Value& v) {
    if (!bb) return;
    if (!bb->set(name, v)) bb->add(name, v);
}

// --- hand ---

bool HandBhr::IsHolding() const { return j && j->enabled(); }

void HandBhr::HandRelease() {
    if (j && j->enabled()) {
        j->setEnabled(false);
        activeD = 0;
    }
}

void HandBhr::onCreate() {
    if (auto* bb = object().getComponent<Blackboard>()) blackboard_ = bb->ref<Blackboard>();
    if (handEffect) {
        Object* fx = world().instantiate(*handEffect, &transform(), false);
        fx->setActive(false);
        handEffectGO_ = fx->ref();
    }
}

// So far away that the first measured step is about 141421 long, beyond the default activeDistance
// of 0.5: it arms a free hand at once.
void HandBhr::onStart() { lastHoldingPos = {-100000, -100000}; }

void HandBhr::onUpdate() {
    const bool otherHolds = otherHand && otherHand->IsHolding();
    // The other hand's hold decides, not this one's: with the defaults a hand is pushed with 20
    // while its partner holds on, otherwise with 10.
    const float f = otherHolds ? holdingForce : noHoldingForce;
    if (IsHolding()) {
        if (sr) sr->sprite = hand1;
        if (Object* fx = handEffectGO_.get()) {
            Quat q = transform().rotation();
            fx->transform().setRotation(Quat{0, 0, -q.z, 0});
            fx->setActive(true);
        }
    } else {
        grabInAir = false;
        if (sr) sr->sprite = hand2;
        if (Object* fx = handEffectGO_.get()) fx->setActive(false);
    }
    if (force) force->force = moveDir * f;
    writeVariable(blackboard_.get(), "MoveDir", moveDir);
    writeVariable(blackboard_.get(), "IsGrab", IsHolding());
}

void HandBhr::setHeadMass(float kg) {
    if (Object* head = Head.get())
        if (auto* rb = head->getComponent<Rigidbody2D>()) rb->setMass(kg);
}

void HandBhr::onFixedUpdate() {
    BodyBhr* body = bodyBhr.get();
    if (!body) return;
    // Measured in the body's space, so a body that carries its hand along adds no travel. With the
    // defaults, three steps of 0.2 sum to 0.6, pass 0.5 and arm the hand, while steps of 0.04 add
    // nothing.
    Vec2 p = body->transform().inverseTransformPoint(transform().position()).xy();
    Vec2 d = p - lastHoldingPos;
    // Small moves do not count, so slow drifting never re-arms a hand.
    if (d.length() > 0.05f && !IsHolding()) activeD += d.length();
    // Kept up to date while holding too, or the first step after a release would count the whole
    // distance since the grab.
    lastHoldingPos = p;
    if (!actived && activeD > activeDistance) actived = true;
    if (!IsHolding() && !(otherHand && otherHand->IsHolding())) setHeadMass(10);
}

void HandBhr::onContactBegin(const Collision&) {
    if (BodyBhr* body = bodyBhr.get()) ++body->contactCount;
    ++contactCount;
}

void HandBhr::onContactEnd(const Collision&) {
    if (BodyBhr* body = bodyBhr.get()) --body->contactCount;
    --contactCount;
}

void HandBhr::onContactStay(const Collision& c) {
    if (c.compareTag("AirObject")) grabInAir = true;
    if (c.compareTag("RollGround")) setHeadMass(1);
    const bool wasArmed = actived;
    activeD = 0;  // every touching step clears the travel, grab or not
    BodyBhr* body = bodyBhr.get();
    if (!wasArmed || !body || !body->canHoldingFlag || !selfHoldingFlag) return;
    if (!j) return;
    j->setEnabled(true);
    j->setConnectedBody(c.rigidbody);  // none: held to a point of the world
    if (otherHand && otherHand->j) otherHand->j->setEnabled(false);
    // Disarming keeps the next contact steps of this hold from grabbing and playing the sound
    // again.
    actived = false;
    if (AudioManager* audio = AudioManager::Instance())
        if (!audio->grabSFXs.empty()) audio->PlaySound(audio->grabSFXs.front());
}

CLAMBER_COMPONENT(HandBhr, "HandBhr") {
    type.field("activeDistance", &HandBhr::activeDistance)
        .field("actived", &HandBhr::actived)
        .field("noHoldingForce", &HandBhr::noHoldingForce)
        .field("holdingForce", &HandBhr::holdingForce)
        .field("force", &HandBhr::force)
        .field("j", &HandBhr::j)
        .field("otherHand", &HandBhr::otherHand)
        .field("bodyBhr", &HandBhr::bodyBhr)
        .field("sr", &HandBhr::sr)
        .field("selfHoldingFlag", &HandBhr::selfHoldingFlag)
        .field("hand1", &HandBhr::hand1)
        .field("hand2", &HandBhr::hand2)
        .field("Head", &HandBhr::Head)
        .field("handEffect", &HandBhr::handEffect)
        .property("IsHolding", &HandBhr::IsHolding)
        .property("lastHoldingPos", &HandBhr::lastHoldingPos)
        .property("activeD", &HandBhr::activeD)
        .property("contactCount", &HandBhr::contactCount)
        .property("moveDir", &HandBhr::moveDir)
        .property("grabInAir", &HandBhr::grabInAir)
        .op("HandRelease", &HandBhr::HandRelease);
}

// --- body ---

int BodyBhr::HoldingHandCount() const {
    return (rightHandBhr && rightHandBhr->IsHolding() ? 1 : 0) + (leftHandBhr && leftHandBhr->IsHolding() ? 1 : 0);
}

void BodyBhr::onCreate() {
    S = ref<BodyBhr>();
    if (auto* bb = object().getComponent<Blackboard>()) blackboard_ = bb->ref<Blackboard>();
}

void BodyBhr::onDestroy() {
    // A newer body may have taken S over in its onCreate; the older one must not clear it then.
    if (S.get() == this) S.reset();
}

void BodyBhr::onFixedUpdate() {
    if (HoldingHandCount() != 0) return;
    if (HandBhr* r = rightHandBhr.get(); r && !r->actived) r->actived = true;
    if (HandBhr* l = leftHandBhr.get(); l && !l->actived) l->actived = true;
}

void BodyBhr::onBecameInvisible() { writeVariable(blackboard_.get(), "IsDead", true); }

CLAMBER_COMPONENT(BodyBhr, "BodyBhr") {
    type.field("rightHandBhr", &BodyBhr::rightHandBhr)
        .field("leftHandBhr", &BodyBhr::leftHandBhr)
        .field("canHoldingFlag", &BodyBhr::canHoldingFlag)
        .property("contactCount", &BodyBhr::contactCount)
        .property("HoldingHandCount", &BodyBhr::HoldingHandCount);
}

// --- arm ---

void ArmCtr::onLateUpdate() {
    Object* h = hand.get();
    Transform* body = transform().parent();
    if (!h || !body) return;
    const Vec2 from = body->transformPoint({shoulder.x, shoulder.y, 0}).xy();
    const Vec2 to = h->transform().position().xy();
    const Vec2 d = to - from;
    const Vec3 at = transform().position();
    const Vec2 mid = (from + to) * 0.5f;
    transform().setPosition({mid.x, mid.y, at.z});
    // The angle is counted from straight up, where the sprite points: a hand due right gives d =
    // (1, 0), atan2(-1, 0) and so -90 degrees.
    transform().setRotation(Quat::euler(0, 0, std::atan2(-d.x, d.y) * 57.2957795f));
    const Vec3 scale = transform().localScale();
    // The minimum of 0.01 keeps the scale above zero when hand and shoulder coincide.
    transform().setLocalScale({scale.x, std::max(d.length(), 0.01f), scale.z});
}

CLAMBER_COMPONENT(ArmCtr, "ArmCtr") { type.field("hand", &ArmCtr::hand).field("shoulder", &ArmCtr::shoulder); }

}  // namespace clamber
