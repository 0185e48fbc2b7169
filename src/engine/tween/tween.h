// Tweens: values that move from where they are to where they should be over
// time, on transforms, colours and anything with a getter and a setter.
//
//   Tweens& tw = Tweens::of(world);
//   tw.localMoveY(label.transform(), 3, 1.5f)
//       .setEase(Ease::OutBack)
//       .setLink(owner)                       // dies with owner, never completes
//       .onComplete([&] { label.setActive(false); });
//
// Lifetime and timing
//   - Creating a tween never moves anything. The tween begins at the
//     library's next update once its delay is over: only then does it read
//     its start value (so relative and speed-based values are resolved then).
//   - Every update advances a tween by that update's delta: game time for
//     normal tweens, unscaled time for tweens that ignore the time scale, and
//     one physics step (fixedDeltaTime) for tweens that update in the physics
//     step. A tween created between frames gets the whole next delta; one
//     created inside an update callback waits for the next update.
//   - A tween ends when it completes (after its last loop; never for -1
//     loops), when it is killed, when its target or linked object is
//     destroyed, or with the world. onComplete fires once, after the last
//     loop, and never for a killed tween. An ended tween's handle tests dead.
//     With setAutoKill(false) a completed tween stays (handle alive) so that
//     it can be restarted, and reports each completion again; it ends when
//     killed or with its target or link.
//   - A tween on a transform stops by itself when the transform's object is
//     destroyed. A getter/setter tween only knows to stop if it has a target
//     or a link: give it one whenever the setter touches an object.
//
// Defaults: duration as given; ease OutQuad (Tweens::defaultEase); 1 loop of
// Restart; no delay; absolute end values; not speed-based; updates every
// frame on game time; no link, target = the tweened object (if any).
//
// Relative, from and speed-based are read once, when the tween begins (a
// restart keeps the start and duration found then); the delay is read when
// it begins and on restart; every other option acts at once. Calls on a dead
// handle do nothing.
//
// Allocation: creating a tween allocates; a steady frame of running tweens
// allocates nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/world.h"
#include "engine/tween/ease.h"

namespace clamber {

enum class LoopType {
    Restart,      // each cycle starts again from the start value
    Yoyo,         // every second cycle plays backwards
    Incremental,  // each cycle starts where the previous one ended
};
enum class UpdateType {
    Normal,  // in the frame's update, after onUpdate and routines
    Fixed,   // in the physics step, before the physics world (bodies)
};
enum class RotateMode {
    Fast,           // each Euler angle the shortest way, never more than 360 degrees
    FastBeyond360,  // the angles as given: 0 to 720 turns twice
};
enum class SpiralMode { Expand, ExpandThenContract };
enum class PathType { Linear, CatmullRom, CubicBezier };
// Which coordinates of the waypoints a path follows: all three (Ignore,
// Full3D), x and z keeping the start's y (TopDown2D) or x and y keeping the
// start's z (SideScroller2D).
enum class PathMode { Ignore, Full3D, TopDown2D, SideScroller2D };
enum class LinkBehaviour { KillOnDestroy };

template <> struct EnumNames<LoopType> { static constexpr std::array names{"Restart", "Yoyo", "Incremental"}; };
template <> struct EnumNames<UpdateType> { static constexpr std::array names{"Normal", "Fixed"}; };
template <> struct EnumNames<RotateMode> { static constexpr std::array names{"Fast", "FastBeyond360"}; };
template <> struct EnumNames<SpiralMode> { static constexpr std::array names{"Expand", "ExpandThenContract"}; };
template <> struct EnumNames<PathType> { static constexpr std::array names{"Linear", "CatmullRom", "CubicBezier"}; };
template <> struct EnumNames<PathMode> {
    static constexpr std::array names{"Ignore", "Full3D", "TopDown2D", "SideScroller2D"};
};
template <> struct EnumNames<LinkBehaviour> { static constexpr std::array names{"KillOnDestroy"}; };

// Waypoints for a path tween. The path starts at the value the tween reads
// when it begins and then passes the waypoints in order.
//   Linear      straight lines between the points
//   CatmullRom  a smooth curve through every point
//   CubicBezier points in threes: control, control, end of each segment
// Curved segments are sampled `resolution` times (at least 1); the tween
// moves at constant speed along the sampled line.
struct Path {
    PathType type = PathType::Linear;
    std::vector<Vec3> waypoints;
    int resolution = 10;
    std::optional<Color> gizmoColor = {};  // for drawing the path in debug views
};

namespace tween_detail {
class TweenBase;
struct Pool;
}  // namespace tween_detail

// A checked handle to a tween: copyable, cheap, tests dead once the tween
// has ended. Every setter returns the handle for chaining.
class Tween {
public:
    Tween() = default;

    bool alive() const { return get() != nullptr; }
    explicit operator bool() const { return alive(); }

    // --- options ---
    Tween& setEase(Ease ease);
    // overshoot: Back's overshoot, Elastic's amplitude or the number of flashes.
    Tween& setEase(Ease ease, float overshoot, float period = 0);
    // Replaces the ease; an empty curve keeps the ease.
    Tween& setEase(const EaseCurve& curve);
    Tween& setEase(std::shared_ptr<const EaseCurve> curve);
    // loops: number of cycles; 1 plays once, -1 (or any negative) repeats
    // without end; 0 counts as 1.
    Tween& setLoops(int loops, LoopType type = LoopType::Restart);
    Tween& setDelay(float seconds);
    // The end value is an offset from the start value.
    Tween& setRelative(bool on = true);
    // The duration given at creation is a speed in units (degrees for
    // rotations) per second; a speed of 0 or less makes the tween instant.
    Tween& setSpeedBased(bool on = true);
    // The tween runs from the given value to the current one (punch, shake,
    // spiral, path and blendable moves ignore it).
    Tween& setFrom(bool on = true);
    // Rounds the tweened values to whole numbers (colours ignore it).
    Tween& setSnapping(bool on = true);
    Tween& setUpdate(UpdateType type, bool ignoreTimeScale = false);
    // Normal updates on the clock that ignores the time scale.
    Tween& setUpdate(bool ignoreTimeScale) { return setUpdate(UpdateType::Normal, ignoreTimeScale); }
    // Destroying the object kills the tween.
    Tween& setLink(Object& o, LinkBehaviour behaviour = LinkBehaviour::KillOnDestroy);
    // The object or component that kills by target look for; the tween also
    // stops when its target is destroyed.
    Tween& setTarget(Object& o);
    Tween& setTarget(Component& c);
    Tween& setAutoKill(bool on);
    // Path tweens: the mode, and whether the setter drives a rigid body
    // (stored for the caller's setter; it changes nothing here).
    Tween& setPathOptions(PathMode mode, bool drivesRigidBody = false);
    // Fires once after the last loop; never for a killed tween.
    Tween& onComplete(std::function<void()> f);

    // --- control ---
    void kill();        // ends it now; no completion
    void complete();    // jumps to the end of the last loop (of the current cycle when endless) and completes
    void pause();
    void play();        // resumes a paused tween
    // Back to the start of the first loop (and of the delay if asked), then
    // plays; a tween that had begun keeps its start value.
    void restart(bool includeDelay = true);

    // --- state (zeros on a dead handle) ---
    bool isPlaying() const;
    bool isComplete() const;     // only seen with setAutoKill(false)
    float duration() const;      // of one cycle; known once begun when speed-based
    float elapsed() const;       // seconds into the loops, without the delay
    int completedLoops() const;
    bool drivesRigidBody() const;
    PathMode pathMode() const;
    const void* target() const;  // the target's address, for comparisons

private:
    friend class Tweens;
    Tween(std::weak_ptr<tween_detail::Pool> pool, uint32_t index, uint32_t gen)
        : pool_(std::move(pool)), index_(index), gen_(gen) {}
    tween_detail::TweenBase* get() const;

    std::weak_ptr<tween_detail::Pool> pool_;
    uint32_t index_ = 0, gen_ = 0;
};

// The world's tweening library (a System at order 100). All durations are
// seconds; positions are in world units, angles in degrees.
class Tweens : public System {
public:
    explicit Tweens(World& world);
    ~Tweens() override;

    // The instance of a world, or of the running world.
    static Tweens& of(World& world);
    static Tweens& current();

    static constexpr Ease defaultEase = Ease::OutQuad;

    // --- transform position ---
    Tween move(Transform& t, Vec3 to, float duration, bool snapping = false);
    Tween moveX(Transform& t, float to, float duration, bool snapping = false);
    Tween moveY(Transform& t, float to, float duration, bool snapping = false);
    Tween moveZ(Transform& t, float to, float duration, bool snapping = false);
    Tween localMove(Transform& t, Vec3 to, float duration, bool snapping = false);
    Tween localMoveX(Transform& t, float to, float duration, bool snapping = false);
    Tween localMoveY(Transform& t, float to, float duration, bool snapping = false);
    Tween localMoveZ(Transform& t, float to, float duration, bool snapping = false);
    // Moves by an offset, adding each step's change to wherever the object
    // is, so that several on one object (and other movement) add up.
    Tween blendableMoveBy(Transform& t, Vec3 by, float duration, bool snapping = false);
    Tween blendableLocalMoveBy(Transform& t, Vec3 by, float duration, bool snapping = false);

    // --- rotation ---
    Tween rotate(Transform& t, Vec3 toEuler, float duration, RotateMode mode = RotateMode::Fast);
    Tween localRotate(Transform& t, Vec3 toEuler, float duration, RotateMode mode = RotateMode::Fast);
    Tween rotateQuaternion(Transform& t, Quat to, float duration);
    Tween localRotateQuaternion(Transform& t, Quat to, float duration);

    // --- local scale ---
    Tween scale(Transform& t, Vec3 to, float duration);
    Tween scale(Transform& t, float uniform, float duration) { return scale(t, Vec3{uniform, uniform, uniform}, duration); }
    Tween scaleX(Transform& t, float to, float duration);
    Tween scaleY(Transform& t, float to, float duration);
    Tween scaleZ(Transform& t, float to, float duration);

    // Punches and shakes add up: each is an offset over the value its local
    // property (position, scale, rotation) rests at, so any number of them
    // overlapping on one transform end exactly where it was before the first
    // began. A change of that value by anything else meanwhile moves the rest
    // along. A killed one leaves its offset where it was.

    // --- punch: springs towards base + punch and settles back on base ---
    // vibrato: extra swings after the first (0 = one bump out and back);
    // elasticity 0..1: how far each swing goes past the base, against the
    // punch, relative to the swing towards it. The swings die down linearly.
    Tween punchPosition(Transform& t, Vec3 punch, float duration, int vibrato = 10,
                        float elasticity = 1, bool snapping = false);
    Tween punchScale(Transform& t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);

    // --- shake of the local position or rotation, back at the start at the end ---
    // strength: largest offset per axis (units or degrees); a float is the
    // same on every axis. vibrato: direction changes per second (at least
    // two in all). randomness 0..180: how far each new direction may turn
    // away from the exact opposite of the previous one. fadeOut: the offsets
    // shrink linearly towards the end.
    Tween shakePosition(Transform& t, float duration, Vec3 strength, int vibrato = 10,
                        float randomness = 90, bool snapping = false, bool fadeOut = true);
    Tween shakePosition(Transform& t, float duration, float strength = 1, int vibrato = 10,
                        float randomness = 90, bool snapping = false, bool fadeOut = true) {
        return shakePosition(t, duration, Vec3{strength, strength, strength}, vibrato, randomness, snapping, fadeOut);
    }
    Tween shakeRotation(Transform& t, float duration, Vec3 strength, int vibrato = 10,
                        float randomness = 90, bool fadeOut = true);
    Tween shakeRotation(Transform& t, float duration, float strength = 90, int vibrato = 10,
                        float randomness = 90, bool fadeOut = true) {
        return shakeRotation(t, duration, Vec3{strength, strength, strength}, vibrato, randomness, fadeOut);
    }

    // --- spiral of the local position around `axis` through the start ---
    // frequency: turns over the whole spiral; speed: how fast the radius
    // grows, units per second; depth: travel along the axis over the whole
    // spiral. ExpandThenContract widens for the first half and comes back to
    // the axis at the end.
    Tween spiral(Transform& t, float duration, Vec3 axis = {0, 1, 0}, SpiralMode mode = SpiralMode::Expand,
                 float speed = 1, float frequency = 10, float depth = 0, bool snapping = false);

    // --- path through waypoints, read and written through functions ---
    // A cubic Bezier path whose waypoint count is not a multiple of three is
    // refused: an error is logged and the handle is dead.
    Tween path(std::function<Vec3()> get, std::function<void(Vec3)> set, Path path, float duration,
               PathMode mode = PathMode::Full3D);

    // --- colour of an image, sprite or anything with a colour ---
    // The owner is the tween's target: the tween stops when it is destroyed.
    Tween color(Component& owner, std::function<Color()> get, std::function<void(Color)> set, Color end,
                float duration);
    // Only the alpha; r, g and b stay free to change meanwhile.
    Tween fade(Component& owner, std::function<Color()> get, std::function<void(Color)> set, float toAlpha,
               float duration);

    // --- anything through a getter and a setter ---
    Tween to(std::function<float()> get, std::function<void(float)> set, float end, float duration);
    Tween to(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 end, float duration);
    Tween to(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration);
    Tween to(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);

    // --- kills: return how many tweens ended ---
    // complete = true completes them instead (end values, onComplete); tweens
    // that those completions start are left running.
    int kill(const Object& target, bool complete = false);
    int kill(const Transform& target, bool complete = false) { return kill(target.object(), complete); }
    int kill(const Component& target, bool complete = false);
    int killAll(bool complete = false);
    // Live tweens (including ones waiting for their delay) of a target.
    int count(const void* target) const;
    int count() const;  // all live tweens

    // --- System ---
    void fixedStep(World& world) override;
    void update(World& world) override;

    // Advances the tweens of one group by hand (tests, tools): Fixed ones by
    // `scaled`, Normal ones by `scaled` or `unscaled` as they ask.
    void advance(UpdateType group, float scaled, float unscaled);

private:
    Tween add(std::unique_ptr<tween_detail::TweenBase> t, float duration);
    int killTarget(const void* key, bool complete);

    World& world_;
    std::shared_ptr<tween_detail::Pool> pool_;
};

}  // namespace clamber
