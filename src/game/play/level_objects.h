// The props of a level: the collectible, the goal flag, balloons and rolling
// props that return to their start, and animation-event switches.
#pragma once

#include <memory>

#include "engine/graph/signal.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/tween/tween_animation.h"
#include "engine/ui/particles.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace clamber {

// Shows up after `time` seconds; the body touching it shows a rising "+1".
// In the guide level touching it wins the level a second later.
class CollectCtr : public Component {
public:
    float time = 0;
    std::shared_ptr<SignalChannel> gameSignal;
    Ref<CircleCollider2D> collider;  // null: the one on this object
    Ref<Object> sp;
    Ref<Object> numImg;
    Ref<Text> label;                 // null: the Text under numImg
    Ref<TweenAnimation> tweenAnimation;

    void InvokeGameSignal();

    void onCreate() override;
    void onTriggerEnter(Collider& other) override;

private:
    Routine showUp();
    Routine pickupEffect();
    Routine invokeLater();
};

// The goal: an unbroken stay of `stayTime` seconds of the body wins.
class FinalFlagCtr : public Component {
public:
    std::shared_ptr<SignalChannel> passSignal;
    std::shared_ptr<SignalChannel> gameSignal;
    Ref<ParticleSystem> particle;
    Ref<Slider> flagSlider;
    bool isComplete = false;
    float stayTime = 2;

    float timer() const { return timer_; }

    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;

private:
    Routine report();
    float timer_ = 0;
};

// A balloon that returns to its start when it leaves the view.
class Ballon : public Component {
public:
    Ref<ParticleSystem> particle;

    void onStart() override;
    void onBecameInvisible() override;

private:
    Routine reshow();
    Ref<SpriteRenderer> sr_;
    Ref<Rigidbody2D> rb_;
    Vec3 startPos_;
};

// Puts its parent, a rolling prop, back at its start when it leaves the
// view and for as long as no character exists.
class GroundRoll : public Component {
public:
    Ref<ParticleSystem> particle;

    void onStart() override;
    void onUpdate() override;
    void onBecameInvisible() override;

private:
    void reset();
    Ref<Rigidbody2D> rb_;
    Ref<Object> parent_;
    Vec3 startPos_;
    bool started_ = false;
};

// Handlers that animation clips call to switch an object on or off.
class AnimationEventsCtr : public Component {
public:
    Ref<Object> ControlObject;

    void PlayEggEffect(int index);
    void PlayStarBreakEffect();
};

}  // namespace clamber
