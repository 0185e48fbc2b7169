/*
 * Plays coin bursts: coins scatter from a point, fly one by one to a counter and vanish.
 * BeanEffectCtr holds a screen's burst setup, shows the "+n" label and calls
 * UIEffectCtr::CreateEffect, which makes a short-lived object per burst. That object creates its
 * coins at once, scatters them on its first update, sends them off from a routine and removes
 * itself when no child is left. Crediting coins is separate from the animation: it happens in
 * waitThenShow, before the burst is played.
 */
#include "game/menu/coin_effects.h"

#include <algorithm>
#include <string>

#include "engine/services/random.h"
#include "game/core/game_data_manager.h"

namespace clamber {

// --- UIEffectCtr ---

UIEffectCtr* UIEffectCtr::CreateEffect(Transform* parent, Vec3 vec3, Ref<RectTransform> target,
                                       std::shared_ptr<Template> templ, int count, float time1, float time2,
                                       float waitTime1, float waitTime2, const EaseCurve& curve1,
                                       const EaseCurve& curve2, float explosionRadius,
                                       std::function<void()> onFinish, std::function<void()> onAllFinish) {
    World* world = World::current();
    if (!templ || !world) return nullptr;
    std::string name = templ->root.is_object() ? templ->root.value("name", std::string("Object")) : "Object";
    Object* o = world->createObject(name);
    o->transform().setParent(parent, false);
    rectOf(*o);
    // Set after parenting, so vec3 counts in the parent's space.
    o->transform().setLocalPosition(vec3);
    UIEffectCtr* e = o->addComponent<UIEffectCtr>();
    e->target = std::move(target);
    e->count = count;
    e->time1 = time1;
    e->time2 = time2;
    e->waitTime1 = waitTime1;
    e->waitTime2 = waitTime2;
    e->template_ = std::move(templ);
    e->curve1 = curve1;
    e->curve2 = curve2;
    e->explosionRadius = explosionRadius;
    e->onFinish = std::move(onFinish);
    e->onAllFinish = std::move(onAllFinish);
    // Must come after the fields above, since it reads the template, count and radius. It also has
    // to run before the first update, which would take an object without children for a finished
    // burst.
    e->PlayEffect();
    return e;
}

void UIEffectCtr::PlayEffect() {
    // A count of 0 or less still makes one coin.
    for (int i = 0; i < std::max(1, count); ++i) {
        if (!template_) continue;
        Object* coin = world().instantiate(*template_, &transform(), false);
        coin->transform().setLocalPosition({});
        coin->transform().setLocalRotation({});
        particles.push_back(coin->ref());
        // Pushed together with the coin, so ctrlPoints[i] is the scatter point of particles[i]: a
        // random local position at most explosionRadius from the origin.
        ctrlPoints.push_back(random().insideUnitSphere() * explosionRadius);
    }
}

void UIEffectCtr::EffectExplose() {
    // Cleared first, so onUpdate starts the scatter once.
    notExplose = false;
    Tweens& tw = Tweens::of(world());
    // One copy of the curve is shared by the tweens of this burst.
    auto curve = std::make_shared<const EaseCurve>(curve1);
    for (size_t i = 0; i < particles.size(); ++i)
        if (Object* coin = particles[i].get())
            tw.localMove(coin->transform(), ctrlPoints[i], time1).setUpdate(true).setEase(curve);
    if (!particles.empty()) startRoutine(OneByOneToTarget());
}

Routine UIEffectCtr::OneByOneToTarget() {
    // Where the counter stands now; a counter that moves later is not followed.
    // Without a counter the coins come back to the burst's origin.
    const Vec3 to = target ? target->transform().position() : transform().position();
    auto curve = std::make_shared<const EaseCurve>(curve2);
    for (size_t i = 0; i < particles.size(); ++i) {
        // The waits add up: with both limits at 0.1, the third coin leaves 0.3 s after the routine
        // starts, give or take a frame.
        co_await wait::seconds(random().range(waitTime1, waitTime2));
        Object* coin = particles[i].get();
        if (!coin) continue;
        // The last coin calls onAllFinish instead of onFinish: three coins give two onFinish calls
        // and one onAllFinish, a single coin only onAllFinish.
        const bool last = i + 1 == particles.size();
        // The callback holds a Ref, not this, because the burst may be destroyed while the tween
        // still runs.
        Ref<UIEffectCtr> self = ref<UIEffectCtr>();
        Tweens& tw = Tweens::of(world());
        tw.move(coin->transform(), to, time2).setUpdate(true).setEase(curve).onComplete([self, last] {
            UIEffectCtr* e = self.get();
            if (!e) return;
            const std::function<void()>& done = last ? e->onAllFinish : e->onFinish;
            if (done) done();
        });
        // Starts as the flight ends and lasts 0.2 s, which is why the coin is destroyed at time2 +
        // 0.2: with time2 = 1 it grows from 1.0 to 1.2 s and then goes.
        tw.scale(coin->transform(), 1.2f, 0.2f).setDelay(time2);
        destroyAt(*coin, time2 + 0.2);
    }
}

void UIEffectCtr::destroyAt(Object& o, double seconds) {
    // Stores a due time on the world clock; onUpdate does the destroying, so this works only while
    // the component is updated.
    doomed_.push_back({o.ref(), world().time().time + seconds});
}

void UIEffectCtr::onUpdate() {
    const double now = world().time().time;
    std::erase_if(doomed_, [&](const Doomed& d) {
        // The small margin absorbs rounding in the time sum, so an object due now does not wait
        // another frame.
        if (now + 1e-9 < d.at) return false;
        if (Object* o = d.object.get()) world().destroy(o);
        return true;
    });
    // Coins are children of this object, so no children means that they are all gone. The flag
    // keeps the object from being queued again in the 0.2 s before it is destroyed.
    if (!emptied_ && transform().childCount() == 0) {
        emptied_ = true;
        destroyAt(object(), 0.2);
    }
    if (notExplose) EffectExplose();
}

std::vector<Object*> UIEffectCtr::coins() const {
    std::vector<Object*> out;
    // Destroyed coins keep their slot in particles, so that indexes still match, and are left out
    // here.
    for (auto& p : particles)
        if (Object* o = p.get()) out.push_back(o);
    return out;
}

CLAMBER_COMPONENT(UIEffectCtr, "UIEffectCtr") {
    type.field("target", &UIEffectCtr::target)
        .field("time1", &UIEffectCtr::time1)
        .field("time2", &UIEffectCtr::time2)
        .field("waitTime1", &UIEffectCtr::waitTime1)
        .field("waitTime2", &UIEffectCtr::waitTime2)
        .field("count", &UIEffectCtr::count)
        .field("template", &UIEffectCtr::template_)
        .field("curve1", &UIEffectCtr::curve1)
        .field("curve2", &UIEffectCtr::curve2)
        .field("explosionRadius", &UIEffectCtr::explosionRadius)
        .op("PlayEffect", &UIEffectCtr::PlayEffect);
}

// --- BeanEffectCtr ---

namespace {

Ref<BeanEffectCtr>& liveBurst() {
    static Ref<BeanEffectCtr> s;
    return s;
}

}  // namespace

BeanEffectCtr* BeanEffectCtr::S() { return liveBurst().get(); }

void BeanEffectCtr::onCreate() {
    // The first live component holds the slot; one created while it is taken works by itself but
    // is not returned by S().
    if (!S()) liveBurst() = ref<BeanEffectCtr>();
}

void BeanEffectCtr::onDestroy() {
    // Only the holder empties the slot, so another component's end does not cut off the live one.
    if (S() == this) liveBurst().reset();
}

// Coin shows the label and plays the burst, Sup plays the burst alone, and other types do nothing.
void BeanEffectCtr::PlayPowerEffect() {
    if (beanType == BeanType::Coin) {
        if (Text* label = coinPlusText.get()) {
            label->object().setActive(true);
            label->setText("+" + std::to_string(num));
            // A second burst before the first label is gone starts the rise
            // again: otherwise the first rise's end would hide the new amount.
            labelRise_.kill();
            Vec3 p = label->transform().localPosition();
            // Each rise starts from height 0 and climbs to 50 in 1.5 s; x and z keep their place.
            // ChangeCoinText then hides the label.
            label->transform().setLocalPosition({p.x, 0, p.z});
            Ref<BeanEffectCtr> self = ref<BeanEffectCtr>();
            labelRise_ = Tweens::of(world()).localMoveY(label->transform(), 50, 1.5f).onComplete([self] {
                if (BeanEffectCtr* b = self.get()) b->ChangeCoinText();
            });
        }
    } else if (beanType != BeanType::Sup) {
        return;
    }
    Ref<BeanEffectCtr> self = ref<BeanEffectCtr>();
    // Wraps a method as a callback that does nothing once this component is gone, since the burst
    // object can outlive it.
    auto call = [self](void (BeanEffectCtr::*f)()) {
        return [self, f] {
            if (BeanEffectCtr* b = self.get()) (b->*f)();
        };
    };
    UIEffectCtr::CreateEffect(parents ? &parents->transform() : nullptr, vec3, target, template1, count, time1, time2,
                              waitTime1, waitTime2, curve1, curve2, radius, call(&BeanEffectCtr::OnFinish),
                              call(&BeanEffectCtr::OnAllFinish));
}

void BeanEffectCtr::ChangeCoinText() {
    Text* label = coinPlusText.get();
    if (!label) return;
    label->object().setActive(false);
    // Back to the origin, so the next rise does not start from the raised position.
    label->transform().setLocalPosition({});
}

// Passes a Ref by value into the routine, which can then notice after the wait that the component
// has been destroyed.
Routine BeanEffectCtr::WaitCoinShow(int c) { return waitThenShow(ref<BeanEffectCtr>(), c); }

Routine BeanEffectCtr::waitThenShow(Ref<BeanEffectCtr> self, int c) {
    // The coins are owed from the moment the routine starts: if it is ended
    // early (its owner destroyed with the scene), they are credited as it goes.
    struct Owed {
        int coins;
        bool paid = false;
        void pay() {
            if (paid) return;
            // Set before crediting, so the explicit call and the destructor together pay once.
            paid = true;
            if (GameDataManager* gd = GameDataManager::S()) gd->ChangeCoinCount(coins);
        }
        ~Owed() { pay(); }
    } owed{c};
    // From 20 coins up the wait is 2.5 s, below that 0.1 s. The burst has one coin per full 20: 45
    // gives 2 coins under a "+45" label, and 10 gives a count of 0, which PlayEffect raises to 1.
    co_await wait::seconds(c >= 20 ? 2.5 : 0.1);
    BeanEffectCtr* b = self.get();
    if (b) {
        b->vec3 = {};
        b->num = c;
        b->count = c / 20;
    }
    // Outside the check for b, so the coins are credited even when there is no component left to
    // show them.
    owed.pay();
    if (b) b->PlayPowerEffect();
}

CLAMBER_COMPONENT(BeanEffectCtr, "BeanEffectCtr") {
    type.field("target", &BeanEffectCtr::target)
        .field("parents", &BeanEffectCtr::parents)
        .field("template1", &BeanEffectCtr::template1)
        .field("beanType", &BeanEffectCtr::beanType)
        .field("num", &BeanEffectCtr::num)
        .field("count", &BeanEffectCtr::count)
        .field("time1", &BeanEffectCtr::time1)
        .field("time2", &BeanEffectCtr::time2)
        .field("waitTime1", &BeanEffectCtr::waitTime1)
        .field("waitTime2", &BeanEffectCtr::waitTime2)
        .field("radius", &BeanEffectCtr::radius)
        .field("curve1", &BeanEffectCtr::curve1)
        .field("curve2", &BeanEffectCtr::curve2)
        .field("vec3", &BeanEffectCtr::vec3)
        .field("coinPlusText", &BeanEffectCtr::coinPlusText)
        .op("PlayPowerEffect", &BeanEffectCtr::PlayPowerEffect)
        .op("ChangeCoinText", &BeanEffectCtr::ChangeCoinText)
        .op("OnFinish", &BeanEffectCtr::OnFinish)
        .op("OnAllFinish", &BeanEffectCtr::OnAllFinish)
        .op("ChangeRestartOrContinue", &BeanEffectCtr::ChangeRestartOrContinue);
}

}  // namespace clamber
