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
class TweenBase {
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

    void advance(float dt);
    void kill();
    void forceComplete();
    void restart(bool includeDelay);
    bool ownersAlive() const { return target.alive() && link.alive(); }
    bool live() const { return state != State::Dead; }
    int completedLoops() const;

    enum class State : uint8_t { Live, Complete, Dead };

    Pool* pool = nullptr;
    uint32_t slot = 0;
    State state = State::Live;
    UpdateType updateType = UpdateType::Normal;
    LoopType loopType = LoopType::Restart;
    bool ignoreTimeScale = false;
    bool playing = true;
    bool begun = false;
    bool relative = false;
    bool speedBased = false;
    bool from = false;
    bool snapping = false;
    bool autoKill = true;
    bool rigidBody = false;
    PathMode pathMode = PathMode::Full3D;
    Ease ease = Tweens::defaultEase;
    float overshoot = NAN, period = 0;
    std::shared_ptr<const EaseCurve> curve;
    int loops = 1;
    float durationParam = 0;  // seconds, or units per second when speed-based
    float duration = 0;       // of one cycle, resolved at begin
    double delay = 0, delayLeft = 0, elapsed = 0;
    Owner target;  // for kills by target; the tween ends with it
    Owner link;    // kill on destroy
    std::function<void()> onComplete;

private:
    bool beginNow();
    void evaluate(bool toEnd, bool& finished);
    void finish();
    float progress(float f) const {
        return curve && !curve->empty() ? curve->evaluate(f) : easeValue(ease, f, overshoot, period);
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
