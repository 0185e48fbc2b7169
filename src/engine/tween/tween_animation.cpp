/*
 * Turns the settings of a content component into one configured tween and steers it through play,
 * restart, pause and kill. The first play or restart calls make(), which picks the tween kind,
 * applies the easing and options, and leaves the handle in tween_ for later calls to reuse. Colour
 * kinds go through a registry that maps component type names to get and set functions. The
 * registration at the end binds the fields, with range checks on some of them, and the operations.
 */
#include "engine/tween/tween_animation.h"

#include <map>

#include "engine/services/log.h"

namespace clamber {

namespace {
// The map is built on the first call, so a registration made during static initialisation finds it
// ready. std::less<> lets a string_view be looked up without building a string.
std::map<std::string, ColorAccess, std::less<>>& colorAccesses() {
    static std::map<std::string, ColorAccess, std::less<>> m;
    return m;
}
}  // namespace

void registerColorAccess(std::string typeName, ColorAccess access) {
    colorAccesses()[std::move(typeName)] = std::move(access);
}

const ColorAccess* findColorAccess(std::string_view typeName) {
    // The pointer stays valid as other types are added, since map nodes do not move, and a
    // replacement is assigned into the same node.
    auto& m = colorAccesses();
    auto it = m.find(typeName);
    return it == m.end() ? nullptr : &it->second;
}

Tween TweenAnimation::make() {
    // A target that was set but is gone animates nothing.
    if (target.raw() && !target) return {};
    Object* obj = target ? target.get() : &object();
    Transform& tr = obj->transform();
    Tweens& tw = Tweens::of(world());
    Tween t;
    switch (animationType) {
    case TweenAnimationType::Move: t = tw.move(tr, endValue, duration, snapping); break;
    case TweenAnimationType::LocalMove: t = tw.localMove(tr, endValue, duration, snapping); break;
    case TweenAnimationType::Rotate: t = tw.rotate(tr, endValue, duration); break;
    case TweenAnimationType::LocalRotate: t = tw.localRotate(tr, endValue, duration); break;
    case TweenAnimationType::Scale: t = tw.scale(tr, endValue, duration); break;
    case TweenAnimationType::PunchPosition:
        t = tw.punchPosition(tr, endValue, duration, vibrato, elasticity, snapping);
        break;
    case TweenAnimationType::PunchScale: t = tw.punchScale(tr, endValue, duration, vibrato, elasticity); break;
    case TweenAnimationType::ShakePosition:
        t = tw.shakePosition(tr, duration, endValue, vibrato, randomness, snapping, fadeOut);
        break;
    case TweenAnimationType::ShakeRotation:
        t = tw.shakeRotation(tr, duration, endValue, vibrato, randomness, fadeOut);
        break;
    case TweenAnimationType::Color:
    case TweenAnimationType::Fade: {
        Component* owner = nullptr;
        const ColorAccess* access = nullptr;
        // Component order decides when several have a colour. `owner` is set only on a match, so
        // null means that none was found.
        for (auto& c : obj->components())
            if ((access = findColorAccess(c->typeName()))) { owner = c.get(); break; }
        if (!owner) {
            logError("TweenAnimation on '" + object().path() + "': object '" + obj->path() +
                     "' has no component with a colour to tween");
            return {};
        }
        Ref<Component> ref = owner->ref();
        auto get = [ref, access] { return access->get(*ref); };
        auto set = [ref, access](Color c) { access->set(*ref, c); };
        t = animationType == TweenAnimationType::Color ? tw.color(*owner, get, set, endColor, duration)
                                                       : tw.fade(*owner, get, set, endAlpha, duration);
        break;
    }
    }
    t.setEase(ease);
    // The curve must follow the plain ease, because setEase(Ease) drops any curve the tween has.
    if (!curve.empty()) {
        if (!sharedCurve_) sharedCurve_ = std::make_shared<const EaseCurve>(curve);
        t.setEase(sharedCurve_);
    }
    Ref<TweenAnimation> self = ref<TweenAnimation>();
    // With auto-kill off, a finished tween rests as Complete instead of dying, which is what lets
    // play() find it and restart it.
    t.setLoops(loops, loopType)
        .setDelay(delay)
        .setRelative(relative)
        .setSpeedBased(speedBased)
        .setFrom(from)
        .setSnapping(snapping)
        .setUpdate(ignoreTimeScale)
        .setLink(object())
        .setAutoKill(false)
        .onComplete([self] {
            if (auto* a = self.get()) a->onComplete.invoke();
        });
    return t;
}

void TweenAnimation::play() {
    if (!tween_) { tween_ = make(); return; }
    // Tween::play() only sets the playing flag, and the pool does not advance a Complete tween, so
    // a finished one has to be restarted.
    if (tween_.isComplete()) tween_.restart();
    else tween_.play();
}

void TweenAnimation::restart() {
    // A new tween already stands at its start, so making it is enough.
    if (!tween_) tween_ = make();
    else tween_.restart();
}

void TweenAnimation::pause() { tween_.pause(); }

void TweenAnimation::kill() {
    tween_.kill();
    tween_ = {};
}

void TweenAnimation::onStart() {
    if (autoPlay) play();
}

// The link is to the object, so a component removed on its own has to end the tween here.
void TweenAnimation::onDestroy() { kill(); }

namespace {
template <class V>
std::function<void(TweenAnimation&, V)> atLeast(V TweenAnimation::*m, V min, const char* what) {
    // The negated test also refuses NaN, for which every comparison is false. A duration of -0.5
    // throws before the assignment, so the field keeps its old value. `what` is held as a pointer
    // and must outlive the setter, as a string literal does.
    return [m, min, what](TweenAnimation& a, V v) {
        if (!(v >= min)) throw FieldError(std::string(what));
        a.*m = v;
    };
}
template <class V>
std::function<void(TweenAnimation&, V)> within(V TweenAnimation::*m, V min, V max, const char* what) {
    // Both ends are allowed: a randomness of 180 passes and 180.5 throws.
    return [m, min, max, what](TweenAnimation& a, V v) {
        if (!(v >= min && v <= max)) throw FieldError(std::string(what));
        a.*m = v;
    };
}
}  // namespace

// `loops` needs no range check, as setLoops() turns 0 into 1 and any negative count into -1. A
// duration of 0 is allowed and gives an instant tween.
CLAMBER_COMPONENT(TweenAnimation, "TweenAnimation") {
    type.field("animationType", &TweenAnimation::animationType)
        .field("target", &TweenAnimation::target)
        .field("endValue", &TweenAnimation::endValue)
        .field("endColor", &TweenAnimation::endColor)
        .setter<float>("endAlpha", within(&TweenAnimation::endAlpha, 0.0f, 1.0f, "must be from 0 to 1"))
        .setter<float>("duration", atLeast(&TweenAnimation::duration, 0.0f, "must be 0 or more"))
        .setter<float>("delay", atLeast(&TweenAnimation::delay, 0.0f, "must be 0 or more"))
        .field("ease", &TweenAnimation::ease)
        .field("curve", &TweenAnimation::curve)
        .field("loops", &TweenAnimation::loops)
        .field("loopType", &TweenAnimation::loopType)
        .field("relative", &TweenAnimation::relative)
        .field("from", &TweenAnimation::from)
        .field("speedBased", &TweenAnimation::speedBased)
        .field("snapping", &TweenAnimation::snapping)
        .field("ignoreTimeScale", &TweenAnimation::ignoreTimeScale)
        .setter<int>("vibrato", atLeast(&TweenAnimation::vibrato, 0, "must be 0 or more"))
        .setter<float>("elasticity", within(&TweenAnimation::elasticity, 0.0f, 1.0f, "must be from 0 to 1"))
        .setter<float>("randomness", within(&TweenAnimation::randomness, 0.0f, 180.0f, "must be from 0 to 180"))
        .field("fadeOut", &TweenAnimation::fadeOut)
        .field("autoPlay", &TweenAnimation::autoPlay)
        .field("onComplete", &TweenAnimation::onComplete)
        .op("Play", &TweenAnimation::play)
        .op("Restart", &TweenAnimation::restart)
        .op("Pause", &TweenAnimation::pause)
        .op("Kill", &TweenAnimation::kill);
}

}  // namespace clamber
