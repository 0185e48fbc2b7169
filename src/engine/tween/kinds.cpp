// The kinds of tween: transform properties, rotations, punches, shakes,
// spirals, paths and values through functions.
#include <algorithm>
#include <string>

#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/tween/tween_core.h"

namespace clamber {

using tween_detail::TweenBase;

namespace {

// --- value helpers for the generic kinds ---

float lerpValue(float a, float b, float t) { return a + (b - a) * t; }
Vec2 lerpValue(Vec2 a, Vec2 b, float t) { return Vec2::lerp(a, b, t); }
Vec3 lerpValue(Vec3 a, Vec3 b, float t) { return Vec3::lerp(a, b, t); }
Color lerpValue(Color a, Color b, float t) { return Color::lerp(a, b, t); }

float addValue(float a, float b) { return a + b; }
Vec2 addValue(Vec2 a, Vec2 b) { return a + b; }
Vec3 addValue(Vec3 a, Vec3 b) { return a + b; }
// Channels are added without clamping, alpha included, so a relative colour tween can aim outside
// 0..1.
Color addValue(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

float distanceValue(float a, float b) { return std::fabs(b - a); }
float distanceValue(Vec2 a, Vec2 b) { return Vec2::distance(a, b); }
float distanceValue(Vec3 a, Vec3 b) { return Vec3::distance(a, b); }
// Straight-line distance over four channels; alpha counts as much as a colour. Opaque black to
// opaque white is the square root of 3, about 1.73.
float distanceValue(Color a, Color b) {
    float dr = b.r - a.r, dg = b.g - a.g, db = b.b - a.b, da = b.a - a.a;
    return std::sqrt(dr * dr + dg * dg + db * db + da * da);
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float snapValue(float v) { return std::round(v); }
Vec2 snapValue(Vec2 v) { return {std::round(v.x), std::round(v.y)}; }
Vec3 snapValue(Vec3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }
Color snapValue(Color v) { return v; }  // colours live in 0..1; whole numbers mean nothing

// --- transform properties ---

enum class Prop : uint8_t { Position, LocalPosition, LocalScale };
// One bit per axis, so that a mask can name a single axis or the whole vector.
constexpr uint8_t kX = 1, kY = 2, kZ = 4, kXYZ = 7;

Vec3 readProp(const Transform& t, Prop p) {
    switch (p) {
    case Prop::Position: return t.position();
    case Prop::LocalPosition: return t.localPosition();
    case Prop::LocalScale: return t.localScale();
    }
    return {};
}

void writeProp(Transform& t, Prop p, Vec3 v) {
    switch (p) {
    case Prop::Position: t.setPosition(v); break;
    case Prop::LocalPosition: t.setLocalPosition(v); break;
    case Prop::LocalScale: t.setLocalScale(v); break;
    }
}

// Takes the axes in the mask from v and the others from base: base (1, 2, 3) and v (9, 9, 9) with
// kY give (1, 9, 3).
Vec3 masked(Vec3 base, Vec3 v, uint8_t mask) {
    if (mask & kX) base.x = v.x;
    if (mask & kY) base.y = v.y;
    if (mask & kZ) base.z = v.z;
    return base;
}

// A tween of something on a transform: its object is the target.
class TransformTween : public TweenBase {
public:
    // Keeps a plain pointer and does not own the transform or extend its life.
    explicit TransformTween(Transform& t) : tr(&t) {
        setTarget(tween_detail::Owner::of(t.object()));
    }
    Transform* tr;
};

// Position, local position or local scale, whole or one axis, absolute or
// blendable (adds its own change of each step to the current value).
class VecTween final : public TransformTween {
public:
    VecTween(Transform& t, Prop p, uint8_t mask, Vec3 given, bool blendable)
        : TransformTween(t), prop(p), mask(mask), given(given), blendable(blendable) {}

    // The current value is read here and not in the constructor, so a tween that begins late
    // starts from where the transform is by then.
    bool begin() override {
        // A blendable tween runs from zero to the given change and leaves the current value out of
        // it; relative and from play no part.
        if (blendable) {
            start = {};
            end = masked({}, given, mask);
            last = {};
            return true;
        }
        Vec3 cur = readProp(*tr, prop);
        // Axes outside the mask keep their current value, so start and end agree there and
        // distance counts only the axis that moves. From (1, 2, 3), an x tween to 5 aims at (5, 2,
        // 3), or at (6, 2, 3) when relative.
        Vec3 target = masked(cur, relative ? cur + given : given, mask);
        if (from) { start = target; end = cur; }
        else { start = cur; end = target; }
        return true;
    }
    float distance() const override { return Vec3::distance(start, end); }
    void apply(float e, int increments) override {
        // Increments carry the motion on by whole lengths: e = 0.25 after two increments asks for
        // factor 2.25, which for 0 to 10 is 22.5.
        Vec3 v = Vec3::lerp(start, end, e + static_cast<float>(increments));
        if (snapping) v = masked(v, snapValue(v), mask);
        if (blendable) {
            // Only the change since the previous step is added, so movement from elsewhere
            // survives. Values 3 and then 5 add 3 and then 2. Snapping comes before this, which
            // keeps the steps whole.
            Vec3 delta = v - last;
            last = v;
            writeProp(*tr, prop, readProp(*tr, prop) + delta);
        } else if (mask == kXYZ) {
            writeProp(*tr, prop, v);
        } else {
            // The property is read again at each step so that the other axes keep what someone
            // else wrote, for instance a y tween running beside an x tween.
            writeProp(*tr, prop, masked(readProp(*tr, prop), v, mask));
        }
    }

    Prop prop;
    uint8_t mask;
    // given is the caller's argument, either a goal or a change. begin derives start and end from
    // it; last is used by blendable tweens alone.
    Vec3 given, start, end, last;
    bool blendable;
};

// Works in one of two forms, fixed by the constructor. Euler tweens keep a start and a signed
// change per axis, so turns beyond a full circle survive; quaternion tweens slerp between two
// orientations and know nothing of extra turns.
class RotateTween final : public TransformTween {
public:
    RotateTween(Transform& t, bool local, Vec3 euler, RotateMode mode)
        : TransformTween(t), local(local), quaternion(false), mode(mode), givenEuler(euler) {}
    RotateTween(Transform& t, bool local, Quat q)
        : TransformTween(t), local(local), quaternion(true), givenQuat(q.normalized()) {}

    Quat read() const { return local ? tr->localRotation() : tr->rotation(); }
    void write(Quat q) {
        if (local) tr->setLocalRotation(q);
        else tr->setRotation(q);
    }
    bool begin() override {
        Quat cur = read();
        if (quaternion) {
            // The given turn is multiplied on the right of the current rotation. The result is
            // normalised because products of quaternions drift from unit length.
            Quat target = relative ? (cur * givenQuat).normalized() : givenQuat;
            startQ = from ? target : cur;
            endQ = from ? cur : target;
            return true;
        }
        Vec3 curE = cur.eulerAngles();
        Vec3 delta;
        // A relative turn ignores the mode.
        if (relative) {
            delta = givenEuler;  // "by": exactly the given turn
        } else if (mode == RotateMode::Fast) {
            delta = {deltaAngle(curE.x, givenEuler.x), deltaAngle(curE.y, givenEuler.y),
                     deltaAngle(curE.z, givenEuler.z)};
        } else {
            // Plain subtraction keeps full circles: from 0 to 720 turns twice.
            delta = givenEuler - curE;
        }
        // With from, the tween starts displaced and comes back: at 30 degrees with a change of 90
        // it starts at 120 and runs by -90 to end at 30.
        if (from) { startE = curE + delta; deltaE = -delta; }
        else { startE = curE; deltaE = delta; }
        return true;
    }
    // The Euler form measures the length of the change vector, so 720 degrees about one axis
    // counts as 720; the quaternion form measures the angle between its two ends.
    float distance() const override { return quaternion ? Quat::angle(startQ, endQ) : deltaE.length(); }
    void apply(float e, int increments) override {
        if (!quaternion) {
            write(Quat::euler(startE + deltaE * (e + static_cast<float>(increments))));
            return;
        }
        Quat q = Quat::slerp(startQ, endQ, e);
        if (increments > 0) {
            // The turn that carries startQ onto endQ, applied once per increment. It goes on the
            // left because endQ = step * startQ; at e = 0 with one increment the result is
            // therefore endQ, and the loops join without a jump.
            Quat step = (endQ * startQ.inverse()).normalized();
            for (int i = 0; i < increments; ++i) q = step * q;
        }
        write(q.normalized());
    }

    bool local, quaternion;
    RotateMode mode = RotateMode::Fast;
    Vec3 givenEuler, startE, deltaE;
    Quat givenQuat, startQ, endQ;
};

// A punch or a shake: an offset over the property's rest, shared with the
// others on the same property (OffsetGroup).
class OffsetTween : public TransformTween {
public:
    OffsetTween(Transform& t, tween_detail::OffsetGroup::Prop prop) : TransformTween(t), prop(prop) {}
    // The group holds the address of offset, so it must be told before this object dies. group
    // stays null when begin has not run, and there is nothing to leave. After joining, the pool
    // has to outlive the tween.
    ~OffsetTween() override {
        if (group) pool->leaveOffsets(group, &offset);
    }
    bool begin() override {
        group = pool->joinOffsets(*tr, prop, &offset);
        return true;
    }
    // Stores this tween's share and has the group write the sum of its members' offsets. begin
    // must have run, since group is used unchecked. The snapping flag of the calling tween applies
    // to the whole written value.
    void setOffset(Vec3 v) {
        offset = v;
        group->write(snapping);
    }

    tween_detail::OffsetGroup::Prop prop;
    tween_detail::OffsetGroup* group = nullptr;
    Vec3 offset;
};

// A sine of vibrato + 1 half waves that fades linearly to nothing. Elasticity scales the swings
// against the punch: 0 removes them, 1 leaves them whole. With vibrato 1 and elasticity 0.5, e =
// 0.25 gives 0.75 of the punch and e = 0.75 gives -1 * 0.5 * 0.25 = -0.125.
class PunchTween final : public OffsetTween {
public:
    PunchTween(Transform& t, bool scale, Vec3 punch, int vibrato, float elasticity)
        : OffsetTween(t, scale ? tween_detail::OffsetGroup::Prop::LocalScale
                               : tween_detail::OffsetGroup::Prop::LocalPosition),
          punch(punch), vibrato(std::max(vibrato, 0)), elasticity(std::clamp(elasticity, 0.0f, 1.0f)) {}

    void apply(float e, int) override {
        float s = 0;
        // Outside the open range the offset is exactly zero, so a finished punch leaves nothing
        // behind from rounding in the sine.
        if (e > 0 && e < 1) {
            s = std::sin(kPi * static_cast<float>(vibrato + 1) * e);
            if (s < 0) s *= elasticity;
            s *= 1 - e;
        }
        setOffset(punch * s);
    }

    Vec3 punch;
    int vibrato;
    float elasticity;
};

// Passes through a list of random offsets drawn in started, with apply interpolating between
// neighbours. The list's length depends on the duration, which the constructor does not have.
class ShakeTween final : public OffsetTween {
public:
    ShakeTween(Transform& t, bool rotation, Vec3 strength, int vibrato, float randomness, bool fadeOut)
        : OffsetTween(t, rotation ? tween_detail::OffsetGroup::Prop::LocalRotation
                                  : tween_detail::OffsetGroup::Prop::LocalPosition),
          strength(strength), vibrato(vibrato), randomness(std::clamp(randomness, 0.0f, 180.0f)), fadeOut(fadeOut) {}

    // The offsets to pass, the last one back at the start. Drawn from the
    // game's generator, so a seeded run shakes the same way.
    void started() override {
        // vibrato counts offsets per second: 10 over half a second gives 5 points. The minimum of
        // 2 leaves room for one random offset before the final zero and keeps n - 1 from being
        // zero in the fade.
        size_t n = static_cast<size_t>(std::max<long>(2, std::lround(std::max(vibrato, 0) * duration)));
        points.assign(n, Vec3{});
        Random& rng = random();
        float angle = rng.range(0.0f, 360.0f);
        for (size_t i = 0; i + 1 < n; ++i) {
            // Each direction is roughly opposite to the one before. Randomness 0 swings back and
            // forth along one line; 90 turns by 90 to 270 degrees.
            if (i > 0) angle += 180.0f + rng.range(-randomness, randomness);
            // With 5 points the four random ones are scaled by 1, 0.75, 0.5 and 0.25.
            float fade = fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(n - 1) : 1.0f;
            // Drawn even when strength.z is 0, so the number of draws does not depend on the
            // strength. Changing the count or order of draws changes what a seeded run shows.
            float z = rng.range(-1.0f, 1.0f);
            points[i] = Vec3{std::cos(angle * kDeg2Rad) * strength.x, std::sin(angle * kDeg2Rad) * strength.y,
                             z * strength.z} * fade;
        }
    }
    void apply(float e, int) override {
        Vec3 v;
        if (e > 0 && e < 1 && !points.empty()) {
            // Each point takes an equal share of progress. With 5 points, e = 0.5 gives s = 2.5,
            // halfway from points[1] to points[2]; the first stretch starts from zero. The clamp
            // on i covers rounding up to the size.
            float s = e * static_cast<float>(points.size());
            size_t i = std::min(static_cast<size_t>(s), points.size() - 1);
            Vec3 a = i == 0 ? Vec3{} : points[i - 1];
            v = Vec3::lerp(a, points[i], s - static_cast<float>(i));
        }
        setOffset(v);
    }

    Vec3 strength;
    int vibrato;
    float randomness;
    bool fadeOut;
    std::vector<Vec3> points;
};

}  // namespace

namespace tween_detail {

namespace {
// The offsets are read through their pointers, so the sum reflects the members' values at the
// moment of the call.
Vec3 sumOf(const std::vector<const Vec3*>& offsets) {
    Vec3 sum;
    for (const Vec3* o : offsets) sum += *o;
    return sum;
}
Vec3 readOffsetProp(const Transform& t, OffsetGroup::Prop p) {
    return p == OffsetGroup::Prop::LocalScale ? t.localScale() : t.localPosition();
}
}  // namespace

// Writes rest plus the sum of offsets. If the property no longer holds what the group last wrote,
// something else moved it, and the rest is recomputed by taking the old sum off. With rest 10 and
// sum 2 it wrote 12; found at 15, the rest becomes 13, and a new sum of 1 writes 14.
void OffsetGroup::write(bool snapping) {
    Transform& t = *transform;
    const Vec3 sum = sumOf(offsets);
    if (prop == Prop::LocalRotation) {
        Quat cur = t.localRotation();
        if (!(cur == writtenRotation)) restRotation = (cur * Quat::euler(writtenSum).inverse()).normalized();
        // A zero sum writes the rest itself, which avoids the small error of multiplying by an
        // identity turn.
        t.setLocalRotation(sum == Vec3{} ? restRotation : (restRotation * Quat::euler(sum)).normalized());
        // Read back instead of copied, so that a transform that stores a slightly different value
        // is not mistaken for an outside change on the next write.
        writtenRotation = t.localRotation();
    } else {
        Vec3 cur = readOffsetProp(t, prop);
        if (cur != written) rest = cur - writtenSum;
        Vec3 v = rest + sum;
        // Rounding is skipped at a zero sum, so the property returns to its true rest and not to
        // the nearest whole number.
        if (snapping && sum != Vec3{}) v = snapValue(v);
        if (prop == Prop::LocalScale) t.setLocalScale(v);
        else t.setLocalPosition(v);
        written = readOffsetProp(t, prop);
    }
    // Updated last, because both branches need the previous sum to work out the rest.
    writtenSum = sum;
}

// Finds or creates the group for one property of one transform. Sharing it lets several punches
// and shakes overlap without one taking another's displacement for the rest. The group keeps the
// pointer and not the value, so leaveOffsets has to be called before the offset goes away.
OffsetGroup* Pool::joinOffsets(Transform& t, OffsetGroup::Prop prop, const Vec3* offset) {
    // The token tells apart two objects that used the same address at different times. Comparing
    // with owner_before in both directions tests for the same owner and works on expired tokens as
    // well.
    std::weak_ptr<bool> token = t.object().ref().token();
    OffsetGroup* g = nullptr;
    for (auto& candidate : offsetGroups)
        if (candidate->transform == &t && candidate->prop == prop && !candidate->token.owner_before(token) &&
            !token.owner_before(candidate->token)) {
            g = candidate.get();
            break;
        }
    if (!g) {
        auto made = std::make_unique<OffsetGroup>();
        g = made.get();
        g->transform = &t;
        g->token = std::move(token);
        g->prop = prop;
        // Both kinds of rest are filled whatever the property is; write uses the one that fits.
        g->rest = g->written = readOffsetProp(t, prop);
        g->restRotation = g->writtenRotation = t.localRotation();
        offsetGroups.push_back(std::move(made));
    }
    g->offsets.push_back(offset);
    return g;
}

void Pool::leaveOffsets(OffsetGroup* g, const Vec3* offset) {
    std::erase(g->offsets, offset);
    // The last member takes the group with it, and g dangles from here on. Nothing is written, so
    // the property stays where it is.
    if (g->offsets.empty()) {
        std::erase_if(offsetGroups, [g](const auto& p) { return p.get() == g; });
        return;
    }
    if (*offset == Vec3{}) return;
    // The value stays as last written: the offset that left joins the rest.
    const Vec3 sum = sumOf(g->offsets);
    // If 15 was written from rest 10 with offsets 2 and 3, and the 3 leaves, the rest becomes 13
    // and the remaining sum 2. The next write continues from 15 without a jump.
    g->rest = g->written - sum;
    g->restRotation = (g->writtenRotation * Quat::euler(sum).inverse()).normalized();
    g->writtenSum = sum;
}

}  // namespace tween_detail

namespace {

// Circles around an axis from the local position found at begin, while drifting along the axis.
// The position is computed afresh from base at each step, so other changes to it during the tween
// are overwritten.
class SpiralTween final : public TransformTween {
public:
    SpiralTween(Transform& t, Vec3 axis, SpiralMode mode, float speed, float frequency, float depth)
        : TransformTween(t), axis(axis), mode(mode), speed(speed), frequency(frequency), depth(depth) {}

    bool begin() override {
        base = tr->localPosition();
        Vec3 a = axis.normalized();
        // A zero axis has no direction, so it falls back to y.
        if (a.sqrLength() == 0) a = {0, 1, 0};
        // The helper only has to be clearly not parallel to the axis, otherwise the cross product
        // would shrink towards zero; an axis close to x therefore uses y.
        Vec3 helper = std::fabs(a.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        u = Vec3::cross(a, helper).normalized();
        v = Vec3::cross(a, u);
        // The unit axis replaces the given one so that depth is a distance, whatever length the
        // caller's axis had.
        axis = a;
        return true;
    }
    void apply(float e, int increments) override {
        // Expand widens to the end; otherwise the radius peaks halfway and closes again. With
        // speed 1 and duration 2 the radius reaches 2 in the first case and 1 in the second.
        float grow = mode == SpiralMode::Expand ? e : (e <= 0.5f ? e : 1 - e);
        float r = speed * duration * grow;
        // frequency is the number of turns over the whole progress, not per second. Increments
        // shift the spiral along the axis by one depth each and leave the angle alone.
        float angle = 2 * kPi * frequency * e;
        Vec3 p = base + (u * std::cos(angle) + v * std::sin(angle)) * r +
                 axis * (depth * (e + static_cast<float>(increments)));
        if (snapping) p = snapValue(p);
        tr->setLocalPosition(p);
    }

    Vec3 axis;
    SpiralMode mode;
    float speed, frequency, depth;
    Vec3 base, u, v;
};

// Curve from p1 (t = 0) to p2 (t = 1); p0 and p3 only shape the slopes at those ends, which is why
// consecutive segments join smoothly.
Vec3 catmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
           0.5f;
}

Vec3 bezier(Vec3 p0, Vec3 c1, Vec3 c2, Vec3 p1, float t) {
    float u = 1 - t;
    return p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p1 * (t * t * t);
}

// Turns the path into a polyline once, in begin, and then moves along it by distance. Equal steps
// of progress cover equal lengths even where waypoints are unevenly spaced.
class PathTween final : public TweenBase {
public:
    PathTween(std::function<Vec3()> get, std::function<void(Vec3)> set, Path path)
        : get(std::move(get)), set(std::move(set)), path(std::move(path)) {}

    bool begin() override {
        Vec3 start = get();
        std::vector<Vec3> ctrl;
        ctrl.reserve(path.waypoints.size() + 1);
        ctrl.push_back(start);
        for (Vec3 w : path.waypoints) ctrl.push_back(relative ? start + w : w);
        for (Vec3& c : ctrl) {
            // Control points are flattened as well as waypoints, so the resulting curve stays in
            // the plane of the start point.
            if (pathMode == PathMode::SideScroller2D) c.z = start.z;
            if (pathMode == PathMode::TopDown2D) c.y = start.y;
        }
        // At least one step per segment; with none, a curved path would consist of its start
        // alone.
        int res = std::max(path.resolution, 1);
        samples.clear();
        samples.push_back(start);
        if (path.type == PathType::Linear) {
            samples.insert(samples.end(), ctrl.begin() + 1, ctrl.end());
        } else if (path.type == PathType::CatmullRom) {
            size_t n = ctrl.size();
            for (size_t i = 0; i + 1 < n; ++i) {
                // At the ends the missing neighbour is replaced by the end point itself. With
                // three points and i = 1, p3 is ctrl[2] again.
                Vec3 p0 = ctrl[i == 0 ? 0 : i - 1], p3 = ctrl[std::min(i + 2, n - 1)];
                for (int s = 1; s <= res; ++s)
                    samples.push_back(catmullRom(p0, ctrl[i], ctrl[i + 1], p3, static_cast<float>(s) / res));
            }
        } else {
            // The end of one piece is the start of the next: six waypoints and the start make
            // seven points, with pieces at 0 and 3.
            for (size_t i = 0; i + 3 < ctrl.size(); i += 3)
                for (int s = 1; s <= res; ++s)
                    samples.push_back(bezier(ctrl[i], ctrl[i + 1], ctrl[i + 2], ctrl[i + 3], static_cast<float>(s) / res));
        }
        // Running distance at each sample: (0, 0), (3, 4), (3, 10) give 0, 5, 11. It ascends but
        // may repeat where samples coincide.
        lengths.assign(samples.size(), 0);
        for (size_t i = 1; i < samples.size(); ++i)
            lengths[i] = lengths[i - 1] + Vec3::distance(samples[i - 1], samples[i]);
        return true;
    }
    float distance() const override { return lengths.empty() ? 0 : lengths.back(); }
    void apply(float e, int increments) override {
        Vec3 p = samples.back();
        float total = lengths.back();
        // A path without length, such as one with no waypoints, stays on its last sample and
        // avoids dividing by zero.
        if (total > 0) {
            float d = e * total;
            // Segment holding d; progress outside 0..1 runs on along the end segments.
            size_t i = static_cast<size_t>(std::upper_bound(lengths.begin(), lengths.end(), d) - lengths.begin());
            // At the very end upper_bound runs past the list, so the index is brought back to the
            // last segment. With lengths 0, 5, 11 and e = 0.5, d is 5.5, i is 2 and u is 0.5 / 6,
            // about 0.08.
            i = std::clamp<size_t>(i, 1, samples.size() - 1);
            while (i > 1 && lengths[i] == lengths[i - 1] && d <= lengths[i - 1]) --i;
            float seg = lengths[i] - lengths[i - 1];
            float u = seg > 0 ? (d - lengths[i - 1]) / seg : 1;
            p = Vec3::lerp(samples[i - 1], samples[i], u);
        }
        // Each increment moves the path by its own start-to-end offset, so a repeat begins where
        // the last one stopped.
        if (increments > 0) p += (samples.back() - samples.front()) * static_cast<float>(increments);
        if (snapping) p = snapValue(p);
        set(p);
    }

    std::function<Vec3()> get;
    std::function<void(Vec3)> set;
    Path path;
    std::vector<Vec3> samples;
    std::vector<float> lengths;
};

// Tweens a value known only through functions. get is called once, in begin; from then on the
// tween only sets, so outside changes to the value are overwritten.
template <class V>
class ValueTween final : public TweenBase {
public:
    ValueTween(std::function<V()> get, std::function<void(V)> set, V given)
        : set(std::move(set)), get(std::move(get)), given(given) {}

    bool begin() override {
        V cur = get();
        V target = relative ? addValue(cur, given) : given;
        start = from ? target : cur;
        end = from ? cur : target;
        return true;
    }
    float distance() const override { return distanceValue(start, end); }
    void apply(float e, int increments) override {
        V v = lerpValue(start, end, e + static_cast<float>(increments));
        set(snapping ? snapValue(v) : v);
    }

    // In the order an update reads them.
    V start{}, end{};
    std::function<void(V)> set;
    std::function<V()> get;
    V given;
};

// Sets snapping after construction, which spares the constructors a parameter, and returns the
// base type that add takes.
template <class K, class... A>
std::unique_ptr<TweenBase> make(bool snapping, A&&... args) {
    auto t = std::make_unique<K>(std::forward<A>(args)...);
    t->snapping = snapping;
    return t;
}

// One axis of a transform property; masked() reads only that axis of the target.
std::unique_ptr<TweenBase> axisTween(Transform& t, Prop p, uint8_t axis, float to, bool snap) {
    return make<VecTween>(snap, t, p, axis, Vec3{to, to, to}, false);
}

}  // namespace

// --- position ---

Tween Tweens::move(Transform& t, Vec3 to, float d, bool snap) {
    // Like the functions that follow, this only builds the tween and passes it with its duration
    // to add. The property itself is first read in begin.
    return add(make<VecTween>(snap, t, Prop::Position, kXYZ, to, false), d);
}
Tween Tweens::moveX(Transform& t, float to, float d, bool snap) {
    return add(axisTween(t, Prop::Position, kX, to, snap), d);
}
Tween Tweens::moveY(Transform& t, float to, float d, bool snap) {
    return add(axisTween(t, Prop::Position, kY, to, snap), d);
}
Tween Tweens::moveZ(Transform& t, float to, float d, bool snap) {
    return add(axisTween(t, Prop::Position, kZ, to, snap), d);
}
Tween Tweens::localMove(Transform& t, Vec3 to, float d, bool snap) {
    return add(make<VecTween>(snap, t, Prop::LocalPosition, kXYZ, to, false), d);
}
Tween Tweens::localMoveX(Transform& t, float to, float d, bool snap) {
    return add(axisTween(t, Prop::LocalPosition, kX, to, snap), d);
}
Tween Tweens::localMoveY(Transform& t, float to, float d, bool snap) {
    return add(axisTween(t, Prop::LocalPosition, kY, to, snap), d);
}
Tween Tweens::localMoveZ(Transform& t, float to, float d, bool snap) {
    return add(axisTween(t, Prop::LocalPosition, kZ, to, snap), d);
}
// The final true makes the tween blendable, so two of these on one transform add up.
Tween Tweens::blendableMoveBy(Transform& t, Vec3 by, float d, bool snap) {
    return add(make<VecTween>(snap, t, Prop::Position, kXYZ, by, true), d);
}
Tween Tweens::blendableLocalMoveBy(Transform& t, Vec3 by, float d, bool snap) {
    return add(make<VecTween>(snap, t, Prop::LocalPosition, kXYZ, by, true), d);
}

// --- rotation and scale ---

Tween Tweens::rotate(Transform& t, Vec3 to, float d, RotateMode mode) {
    // The first false is make's snapping flag, the second selects world rotation over local.
    return add(make<RotateTween>(false, t, false, to, mode), d);
}
Tween Tweens::localRotate(Transform& t, Vec3 to, float d, RotateMode mode) {
    return add(make<RotateTween>(false, t, true, to, mode), d);
}
Tween Tweens::rotateQuaternion(Transform& t, Quat to, float d) {
    return add(make<RotateTween>(false, t, false, to), d);
}
Tween Tweens::localRotateQuaternion(Transform& t, Quat to, float d) {
    return add(make<RotateTween>(false, t, true, to), d);
}
Tween Tweens::scale(Transform& t, Vec3 to, float d) {
    return add(make<VecTween>(false, t, Prop::LocalScale, kXYZ, to, false), d);
}
Tween Tweens::scaleX(Transform& t, float to, float d) {
    return add(axisTween(t, Prop::LocalScale, kX, to, false), d);
}
Tween Tweens::scaleY(Transform& t, float to, float d) {
    return add(axisTween(t, Prop::LocalScale, kY, to, false), d);
}
Tween Tweens::scaleZ(Transform& t, float to, float d) {
    return add(axisTween(t, Prop::LocalScale, kZ, to, false), d);
}

// --- punch, shake, spiral ---

Tween Tweens::punchPosition(Transform& t, Vec3 punch, float d, int vibrato, float elasticity, bool snap) {
    return add(make<PunchTween>(snap, t, false, punch, vibrato, elasticity), d);
}
Tween Tweens::punchScale(Transform& t, Vec3 punch, float d, int vibrato, float elasticity) {
    return add(make<PunchTween>(false, t, true, punch, vibrato, elasticity), d);
}
Tween Tweens::shakePosition(Transform& t, float d, Vec3 strength, int vibrato, float randomness, bool snap,
                            bool fadeOut) {
    return add(make<ShakeTween>(snap, t, false, strength, vibrato, randomness, fadeOut), d);
}
Tween Tweens::shakeRotation(Transform& t, float d, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    // strength holds Euler angles per axis here, which the group turns into a rotation on top of
    // the rest.
    return add(make<ShakeTween>(false, t, true, strength, vibrato, randomness, fadeOut), d);
}
Tween Tweens::spiral(Transform& t, float d, Vec3 axis, SpiralMode mode, float speed, float frequency, float depth,
                     bool snap) {
    return add(make<SpiralTween>(snap, t, axis, mode, speed, frequency, depth), d);
}

// --- path ---

Tween Tweens::path(std::function<Vec3()> get, std::function<void(Vec3)> set, Path p, float d, PathMode mode) {
    // Calling an empty std::function throws, so missing ones are caught here, before an update
    // could reach them.
    if (!get || !set) {
        logError("tweens: a path tween needs a getter and a setter");
        return {};
    }
    if (p.type == PathType::CubicBezier && p.waypoints.size() % 3 != 0) {
        logError("tweens: a cubic Bezier path takes waypoints in threes (control, control, end), got " +
                 std::to_string(p.waypoints.size()));
        return {};
    }
    auto t = make<PathTween>(false, std::move(get), std::move(set), std::move(p));
    // Has to be set before begin, which flattens the path according to it.
    t->pathMode = mode;
    return add(std::move(t), d);
}

// --- colours and values ---

Tween Tweens::color(Component& owner, std::function<Color()> get, std::function<void(Color)> set, Color end,
                    float d) {
    return to(std::move(get), std::move(set), end, d).setTarget(owner);
}

// Built on a float tween of the alpha channel alone.
Tween Tweens::fade(Component& owner, std::function<Color()> get, std::function<void(Color)> set, float alpha,
                   float d) {
    auto getA = [get] { return get().a; };
    auto setA = [get, set](float a) {
        // The colour is fetched again for each step, so red, green and blue keep what another
        // tween or script gave them.
        Color c = get();
        c.a = a;
        set(c);
    };
    // The explicit function types select the float overload of to.
    return to(std::function<float()>(getA), std::function<void(float)>(setA), alpha, d).setTarget(owner);
}

namespace {
// Logs the problem itself; the callers only have to return an empty Tween.
template <class V>
bool validFunctions(const std::function<V()>& get, const std::function<void(V)>& set) {
    if (get && set) return true;
    logError("tweens: a value tween needs a getter and a setter");
    return false;
}
}  // namespace

// The four overloads differ only in the value type, which picks the matching lerp, add, distance
// and snap helpers at compile time.
Tween Tweens::to(std::function<float()> get, std::function<void(float)> set, float v, float d) {
    if (!validFunctions(get, set)) return {};
    return add(make<ValueTween<float>>(false, std::move(get), std::move(set), v), d);
}
Tween Tweens::to(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 v, float d) {
    if (!validFunctions(get, set)) return {};
    return add(make<ValueTween<Vec2>>(false, std::move(get), std::move(set), v), d);
}
Tween Tweens::to(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 v, float d) {
    if (!validFunctions(get, set)) return {};
    return add(make<ValueTween<Vec3>>(false, std::move(get), std::move(set), v), d);
}
Tween Tweens::to(std::function<Color()> get, std::function<void(Color)> set, Color v, float d) {
    if (!validFunctions(get, set)) return {};
    return add(make<ValueTween<Color>>(false, std::move(get), std::move(set), v), d);
}

}  // namespace clamber
