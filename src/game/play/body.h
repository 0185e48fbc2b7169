// The character's grabbing hands and its body.
//
// Each hand is pushed by a constant force in the steering direction and,
// when it touches something while grabbing is allowed, holds on through its
// hinge joint `j` (enabled means holding). Only one hand holds at a time:
// a grab lets the other hand go. A hand that grabbed must travel through the
// air (`activeDistance`, counted in steps of more than 0.05 relative to the
// body) before it may grab again, or both hands must be free for a step.
#pragma once

#include <memory>

#include "engine/graph/blackboard.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"

namespace clamber {

class BodyBhr;

class HandBhr : public Component {
public:
    float activeDistance = 0.5f;
    bool actived = false;
    float noHoldingForce = 10;
    float holdingForce = 20;
    Ref<ConstantForce2D> force;
    Ref<HingeJoint2D> j;
    Ref<HandBhr> otherHand;
    Vec2 lastHoldingPos{-100000, -100000};
    float activeD = 0;
    int contactCount = 0;
    Vec2 moveDir;
    Ref<BodyBhr> bodyBhr;
    Ref<SpriteRenderer> sr;
    bool selfHoldingFlag = true;
    bool grabInAir = false;
    std::shared_ptr<Sprite> hand1;  // holding
    std::shared_ptr<Sprite> hand2;  // open
    Ref<Object> Head;
    std::shared_ptr<Template> handEffect;

    bool IsHolding() const;
    void HandRelease();

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onFixedUpdate() override;
    void onContactBegin(const Collision& c) override;
    void onContactStay(const Collision& c) override;
    void onContactEnd(const Collision& c) override;

private:
    void setHeadMass(float kg);
    Ref<Blackboard> blackboard_;
    Ref<Object> handEffectGO_;
};

class BodyBhr : public Component {
public:
    static Ref<BodyBhr> S;  // the living character

    Ref<HandBhr> rightHandBhr;
    Ref<HandBhr> leftHandBhr;
    int contactCount = 0;
    bool canHoldingFlag = false;

    int HoldingHandCount() const;

    void onCreate() override;
    void onDestroy() override;
    void onFixedUpdate() override;
    void onContactBegin(const Collision&) override { ++contactCount; }
    void onContactEnd(const Collision&) override { --contactCount; }
    void onBecameInvisible() override;

private:
    Ref<Blackboard> blackboard_;
};

// The drawn arm from a shoulder of the body to a hand: its sprite (one
// world unit long, pointing up) is stretched and turned between the two
// after the physics has moved them.
class ArmCtr : public Component {
public:
    Ref<Object> hand;
    Vec2 shoulder;  // in the body's space: where the arm's rope starts

    void onLateUpdate() override;
};

}  // namespace clamber
