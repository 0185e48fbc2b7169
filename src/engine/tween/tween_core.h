// Inside the tweening library: the common timing of every tween and the pool
// that owns them. Not for use outside src/engine/tween.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/tween.h"

namespace clamber::tween_detail {

// Slack for sums of frame deltas that should land on a boundary exactly.
constexpr double kTimeEpsilon = 1e-5;

// An object or component a tween depends on. It counts as gone from the
// moment it is destroyed, not only at the end of that frame.
struct Owner {
    const void* key = nullptr;  // null: none
    std::weak_ptr<bool> token;
    const Object* object = nullptr;
    const Component* component = nullptr;

    static Owner of(Object& o) { return {&o, o.ref().token(), &o, nullptr}; }
    static Owner of(Component& c) { return {&c, c.ref().token(), nullptr, &c}; }
    bool alive() const {
        if (!key) return true;
        auto a = token.lock();
        if (!a || !*a) return false;
        return object ? !object->destroying() : !component->destroying();
    }
};

// Timing, options and lifetime shared by every kind of tween. A kind reads
// its start in begin() and writes its value in apply().
//
// What every update reads sits in the first cache line (the class is
// aligned to one), and a kind's own fields start on the next: a steady
// frame touches two lines of each tween.
class alignas(64) TweenBase {
public:
    virtual ~TweenBase() = default;

    // Reads the start value; false ends the tween silently.
    virtual bool begin() { return true; }
    // Length of one cycle for speed-based tweens; < 0 if the kind has none
    // (it then keeps its duration).
    virtual float distance() const { return -1; }
    // After begin, once the duration is known.
    virtual void started() {}
    // Writes the value at eased progress e of a cycle, `increments` whole
    // cycles on from the start (incremental loops).
    virtual void apply(float e, int increments) = 0;

    // One update of dt seconds. Most frames of a running tween stay inside
    // the cycle found before, and take this short way.
    void advance(float dt) {
        const double next = elapsed + dt;
        if (!owned && !delaying && begun && next < fastEnd && next >= foundCycleStart) {
            elapsed = next;
            applyAt(foundCycle, (elapsed - foundCycleStart) * invDuration);
            return;
        }
        advanceSlowly(dt);
    }
    void kill();
    void forceComplete();
    void restart(bool includeDelay);
    bool ownersAlive() const { return !owned || (target.alive() && link.alive()); }
    bool live() const { return state != State::Dead; }
    int completedLoops() const;

    enum class State : uint8_t { Live, Complete, Dead };

    // --- read by every update ---
    double elapsed = 0;
    // The cycle that `elapsed` was last found in, where it began and the
    // time before which a frame stays in it, so that most frames need no
    // division (evaluate). fastEnd 0: find the cycle again.
    double foundCycleStart = 0, fastEnd = 0;
    double invDuration = 0;
    int foundCycle = 0;
    float overshoot = NAN, period = 0;
    State state = State::Live;
    bool playing = true;
    bool begun = false;
    bool ignoreTimeScale = false;
    bool snapping = false;
    bool owned = false;     // has a target or a link (setTarget, setLink)
    bool delaying = false;  // delayLeft > 0 (setDelayLeft)
    bool hasCurve = false;  // an easing curve replaces the ease (setCurve)
    Ease ease : 8 = Tweens::defaultEase;
    UpdateType updateType : 8 = UpdateType::Normal;
    LoopType loopType : 8 = LoopType::Restart;

    // --- the rest ---
    float duration = 0;  // of one cycle, resolved at begin
    int loops = 1;
    double delay = 0, delayLeft = 0;
    std::shared_ptr<const EaseCurve> curve;
    Pool* pool = nullptr;
    uint32_t slot = 0;
    bool relative = false;
    bool speedBased = false;
    bool from = false;
    bool autoKill = true;
    bool rigidBody = false;
    PathMode pathMode = PathMode::Full3D;
    float durationParam = 0;  // seconds, or units per second when speed-based
    Owner target;  // for kills by target; the tween ends with it (set through setTarget)
    Owner link;    // kill on destroy (set through setLink)
    std::function<void()> onComplete;

    void setTarget(Owner o) {
        target = std::move(o);
        owned = target.key || link.key;
    }
    void setLink(Owner o) {
        link = std::move(o);
        owned = target.key || link.key;
    }
    void setDelayLeft(double seconds) {
        delayLeft = seconds;
        delaying = seconds > 0;
    }
    void setCurve(std::shared_ptr<const EaseCurve> c) {
        curve = std::move(c);
        hasCurve = curve && !curve->empty();
    }

private:
    void advanceSlowly(float dt);
    bool beginNow();
    void evaluate(bool toEnd, bool& finished);
    // Writes the value at fraction frac of the given cycle.
    void applyAt(int cycle, double frac) {
        bool backward = loopType == LoopType::Yoyo && cycle % 2 == 1;
        float f = static_cast<float>(backward ? 1 - frac : frac);
        apply(progress(f), loopType == LoopType::Incremental ? cycle : 0);
    }
    void finish();
    float progress(float f) const {
        return hasCurve ? curve->evaluate(f) : easeValue(ease, f, overshoot, period);
    }
};

// The punches and shakes running on one local property (position, scale or
// rotation) of one transform. They add their offsets (Euler angles for the
// rotation) over the value the property rests at, so that however they
// overlap, the property ends where it was before the first began. A change
// of the property by anything else in between moves the rest with it.
struct OffsetGroup {
    enum class Prop : uint8_t { LocalPosition, LocalScale, LocalRotation };
    Transform* transform = nullptr;
    std::weak_ptr<bool> token;  // the transform's object, so a reused address is not taken for it
    Prop prop = Prop::LocalPosition;
    Vec3 rest, written, writtenSum;  // writtenSum: the offsets when `written` was written
    Quat restRotation, writtenRotation;
    std::vector<const Vec3*> offsets;  // each member's current offset

    // Writes rest plus the members' offsets (snapped to whole numbers while
    // any offset is not zero, if asked).
    void write(bool snapping);
};

struct Pool {
    // First, so that it outlives the tweens that belong to its groups.
    std::vector<std::unique_ptr<OffsetGroup>> offsetGroups;
    // The group of a property, made when its first member joins.
    OffsetGroup* joinOffsets(Transform& t, OffsetGroup::Prop prop, const Vec3* offset);
    // A member leaves; its offset stays where it was (a killed shake stops
    // where it is, as other tweens do).
    void leaveOffsets(OffsetGroup* g, const Vec3* offset);

    struct Slot {
        std::unique_ptr<TweenBase> tween;
        uint32_t gen = 1;
    };
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    std::vector<TweenBase*> live;  // creation order
    size_t deadCount = 0;
    std::vector<std::unique_ptr<TweenBase>> doomed;  // scratch of compact()

    TweenBase* find(uint32_t index, uint32_t gen) const {
        if (index >= slots.size()) return nullptr;
        const Slot& s = slots[index];
        return s.gen == gen && s.tween && s.tween->live() && s.tween->ownersAlive() ? s.tween.get() : nullptr;
    }
    // Adds a tween; returns its slot.
    uint32_t insert(std::unique_ptr<TweenBase> t);
    void run(UpdateType group, float scaled, float unscaled);
    // Frees ended tweens; only outside run().
    void compact();
};

}  // namespace clamber::tween_detail
