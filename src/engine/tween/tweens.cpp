/*
 * Runs the tweens of a world: their timing, the pool that owns them, the handles given to callers
 * and the system that drives it all. add() puts a tween into a pool slot and returns a handle of
 * slot index and generation. Each fixed step or update runs the pool, which advances the playing
 * tweens of that group; a tween reads its start on its first advance past the delay, then finds
 * its cycle and writes its value. Ending a tween only marks it Dead, and compact() frees it after
 * the run, so pointers in the live list hold while callbacks run.
 */
#include <algorithm>

#include "engine/services/log.h"
#include "engine/tween/tween_core.h"

namespace clamber {

namespace tween_detail {

// --- timing ---

bool TweenBase::beginNow() {
    // On false `begun` stays unset and the caller kills the tween, so nothing is written and
    // onComplete is not called.
    if (!begin()) return false;
    begun = true;
    // A duration or speed that is not a finite positive number makes the
    // tween instant rather than stuck or undefined.
    float param = std::isfinite(durationParam) && durationParam > 0 ? durationParam : 0;
    // Asked after begin(), so that a distance can depend on the start value read there. A distance
    // of 10 at a speed of 5 gives 2 seconds; a negative distance leaves the parameter as seconds.
    float d = speedBased ? distance() : -1;
    if (d >= 0) duration = param > 0 ? d / param : 0;
    else duration = param;
    // A long distance over a tiny speed can overflow to infinity, which is made instant too.
    if (!std::isfinite(duration)) duration = 0;
    invDuration = duration > 0 ? 1.0 / duration : 0;
    fastEnd = 0;
    started();
    return true;
}

void TweenBase::advanceSlowly(float dt) {
    // Tweens with a target or link come this way every frame, since advance() keeps its short way
    // for those without, and so their owners are checked before each write.
    if (!ownersAlive()) { kill(); return; }
    if (delaying) {
        delayLeft -= dt;
        if (delayLeft > kTimeEpsilon) return;
        // The part of the frame beyond the delay goes to the animation: with 0.25 s left and a dt
        // of 0.4, it moves on by 0.15. The max keeps dt from going negative when the delay ends
        // within the epsilon.
        dt = static_cast<float>(std::max(-delayLeft, 0.0));
        setDelayLeft(0);
    }
    // Begun only once the delay is over, so the start value is the one found then, not the one at
    // creation.
    if (!begun && !beginNow()) { kill(); return; }
    elapsed += dt;
    bool finished = false;
    evaluate(false, finished);
    // Comes after evaluate(), so the callback sees the final value already written.
    if (finished) finish();
}

// The value at `elapsed`, or at the very end when toEnd (the end of the
// current cycle for endless loops).
void TweenBase::evaluate(bool toEnd, bool& finished) {
    int cycle = 0;
    double frac = 1;
    // Reuses the cycle found before, as advance() does. The lower bound matters after a restart:
    // elapsed drops to 0, before the start of a later cycle, and the cycle is searched for again.
    if (!toEnd && elapsed < fastEnd && elapsed >= foundCycleStart) {
        cycle = foundCycle;
        frac = (elapsed - foundCycleStart) * invDuration;
    } else if (duration <= 0) {
        // An instant tween goes straight to the end of its last cycle; a Yoyo of 2 loops thus
        // lands back on its start. An endless one holds the end of cycle 0 and does not finish.
        finished = loops >= 0;
        cycle = loops > 0 ? loops - 1 : 0;
    } else {
        double c = elapsed / duration;
        double total = static_cast<double>(loops) * duration;
        // The epsilon lets frame deltas that sum to just under the total finish on that frame
        // rather than one later. The last cycle is then written at exactly frac 1.
        if (loops >= 0 && (toEnd || elapsed >= total - kTimeEpsilon)) {
            finished = true;
            cycle = loops - 1;
        } else {
            // Capped so that an endless tween of a tiny duration cannot overflow.
            double whole = std::min(std::floor(c + kTimeEpsilon / duration), 1e9);
            cycle = static_cast<int>(whole);
            // Near a boundary the cycle is rounded up and c falls just below it. With a duration
            // of 0.5 and elapsed 0.999995, c is 1.99999, whole is 2 and the fraction of -0.00001
            // becomes 0.
            frac = std::max(c - whole, 0.0);
            if (toEnd) {
                frac = 1;
                finished = true;
            } else {
                // Remembered for the following frames. With a duration of 0.5, 3 loops and elapsed
                // 0.6, this stores cycle 1, start 0.5 and a fastEnd of 0.99999.
                foundCycle = cycle;
                foundCycleStart = whole * duration;
                double cycleEnd = foundCycleStart + duration;
                fastEnd = (loops < 0 ? cycleEnd : std::min(cycleEnd, total)) - kTimeEpsilon;
            }
        }
    }
    applyAt(cycle, frac);
}

void TweenBase::finish() {
    // The state changes before the callback runs, so a restart() made in the callback is not
    // overwritten afterwards.
    if (autoKill) kill();
    else state = State::Complete;
    if (onComplete) {
        // Moved out so that the callback may replace it safely.
        auto f = std::move(onComplete);
        f();
        // Put back so that a restarted tween calls it again, unless the callback set a new one.
        if (!onComplete) onComplete = std::move(f);
    }
}

void TweenBase::kill() {
    // A second kill must not raise deadCount again. The tween itself stays in its slot until
    // compact(), so code still working on it can go on.
    if (state == State::Dead) return;
    state = State::Dead;
    ++pool->deadCount;
}

void TweenBase::forceComplete() {
    if (state != State::Live) return;
    // A tween still waiting in its delay has to begin first, as its end value and duration are not
    // known before that.
    if (!ownersAlive() || (!begun && !beginNow())) { kill(); return; }
    setDelayLeft(0);
    bool finished = false;
    evaluate(true, finished);
    // Moved to the end so that elapsed() agrees with the value written. An endless tween has no
    // end and keeps its time.
    if (loops >= 0) elapsed = static_cast<double>(loops) * duration;
    finish();
}

void TweenBase::restart(bool includeDelay) {
    if (state == State::Dead) return;
    // `begun` is left set, so a replay uses the start value and duration found the first time.
    state = State::Live;
    playing = true;
    elapsed = 0;
    setDelayLeft(includeDelay ? delay : 0);
}

int TweenBase::completedLoops() const {
    // A forced completion can leave an endless tween Complete with loops at -1; the max reports 1
    // for it.
    if (state == State::Complete) return std::max(loops, 1);
    if (duration <= 0) return 0;
    int c = static_cast<int>(std::min(std::floor(elapsed / duration + kTimeEpsilon), 1e9));
    return loops >= 0 ? std::min(c, loops) : c;
}

// --- pool ---

uint32_t Pool::insert(std::unique_ptr<TweenBase> t) {
    uint32_t index;
    if (!freeSlots.empty()) {
        // A reused slot keeps the generation raised by compact(), so handles to its former tween
        // do not match the new one.
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    t->pool = this;
    t->slot = index;
    live.push_back(t.get());
    slots[index].tween = std::move(t);
    return index;
}

void Pool::run(UpdateType group, float scaled, float unscaled) {
    // Tweens added by callbacks land past `n` and wait for the next run.
    size_t n = live.size();
    // Goes by index because a callback may add tweens and make the vector reallocate.
    for (size_t i = 0; i < n; ++i) {
        // The tweens live apart from the list: ask for the lines of one a few
        // places ahead (its first, and the first of its kind's fields).
        if (i + 8 < n) {
            const char* ahead = reinterpret_cast<const char*>(live[i + 8]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + sizeof(TweenBase));
        }
        TweenBase* t = live[i];
        if (t->state == TweenBase::State::Dead || t->updateType != group) continue;
        if (t->state == TweenBase::State::Complete || !t->playing) {
            // Resting tweens still end with their target or link.
            if (!t->ownersAlive()) t->kill();
            continue;
        }
        // Only the Normal group has a choice of clock; the Fixed group takes the scaled argument
        // whatever the flag says.
        t->advance(group == UpdateType::Normal && t->ignoreTimeScale ? unscaled : scaled);
    }
    compact();
}

void Pool::compact() {
    if (deadCount == 0) return;
    doomed.clear();
    // remove_if keeps the order of the survivors, so the list stays in creation order. For each
    // dead tween, the slot gives up ownership and raises its generation, which makes the old
    // handles stale before the slot is offered for reuse.
    auto keep = std::remove_if(live.begin(), live.end(), [this](TweenBase* t) {
        if (t->live()) return false;
        Slot& s = slots[t->slot];
        doomed.push_back(std::move(s.tween));
        ++s.gen;
        freeSlots.push_back(t->slot);
        return true;
    });
    live.erase(keep, live.end());
    deadCount = 0;
    // Destroyed once the lists are consistent again: a destructor (of a
    // callback's captures) may call back into the library.
    doomed.clear();
}

}  // namespace tween_detail

using tween_detail::TweenBase;

// --- handle ---

TweenBase* Tween::get() const {
    auto p = pool_.lock();
    // Null when the pool is gone, the generation differs, or the tween is dead or has lost an
    // owner; handle calls then do nothing or return a default. The pointer is not kept alive by
    // the handle, so use it at once and do not store it.
    return p ? p->find(index_, gen_) : nullptr;
}

Tween& Tween::setEase(Ease ease) {
    if (auto t = get()) { t->ease = ease; t->overshoot = NAN; t->period = 0; t->setCurve(nullptr); }
    return *this;
}
Tween& Tween::setEase(Ease ease, float overshoot, float period) {
    if (auto t = get()) { t->ease = ease; t->overshoot = overshoot; t->period = period; t->setCurve(nullptr); }
    return *this;
}
Tween& Tween::setEase(const EaseCurve& curve) {
    // An empty curve leaves the present easing in place.
    if (curve.empty()) return *this;
    return setEase(std::make_shared<const EaseCurve>(curve));
}
Tween& Tween::setEase(std::shared_ptr<const EaseCurve> curve) {
    if (auto t = get(); t && curve && !curve->empty()) t->setCurve(std::move(curve));
    return *this;
}
Tween& Tween::setLoops(int loops, LoopType type) {
    if (auto t = get()) {
        // 0 loops counts as 1 and -5 becomes -1, so the timing code meets only -1 or a positive
        // count.
        t->loops = loops == 0 ? 1 : (loops < 0 ? -1 : loops);
        t->loopType = type;
        t->fastEnd = 0;  // the cycles are counted anew
    }
    return *this;
}
Tween& Tween::setDelay(float seconds) {
    if (auto t = get()) {
        t->delay = std::max(seconds, 0.0f);
        // Once the tween has begun, a new delay waits for a restart that includes it.
        if (!t->begun) t->setDelayLeft(t->delay);
    }
    return *this;
}
Tween& Tween::setRelative(bool on) {
    if (auto t = get()) t->relative = on;
    return *this;
}
Tween& Tween::setSpeedBased(bool on) {
    if (auto t = get()) t->speedBased = on;
    return *this;
}
Tween& Tween::setFrom(bool on) {
    if (auto t = get()) t->from = on;
    return *this;
}
Tween& Tween::setSnapping(bool on) {
    if (auto t = get()) t->snapping = on;
    return *this;
}
Tween& Tween::setUpdate(UpdateType type, bool ignoreTimeScale) {
    if (auto t = get()) { t->updateType = type; t->ignoreTimeScale = ignoreTimeScale; }
    return *this;
}
Tween& Tween::setLink(Object& o, LinkBehaviour) {
    if (auto t = get()) t->setLink(tween_detail::Owner::of(o));
    return *this;
}
Tween& Tween::setTarget(Object& o) {
    if (auto t = get()) t->setTarget(tween_detail::Owner::of(o));
    return *this;
}
Tween& Tween::setTarget(Component& c) {
    if (auto t = get()) t->setTarget(tween_detail::Owner::of(c));
    return *this;
}
Tween& Tween::setAutoKill(bool on) {
    if (auto t = get()) t->autoKill = on;
    return *this;
}
Tween& Tween::setPathOptions(PathMode mode, bool drivesRigidBody) {
    if (auto t = get()) { t->pathMode = mode; t->rigidBody = drivesRigidBody; }
    return *this;
}
Tween& Tween::onComplete(std::function<void()> f) {
    if (auto t = get()) t->onComplete = std::move(f);
    return *this;
}

void Tween::kill() { if (auto t = get()) t->kill(); }
void Tween::complete() { if (auto t = get()) t->forceComplete(); }
void Tween::pause() { if (auto t = get()) t->playing = false; }
void Tween::play() { if (auto t = get()) t->playing = true; }
void Tween::restart(bool includeDelay) { if (auto t = get()) t->restart(includeDelay); }

bool Tween::isPlaying() const {
    auto t = get();
    // Also true while the tween is waiting in its delay.
    return t && t->playing && t->state == TweenBase::State::Live;
}
bool Tween::isComplete() const {
    auto t = get();
    return t && t->state == TweenBase::State::Complete;
}
float Tween::duration() const {
    auto t = get();
    if (!t) return 0;
    if (t->begun) return t->duration;
    // Before the tween begins its length is not resolved, so this is the raw parameter: units per
    // second for a speed-based tween.
    return std::isfinite(t->durationParam) ? std::max(t->durationParam, 0.0f) : 0;
}
float Tween::elapsed() const {
    auto t = get();
    return t ? static_cast<float>(t->elapsed) : 0;
}
int Tween::completedLoops() const {
    auto t = get();
    return t ? t->completedLoops() : 0;
}
bool Tween::drivesRigidBody() const {
    auto t = get();
    return t && t->rigidBody;
}
PathMode Tween::pathMode() const {
    auto t = get();
    return t ? t->pathMode : PathMode::Full3D;
}
const void* Tween::target() const {
    auto t = get();
    return t ? t->target.key : nullptr;
}

// --- system ---

Tweens::Tweens(World& world) : world_(world), pool_(std::make_shared<tween_detail::Pool>()) {
    // Room for a busy scene, so that the first bursts do not regrow the lists.
    pool_->live.reserve(1024);
    pool_->slots.reserve(1024);
}

Tweens::~Tweens() = default;

Tweens& Tweens::of(World& world) {
    auto* t = world.system<Tweens>();
    if (!t) {
        // Every world makes one (CLAMBER_SYSTEM below); only a world built
        // before the library was linked in could lack it.
        logError("tweens: this world has no tweening system");
        std::abort();
    }
    return *t;
}

Tweens& Tweens::current() {
    World* w = World::current();
    if (!w) {
        logError("tweens: no running world");
        std::abort();
    }
    return of(*w);
}

Tween Tweens::add(std::unique_ptr<TweenBase> t, float duration) {
    t->durationParam = duration;
    uint32_t index = pool_->insert(std::move(t));
    // The generation is read after the insert, which chooses the slot. The tween has not begun
    // yet, so options chained onto the handle apply from its first frame.
    return Tween(pool_, index, pool_->slots[index].gen);
}

void Tweens::advance(UpdateType group, float scaled, float unscaled) { pool_->run(group, scaled, unscaled); }

void Tweens::fixedStep(World& world) {
    const Time& time = world.time();
    // Both clocks get the fixed step, so ignoreTimeScale makes no difference in this group.
    advance(UpdateType::Fixed, time.fixedDeltaTime, time.fixedDeltaTime);
}

void Tweens::update(World& world) {
    const Time& time = world.time();
    advance(UpdateType::Normal, time.deltaTime, time.unscaledDeltaTime);
}

int Tweens::killTarget(const void* key, bool complete) {
    // Only the tweens there are now: a completion callback may start new
    // ones (even on the same target), and those live on.
    int n = 0;
    const size_t count = pool_->live.size();
    for (size_t i = 0; i < count; ++i) {
        TweenBase* t = pool_->live[i];
        // Targets are matched by address. The list does not shrink during the loop, since dead
        // tweens stay in it until the next run compacts it.
        if (!t->live() || t->target.key != key) continue;
        if (complete) t->forceComplete();
        else t->kill();
        ++n;
    }
    return n;
}

int Tweens::kill(const Object& target, bool complete) { return killTarget(&target, complete); }
int Tweens::kill(const Component& target, bool complete) { return killTarget(&target, complete); }

int Tweens::killAll(bool complete) {
    int n = 0;
    const size_t count = pool_->live.size();  // as in killTarget
    for (size_t i = 0; i < count; ++i) {
        TweenBase* t = pool_->live[i];
        if (!t->live()) continue;
        if (complete) t->forceComplete();
        else t->kill();
        ++n;
    }
    return n;
}

int Tweens::count(const void* target) const {
    int n = 0;
    for (TweenBase* t : pool_->live)
        if (t->live() && t->target.key == target && t->ownersAlive()) ++n;
    return n;
}

int Tweens::count() const {
    int n = 0;
    for (TweenBase* t : pool_->live)
        if (t->live() && t->ownersAlive()) ++n;
    return n;
}

// Gives each world its own Tweens, which of() relies on finding.
CLAMBER_SYSTEM(Tweens, 100, [](World& w) { return std::make_unique<Tweens>(w); });

}  // namespace clamber
