/*
 * Holds the small scripted objects of a level, each independent of the others. The pickup and the
 * goal flag react to the object tagged Player and can report a win through gameSignal, which
 * GameManagerCtr turns into the result. The balloon and the rolling prop remember where they
 * started and return there when they leave the view. The last component offers calls that show or
 * hide an object.
 */
#include "game/play/level_objects.h"

#include "engine/tween/tween.h"

namespace clamber {

// --- collectible ---

void CollectCtr::onCreate() {
    if (!collider)
        if (auto* c = object().getComponent<CircleCollider2D>()) collider = c->ref<CircleCollider2D>();
    if (!label && numImg)
        if (auto* t = numImg->getComponentInChildren<Text>(true)) label = t->ref<Text>();
    // Runs after the lookup above, so a collider found there is switched off too. Until showUp()
    // ends its wait the pickup can be neither seen nor taken.
    if (collider) collider->setEnabled(false);
    if (Object* s = sp.get()) s->setActive(false);
    startRoutine(showUp());
}

Routine CollectCtr::showUp() {
    if (time > 0) co_await wait::seconds(time);
    else co_await wait::nextFrame();  // a time of 0 still waits for the next frame
    // The entrance animation belongs to delayed pickups; one with a time of 0 simply appears on
    // the next frame.
    if (time > 0 && tweenAnimation) tweenAnimation->play();
    if (collider) collider->setEnabled(true);
    if (Object* s = sp.get()) s->setActive(true);
}

void CollectCtr::onTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    startRoutine(pickupEffect());
    // In scene 1 taking the pickup is itself the goal: the win is reported a second later, which
    // leaves the "+1" time to rise.
    if (world().activeSceneIndex() == 1) startRoutine(invokeLater());
}

Routine CollectCtr::invokeLater() {
    co_await wait::seconds(1.0);
    InvokeGameSignal();
}

Routine CollectCtr::pickupEffect() {
    co_await wait::nextFrame();
    Object* holder = numImg.get();
    if (!holder) co_return;
    holder->setActive(true);
    if (label) label->setText("+1");
    // The callback keeps a Ref and tests it, because the holder may be destroyed before the tween
    // completes.
    Ref<Object> keep = holder->ref();
    Tweens::of(world()).localMoveY(holder->transform(), 3, 1.5f).setLink(*holder).onComplete([keep] {
        if (Object* o = keep.get()) o->setActive(false);
    });
}

void CollectCtr::InvokeGameSignal() {
    // GameManagerCtr reads the pair as level won, no life lost.
    if (gameSignal) gameSignal->invoke(&transform(), nullptr, true, {true, false});
}

CLAMBER_COMPONENT(CollectCtr, "CollectCtr") {
    type.field("time", &CollectCtr::time)
        .field("gameSignal", &CollectCtr::gameSignal)
        .field("collider", &CollectCtr::collider)
        .field("sp", &CollectCtr::sp)
        .field("numImg", &CollectCtr::numImg)
        .field("label", &CollectCtr::label)
        .field("tweenAnimation", &CollectCtr::tweenAnimation)
        .op("InvokeGameSignal", &CollectCtr::InvokeGameSignal);
}

// --- goal flag ---

void FinalFlagCtr::onTriggerStay(Collider& other) {
    if (isComplete || !other.object().compareTag("Player")) return;
    // Adds one physics step per call: with stayTime 2 and steps of 0.02 the flag completes after
    // about 100 calls, and the slider is half full at 1 second. A stayTime of 0 completes on the
    // first contact.
    timer_ += world().time().fixedDeltaTime;
    if (flagSlider) flagSlider->setValue(stayTime > 0 ? timer_ / stayTime : 1.0f);
    if (timer_ >= stayTime) {
        isComplete = true;
        if (particle) particle->play();
        startRoutine(report());
    }
}

void FinalFlagCtr::onTriggerExit(Collider& other) {
    if (!other.object().compareTag("Player")) return;
    // Leaving early loses all progress, as the stay must be unbroken. After completion the slider
    // keeps its full value.
    timer_ = 0;
    if (!isComplete && flagSlider) flagSlider->setValue(0);
}

Routine FinalFlagCtr::report() {
    co_await wait::nextFrame();
    // Scene 64 reports on passSignal alone, with a single argument, in place of the usual win
    // report.
    if (world().activeSceneIndex() == 64) {
        if (passSignal) passSignal->invoke(&transform(), nullptr, true, {true});
    } else if (gameSignal) {
        gameSignal->invoke(&transform(), nullptr, true, {true, false});
    }
}

CLAMBER_COMPONENT(FinalFlagCtr, "FinalFlagCtr") {
    type.field("passSignal", &FinalFlagCtr::passSignal)
        .field("gameSignal", &FinalFlagCtr::gameSignal)
        .field("particle", &FinalFlagCtr::particle)
        .field("flagSlider", &FinalFlagCtr::flagSlider)
        .field("isComplete", &FinalFlagCtr::isComplete)
        .field("stayTime", &FinalFlagCtr::stayTime)
        .property("timer", &FinalFlagCtr::timer);
}

// --- balloon ---

void Ballon::onStart() {
    if (auto* s = object().getComponent<SpriteRenderer>()) sr_ = s->ref<SpriteRenderer>();
    if (auto* r = object().getComponent<Rigidbody2D>()) rb_ = r->ref<Rigidbody2D>();
    startPos_ = transform().position();
}

void Ballon::onBecameInvisible() {
    transform().setPosition(startPos_);
    // Without this the balloon would leave its start with the speed it had on the way out.
    if (rb_) rb_->setVelocity({0, 0});
    if (particle) particle->play();
    startRoutine(reshow());
}

Routine Ballon::reshow() {
    co_await wait::seconds(0.1);
    if (sr_) sr_->setEnabled(true);
}

CLAMBER_COMPONENT(Ballon, "Ballon") { type.field("particle", &Ballon::particle); }

// --- rolling prop ---

void GroundRoll::onStart() {
    // The script sits on a child, while the body that rolls and the position to restore are the
    // parent's.
    if (Object* p = object().parentObject()) {
        parent_ = p->ref();
        if (auto* r = p->getComponent<Rigidbody2D>()) rb_ = r->ref<Rigidbody2D>();
        startPos_ = p->transform().position();
    }
    started_ = true;
}

void GroundRoll::reset() {
    Object* p = parent_.get();
    if (!p) return;
    p->transform().setPosition(startPos_);
    if (rb_) rb_->setVelocity({0, 0});
    if (particle) particle->play();
}

void GroundRoll::onUpdate() {
    // With no Player in the scene this repeats every frame, holding the prop at its start until
    // one is back.
    if (!world().findWithTag("Player")) reset();
}

void GroundRoll::onBecameInvisible() {
    if (started_) reset();
}

CLAMBER_COMPONENT(GroundRoll, "GroundRoll") { type.field("particle", &GroundRoll::particle); }

// --- animation events ---

void AnimationEventsCtr::PlayEggEffect(int index) {
    // Index 0 shows the object and any other value hides it; either way the parent's button can be
    // pressed again.
    if (Object* o = ControlObject.get()) o->setActive(index == 0);
    if (Object* p = object().parentObject())
        if (auto* b = p->getComponent<Button>()) b->setInteractable(true);
}

// Unlike PlayEggEffect, this leaves the parent's button alone.
void AnimationEventsCtr::PlayStarBreakEffect() {
    if (Object* o = ControlObject.get()) o->setActive(false);
}

CLAMBER_COMPONENT(AnimationEventsCtr, "AnimationEventsCtr") {
    type.field("ControlObject", &AnimationEventsCtr::ControlObject)
        .op("PlayEggEffect", &AnimationEventsCtr::PlayEggEffect)
        .op("PlayStarBreakEffect", &AnimationEventsCtr::PlayStarBreakEffect);
}

}  // namespace clamber
