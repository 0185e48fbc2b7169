/*
 * Tests the tween system of a World, where a tween moves a value towards an end over time and a
 * Tween handle controls it. Each test creates tweens through Tweens::of, lets frames pass and
 * compares positions, values and the number of completions with figures worked out by hand.
 * Handles are used after their tween, target or even world has gone, and must then do nothing.
 * Linear easing is set wherever a value is checked partway, since only then is progress equal to
 * the share of time passed.
 */
#include <gtest/gtest.h>

#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/tween/tween.h"

namespace clamber {
namespace {

// Frames of 1/8 s: exact in binary, so sums land on whole seconds.
constexpr double kFrame = 0.125;

class TweenTest : public ::testing::Test {
protected:
    // Advances a whole number of frames, rounded to the nearest, so callers should pass multiples
    // of 0.125: 2.375 s gives 19 frames.
    void run(double seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) world.frame(kFrame);
    }
    // Adds a completion callback that raises the fixture's counter. Tests with several counted
    // tweens share that counter, so they check totals, or set it to 0 between cases.
    Tween counted(Tween t) {
        return t.onComplete([this] { ++completions; });
    }
    Vec3 pos() const { return obj->transform().position(); }

    // The world comes first because the two members after it are initialised from it, in the order
    // they are declared.
    World world;
    Tweens& tw = Tweens::of(world);
    Object* obj = world.createObject("Mover");
    int completions = 0;
};

TEST_F(TweenTest, LinearMoveTakesOneSecondAndCompletesOnce) {
    Tween t = counted(tw.move(obj->transform(), {10, 0, 0}, 1).setEase(Ease::Linear));
    EXPECT_EQ(pos(), Vec3{});  // creating moves nothing
    run(0.5);
    EXPECT_NEAR(pos().x, 5, 1e-4);
    EXPECT_TRUE(t.alive());
    EXPECT_EQ(completions, 0);
    run(0.5);
    EXPECT_EQ(pos(), (Vec3{10, 0, 0}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t.alive());
    // One more second shows that a finished tween does not report its end again.
    run(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tw.count(), 0);
}

TEST_F(TweenTest, LoopsEndWhereTheirTypeSaysAndCompleteAfterTheLastOnly) {
    struct Case { const char* name; int loops; LoopType type; float midX; float endX; };
    // After one second each tween stands at the start of its second cycle: yoyo turns round at 10,
    // restart is back at 0, and incremental goes on from 10. Three incremental cycles of 10 end at
    // 30.
    const Case cases[] = {
        {"yoyo twice", 2, LoopType::Yoyo, 10, 0},
        {"restart twice", 2, LoopType::Restart, 0, 10},
        {"incremental thrice", 3, LoopType::Incremental, 10, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The end value is a position and not a distance, so each case needs the same starting
        // point.
        obj->transform().setPosition({});
        completions = 0;
        counted(tw.move(obj->transform(), {10, 0, 0}, 1).setEase(Ease::Linear).setLoops(c.loops, c.type));
        run(1);
        EXPECT_NEAR(pos().x, c.midX, 1e-4);  // at the start of the second cycle
        EXPECT_EQ(completions, 0);
        run(c.loops - 1);
        EXPECT_NEAR(pos().x, c.endX, 1e-4);
        EXPECT_EQ(completions, 1);
        run(1);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    Tween t = counted(tw.move(obj->transform(), {10, 0, 0}, 0.5f).setLoops(-1, LoopType::Yoyo));
    run(20);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(t.alive());
    // 20 s divided by 0.5 s a cycle gives 40.
    EXPECT_EQ(t.completedLoops(), 40);
}

TEST_F(TweenTest, SpeedBasedDurationComesFromTheDistance) {
    // Speed-based, the 2 is read as units per second, so 10 units take 5 s. That length is known
    // once the tween has begun and read its start.
    Tween t = counted(tw.move(obj->transform(), {10, 0, 0}, 2).setSpeedBased().setEase(Ease::Linear));
    run(2.5);
    EXPECT_NEAR(pos().x, 5, 1e-4);
    EXPECT_FLOAT_EQ(t.duration(), 5);
    // Brings the time to 4.875 s, one frame short of the end.
    run(2.375);
    EXPECT_EQ(completions, 0);
    run(kFrame);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(pos().x, 10);
}

TEST_F(TweenTest, DelayHoldsTheStartAndShiftsTheEnd) {
    // The move takes place from 0.5 s to 1.5 s. The second tween waits for 0.3 s, which falls
    // inside a frame: by 0.5 s it has moved for 0.2 s, so it stands at 2.
    counted(tw.move(obj->transform(), {10, 0, 0}, 1).setEase(Ease::Linear).setDelay(0.5f));
    Object* offBeat = world.createObject("OffBeat");
    tw.move(offBeat->transform(), {10, 0, 0}, 1).setEase(Ease::Linear).setDelay(0.3f);
    run(0.5);
    EXPECT_EQ(pos().x, 0);
    EXPECT_NEAR(offBeat->transform().position().x, 2, 1e-4);  // the frame's time past the delay counts
    run(0.25);
    EXPECT_NEAR(pos().x, 2.5, 1e-4);
    run(0.625);
    // Now at 1.375 s, one frame before the end.
    EXPECT_EQ(completions, 0);
    run(0.125);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, StartValueIsReadWhenTheTweenBegins) {
    // Moved by hand during the delay: the tween starts from there, relative
    // end values too.
    Tween t = tw.localMove(obj->transform(), {3, 0, 0}, 1).setRelative().setDelay(0.25f).setEase(Ease::Linear);
    obj->transform().setLocalPosition({2, 0, 0});
    run(2);
    // The start read after the delay is 2, and the relative 3 is added to it. A start read at
    // creation would have ended at 3.
    EXPECT_NEAR(pos().x, 5, 1e-5);
    // From: jumps to the given value when it begins and comes back.
    tw.localMove(obj->transform(), {0, 0, 0}, 1).setFrom().setEase(Ease::Linear);
    // The jump waits for the first update, so the position is unchanged here. Halfway back from 0
    // to 5 it is then 2.5.
    EXPECT_NEAR(pos().x, 5, 1e-5);
    run(0.5);
    EXPECT_NEAR(pos().x, 2.5, 1e-4);
    run(0.5);
    EXPECT_NEAR(pos().x, 5, 1e-5);
}

TEST_F(TweenTest, DestroyedLinkOrTargetStopsTheTweenWithoutCompletion) {
    // The tween moves one object but is linked to another, so each of the two can be destroyed in
    // turn. Either one ends it.
    for (bool destroyLink : {true, false}) {
        SCOPED_TRACE(destroyLink ? "link" : "target");
        completions = 0;
        Object* mover = world.createObject("Moved");
        Object* runner = world.createObject("Runner");
        Tween t = counted(tw.move(mover->transform(), {10, 0, 0}, 1).setLink(*runner));
        run(0.5);
        float x = mover->transform().position().x;
        world.destroy(destroyLink ? runner : mover);
        run(1);
        EXPECT_FALSE(t.alive());
        EXPECT_EQ(completions, 0);
        if (destroyLink) {
            // With the link gone the mover still exists and must stay where it was, neither
            // finishing the move nor going back.
            EXPECT_EQ(mover->transform().position().x, x);
            // The object that was not destroyed is removed here, so that nothing carries over into
            // the second pass.
            world.destroy(mover);
        } else {
            world.destroy(runner);
        }
        run(kFrame);
    }
}

TEST_F(TweenTest, TimeScaleStopsScaledTweensOnly) {
    Object* other = world.createObject("Unscaled");
    Object* fixed = world.createObject("Fixed");
    // The three tweens differ only in their clock: scaled frame time, unscaled frame time and
    // physics steps. A time scale of 0 must hold the first and the third.
    Tween scaled = counted(tw.move(obj->transform(), {10, 0, 0}, 1));
    Tween unscaled = counted(tw.move(other->transform(), {10, 0, 0}, 1).setUpdate(true));
    Tween inStep = counted(tw.move(fixed->transform(), {10, 0, 0}, 1).setUpdate(UpdateType::Fixed));
    world.time().timeScale = 0;
    run(2);
    EXPECT_EQ(pos().x, 0);
    EXPECT_EQ(fixed->transform().position().x, 0);
    EXPECT_EQ(other->transform().position().x, 10);
    EXPECT_EQ(completions, 1);
    world.time().timeScale = 1;
    // Frames of 0.125 s do not divide evenly into physics steps of 0.02 s, so the extra quarter
    // second makes sure that the fixed tween reaches its end.
    run(1.25);
    EXPECT_EQ(completions, 3);
}

TEST_F(TweenTest, FixedTweensAdvanceByPhysicsSteps) {
    Tween t = tw.moveX(obj->transform(), 10, 1, false).setEase(Ease::Linear).setUpdate(UpdateType::Fixed);
    world.frame(0.05);  // two steps of 0.02 owed, 0.01 carried
    // Two steps make 0.04 s, which at 10 units a second is 0.4. Following the frame's own 0.05 s
    // would give 0.5.
    EXPECT_NEAR(pos().x, 0.4, 1e-4);
    EXPECT_NEAR(t.elapsed(), 0.04, 1e-6);
}

TEST_F(TweenTest, SnappingRoundsOnlyWhenAsked) {
    Object* plain = world.createObject("Plain");
    tw.move(obj->transform(), {10, 7, 0}, 1, true).setEase(Ease::InOutSine);
    tw.move(plain->transform(), {10, 7, 0}, 1, false).setEase(Ease::InOutSine);
    float value = 0.3f;
    // Snapping can be asked for by an argument, as above, or by this call on a tween of a plain
    // value.
    tw.to([&] { return value; }, [&](float v) { value = v; }, 4.4f, 1).setSnapping();
    bool plainFraction = false;
    for (int i = 0; i < 8; ++i) {
        world.frame(kFrame);
        EXPECT_EQ(pos().x, std::round(pos().x));
        EXPECT_EQ(pos().y, std::round(pos().y));
        EXPECT_EQ(value, std::round(value));
        // One fraction in eight frames is enough. It shows that the same move has fractions to
        // round, without which the checks above would prove little.
        plainFraction |= plain->transform().position().x != std::round(plain->transform().position().x);
    }
    EXPECT_TRUE(plainFraction);
    // The end value is rounded as well: 4.4 becomes 4.
    EXPECT_EQ(value, 4);
}

TEST_F(TweenTest, AxisTweensLeaveTheOtherAxesFree) {
    Tween t = tw.localMoveY(obj->transform(), 4, 1).setEase(Ease::Linear);
    tw.scaleX(obj->transform(), 3, 1).setEase(Ease::Linear);
    run(0.5);
    // Sets x and z by hand while y keeps the value the tween gave it. A tween that wrote the whole
    // position would undo this.
    obj->transform().setLocalPosition({7, obj->transform().localPosition().y, 1});
    run(0.5);
    EXPECT_EQ(obj->transform().localPosition(), (Vec3{7, 4, 1}));
    EXPECT_EQ(obj->transform().localScale(), (Vec3{3, 1, 1}));
}

TEST_F(TweenTest, BlendableMovesAddUp) {
    tw.blendableMoveBy(obj->transform(), {10, 0, 0}, 1).setEase(Ease::OutQuad);
    tw.blendableMoveBy(obj->transform(), {0, 5, 0}, 2).setEase(Ease::InCubic);
    // The second cycle takes back the -4 of the first, so this tween adds nothing by the end and x
    // comes to 10.
    tw.blendableMoveBy(obj->transform(), {-4, 0, 0}, 0.5f).setLoops(2, LoopType::Yoyo);
    run(0.5);
    obj->transform().translate({0, 0, 3});  // moved by something else meanwhile
    run(1.5);
    Vec3 p = pos();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 5, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);
}

TEST_F(TweenTest, RotationsTakeTheWayTheirModeSays) {
    struct Case { const char* name; float from, to; RotateMode mode; bool relative; float half; };
    // The last number is the angle at half time. From 350 to 10 the short way is 20 degrees
    // forward, so half is 360, or 0. A target of 450 counts as 90 in Fast mode. Beyond 360, half
    // of 720 is one full turn, again 0, and the relative turn of 270 is not shortened.
    const Case cases[] = {
        {"fast across zero", 350, 10, RotateMode::Fast, false, 0},
        {"fast wraps big targets", 0, 450, RotateMode::Fast, false, 45},
        {"beyond 360 turns twice", 0, 720, RotateMode::FastBeyond360, false, 0},
        {"relative by 270", 0, 270, RotateMode::Fast, true, 135},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        obj->transform().setEulerAngles({0, 0, c.from});
        Tween t = tw.rotate(obj->transform(), {0, 0, c.to}, 1, c.mode).setEase(Ease::Linear).setRelative(c.relative);
        run(0.5);
        // The difference is taken around the circle, so 359.99 counts as close to 0.
        EXPECT_NEAR(std::fabs(deltaAngle(obj->transform().eulerAngles().z, c.half)), 0, 1e-2);
        run(0.5);
        // A relative turn ends at from + to, any other at to. Full turns do not matter for the
        // comparison.
        EXPECT_NEAR(std::fabs(deltaAngle(obj->transform().eulerAngles().z, c.from + (c.relative ? c.to : c.to - c.from))), 0, 1e-2);
    }
    Quat target = Quat::euler(0, 0, 90);
    tw.localRotateQuaternion(obj->transform(), target, 1);
    run(1);
    EXPECT_NEAR(Quat::angle(obj->transform().localRotation(), target), 0, 1e-2);

    // Incremental quaternion loops turn one more step per cycle: 30 degrees, three times.
    obj->transform().setRotation(Quat::identity());
    tw.rotateQuaternion(obj->transform(), Quat::euler(0, 0, 30), 1).setEase(Ease::Linear).setLoops(3, LoopType::Incremental);
    run(1.5);
    // One and a half cycles of 30 degrees; three whole ones reach 90.
    EXPECT_NEAR(Quat::angle(obj->transform().rotation(), Quat::euler(0, 0, 45)), 0, 1e-2);
    run(1.5);
    EXPECT_NEAR(Quat::angle(obj->transform().rotation(), Quat::euler(0, 0, 90)), 0, 1e-2);
}

TEST_F(TweenTest, PunchesAndShakesSettleBackWhereTheyStarted) {
    // A fixed seed makes the shakes the same on each run.
    random().seed(7);
    const Vec3 start{1, 2, 0};
    // The two flags tell which part of the transform to watch; with both false it is the position.
    struct Case { const char* name; std::function<Tween(Transform&)> make; bool scale, rotation; };
    const Case cases[] = {
        {"punch position", [&](Transform& t) { return tw.punchPosition(t, {0, 2, 0}, 1); }, false, false},
        {"punch scale", [&](Transform& t) { return tw.punchScale(t, {0.5f, 0.5f, 0}, 1, 6, 0.5f); }, true, false},
        {"shake position", [&](Transform& t) { return tw.shakePosition(t, 1, 3.0f); }, false, false},
        {"shake rotation", [&](Transform& t) { return tw.shakeRotation(t, 1, Vec3{0, 0, 90}); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* o = world.createObject(c.name);
        o->transform().setLocalPosition(start);
        c.make(o->transform()).setEase(Ease::Linear);
        bool moved = false;
        // Seven of the eight frames, so the effect is still under way in each of them; the eighth,
        // after the loop, ends it.
        for (int i = 0; i < 7; ++i) {
            world.frame(kFrame);
            Transform& t = o->transform();
            // Collected over the frames, because a swing may pass through its starting point just
            // when a frame is looked at.
            moved |= c.scale ? t.localScale() != Vec3::one()
                   : c.rotation ? Quat::angle(t.localRotation(), Quat::identity()) > 1 : t.localPosition() != start;
            if (!c.scale && !c.rotation) {
                Vec3 d = t.localPosition() - start;
                // No axis may go beyond the shake's strength of 3. The small excess allows for
                // rounding, and the position punch of 2 stays below it anyway.
                EXPECT_LE(std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}), 3.0001f);
            }
        }
        EXPECT_TRUE(moved);
        world.frame(kFrame);
        // Position and scale must come back exactly, not just closely, or repeated effects would
        // make an object drift.
        EXPECT_EQ(o->transform().localPosition(), start);
        EXPECT_EQ(o->transform().localScale(), Vec3::one());
        EXPECT_NEAR(Quat::angle(o->transform().localRotation(), Quat::identity()), 0, 1e-3);
    }
}

TEST_F(TweenTest, OverlappingPunchesAndShakesAddUpAndEndAtRest) {
    random().seed(11);
    const Vec3 start{1, 2, 0};
    // Starting from a turned object shows that effects settle at the rotation they found and not
    // at zero.
    const Quat turned = Quat::euler(0, 0, 30);
    struct Case {
        const char* name;
        std::function<void(Transform&)> first, second;  // the second starts 0.375 s after the first
    };
    const Case cases[] = {
        {"two position shakes", [&](Transform& t) { tw.shakePosition(t, 1, 3.0f); },
         [&](Transform& t) { tw.shakePosition(t, 1, 3.0f); }},
        {"two rotation shakes on every axis", [&](Transform& t) { tw.shakeRotation(t, 1, 90.0f); },
         [&](Transform& t) { tw.shakeRotation(t, 1, 90.0f); }},
        {"two position punches", [&](Transform& t) { tw.punchPosition(t, {0, 2, 0}, 1); },
         [&](Transform& t) { tw.punchPosition(t, {1, 0, 0}, 1); }},
        {"two scale punches", [&](Transform& t) { tw.punchScale(t, {0.5f, 0.5f, 0}, 1); },
         [&](Transform& t) { tw.punchScale(t, {0.5f, 0.5f, 0}, 1); }},
        {"a punch and a shake", [&](Transform& t) { tw.punchPosition(t, {0, 2, 0}, 1, 10, 1, true); },
         [&](Transform& t) { tw.shakePosition(t, 0.5f, 2.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* o = world.createObject(c.name);
        Transform& t = o->transform();
        t.setLocalPosition(start);
        t.setLocalRotation(turned);
        c.first(t);
        run(0.375);
        c.second(t);
        // The second effect has only been created and has had no frame yet, so any offset seen
        // here comes from the first.
        const bool off = t.localPosition() != start || t.localScale() != Vec3::one() ||
                         Quat::angle(t.localRotation(), turned) > 1;
        EXPECT_TRUE(off) << "the first is under way";
        // Long enough for both: the second lasts at most 1 s from here and the first has 0.625 s
        // left.
        run(1.5);
        EXPECT_EQ(t.localPosition(), start);
        EXPECT_EQ(t.localScale(), Vec3::one());
        EXPECT_LT(Quat::angle(t.localRotation(), turned), 1e-2f);
        // Finished effects must not stay behind in the list of the object's tweens.
        EXPECT_EQ(tw.count(o), 0);
    }

    // Moved by something else meanwhile: the shake settles where that put it.
    Object* o = world.createObject("Carried");
    tw.shakePosition(o->transform(), 1, 2.0f);
    tw.punchPosition(o->transform(), {1, 1, 0}, 1);
    run(0.5);
    // Both effects are halfway when the object is carried off. Each adds only its own offset, so
    // the 5 remains when they have settled.
    o->transform().translate({5, 0, 0});
    run(1);
    EXPECT_LT(Vec3::distance(o->transform().localPosition(), {5, 0, 0}), 1e-4f);
}

TEST_F(TweenTest, APunchPassesItsBaseVibratoTimesAsFarAsTheElasticityLets) {
    struct Case { int vibrato; float elasticity; int crossings; };
    // The third number is how often the object passes its resting point. Full elasticity with a
    // vibrato of 5 gives 5 passes. An elasticity of 0 keeps it on the side of the punch, and a
    // vibrato of 0 gives a single move out and back.
    const Case cases[] = {{5, 0, 0}, {5, 1, 5}, {2, 0.5f, 2}, {0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vibrato " << c.vibrato << ", elasticity " << c.elasticity);
        Object* o = world.createObject("Punched");
        tw.punchPosition(o->transform(), {0, 1, 0}, 1, c.vibrato, c.elasticity).setEase(Ease::Linear);
        float lowest = 0, last = 0;
        int crossings = 0;
        // Steps of 1/64 s, finer than in the other tests, so that no swing falls between two
        // frames.
        for (int i = 0; i < 64; ++i) {
            world.frame(1.0 / 64);
            float y = o->transform().localPosition().y;
            lowest = std::min(lowest, y);
            // Compares signs with the last height that was not 0. The heights 0.2, 0, -0.1 thus
            // count as one crossing, and resting at 0 counts as none.
            if (y != 0 && last != 0 && (y < 0) != (last < 0)) ++crossings;
            if (y != 0) last = y;
        }
        EXPECT_EQ(crossings, c.crossings);
        // The lowest value starts at 0, so equality means that the object never went below its
        // resting point.
        if (c.elasticity == 0 || c.vibrato == 0) EXPECT_EQ(lowest, 0);
        else EXPECT_LT(lowest, -0.3f * c.elasticity);
    }
}

TEST_F(TweenTest, NonsenseDurationsMakeInstantTweens) {
    // Covers a length below zero, one that is no number and one that never ends; the same values
    // are then tried as speeds.
    for (float d : {-1.0f, NAN, INFINITY}) {
        completions = 0;
        obj->transform().setPosition({});
        counted(tw.move(obj->transform(), {3, 0, 0}, d).setLoops(-1));
        counted(tw.move(obj->transform(), {3, 0, 0}, d).setSpeedBased());
        world.frame(kFrame);
        EXPECT_EQ(pos().x, 3);
        // Two tweens but one completion: the endless one has no last cycle to report.
        EXPECT_EQ(completions, 1);
        // Clears what is left before the next value uses the same object.
        tw.killAll();
    }
}

TEST_F(TweenTest, SpiralCirclesTheAxisAndZeroDurationEndsAtOnce) {
    // The axis is z, and the last argument is the way travelled along it: 1.5 at half time and 3
    // at the end. The circle has closed again by then, so x and y return to 0.
    Tween s = counted(tw.spiral(obj->transform(), 1, {0, 0, 1}, SpiralMode::ExpandThenContract, 4, 2, 3));
    s.setEase(Ease::Linear);
    run(0.5);
    Vec3 mid = pos();
    EXPECT_NEAR(Vec2(mid.x, mid.y).length(), 2, 1e-4);  // widest at half time: speed 4 x 0.5 s
    EXPECT_NEAR(mid.z, 1.5, 1e-4);
    run(0.5);
    EXPECT_NEAR(Vec3::distance(pos(), {0, 0, 3}), 0, 1e-4);
    EXPECT_EQ(completions, 1);

    counted(tw.spiral(obj->transform(), 0));
    // Even without any duration, the end comes with the next frame.
    world.frame(kFrame);
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, PathsFollowTheirWaypointsInTheBodysStep) {
    // The path moves a plain variable through a getter and a setter, with no object behind it. Its
    // z of 5 differs from the waypoints' 0, so a side view that wrote z would be noticed.
    Vec3 body{0, 0, 5};
    auto get = [&] { return body; };
    auto set = [&](Vec3 v) { body = v; };
    // Two legs of 10 units in 2 s, so the corner is reached after 1 s.
    Path line{PathType::Linear, {{10, 0, 0}, {10, 10, 0}}};
    Tween t = tw.path(get, set, line, 2, PathMode::SideScroller2D).setUpdate(UpdateType::Fixed).setEase(Ease::Linear);
    run(1);
    EXPECT_NEAR(Vec3::distance(body, {10, 0, 5}), 0, 1e-3);  // z kept in a side view
    run(1);
    EXPECT_NEAR(Vec3::distance(body, {10, 10, 5}), 0, 1e-3);

    // A curve through the points passes every one of them.
    body = {};
    Path curve{PathType::CatmullRom, {{5, 5, 0}, {10, 0, 0}}, 0};
    tw.path(get, set, curve, 1).setEase(Ease::Linear);
    // Starts larger than any distance that can occur. Both legs are about 7.07 long, so at half
    // time the body should be near the middle point.
    float closest = 1e9f;
    for (int i = 0; i < 8; ++i) {
        world.frame(kFrame);
        closest = std::min(closest, Vec3::distance(body, {5, 5, 0}));
    }
    EXPECT_LT(closest, 1.0f);  // resolution 0 counts as 1: straight chords
    EXPECT_NEAR(Vec3::distance(body, {10, 0, 0}), 0, 1e-4);

    Path bezier{PathType::CubicBezier, {{0, 5, 0}, {10, 5, 0}, {10, 0, 0}}};
    body = {};
    tw.path(get, set, bezier, 1, PathMode::Full3D).setSpeedBased().setEase(Ease::Linear);
    run(kFrame);
    LogCapture cap;
    // Leaves two waypoints where a cubic curve needs a multiple of three. The call logs an error
    // and returns a handle that is already dead.
    bezier.waypoints.pop_back();
    EXPECT_FALSE(tw.path(get, set, bezier, 1).alive());
    EXPECT_TRUE(cap.contains(LogLevel::Error, "in threes"));
}

TEST_F(TweenTest, KillsByTargetAndByHandle) {
    Object* other = world.createObject("Other");
    counted(tw.move(obj->transform(), {1, 0, 0}, 1));
    counted(tw.scale(obj->transform(), 2, 1));
    Tween keep = counted(tw.move(other->transform(), {1, 0, 0}, 1));
    // Tweens of the transform, both the move and the scale, count for the object that owns it.
    EXPECT_EQ(tw.count(obj), 2);
    EXPECT_EQ(tw.kill(obj->transform()), 2);
    EXPECT_EQ(tw.count(obj), 0);
    run(2);
    EXPECT_EQ(completions, 1);  // only the other object's

    // Completing by target jumps to the end and reports it.
    Tween t = counted(tw.move(obj->transform(), {4, 0, 0}, 1).setLoops(3, LoopType::Yoyo));
    EXPECT_EQ(tw.kill(*obj, true), 1);
    // Three yoyo cycles go there, back and there again, so the jump lands on 4 and not on 0.
    EXPECT_EQ(pos().x, 4);
    EXPECT_EQ(completions, 2);

    Tween k = counted(tw.move(obj->transform(), {9, 0, 0}, 1));
    k.kill();
    EXPECT_FALSE(k.alive());
    // A dead handle takes every call and does nothing.
    k.setEase(Ease::InBack).setLoops(3).setDelay(1).onComplete([] { FAIL(); }).restart();
    k.complete();
    // Questions to a dead handle give 0, and the position stays where the completed tween left it.
    EXPECT_EQ(k.duration(), 0);
    run(2);
    EXPECT_EQ(pos().x, 4);
    EXPECT_EQ(completions, 2);
}

TEST(TweenHandle, OutlivesItsWorld) {
    Tween t;
    {
        // The world dies at the end of this block while the handle lives on. The handle must
        // notice that and not reach into freed memory. The callback fails the test if the teardown
        // counts as a completion.
        World w;
        Object* o = w.createObject("Short-lived");
        t = Tweens::of(w).move(o->transform(), {1, 0, 0}, 1).onComplete([] { FAIL(); });
        EXPECT_TRUE(t.alive());
    }
    EXPECT_FALSE(t.alive());
    t.setDelay(1).restart();
    t.kill();
    EXPECT_EQ(t.elapsed(), 0);
}

TEST_F(TweenTest, KeptTweensRestartFromTheirFirstStart) {
    Tween t = counted(tw.localMoveX(obj->transform(), 6, 1).setEase(Ease::Linear).setAutoKill(false));
    run(1);
    // Without automatic killing, the finished tween stays and can be played again.
    EXPECT_TRUE(t.alive());
    EXPECT_TRUE(t.isComplete());
    EXPECT_EQ(completions, 1);
    t.restart();
    run(0.5);
    // The object stood at 6 when restart was called. Only a tween that remembers its first start
    // of 0 is at 3 halfway.
    EXPECT_NEAR(pos().x, 3, 1e-4);
    t.pause();
    run(1);
    EXPECT_NEAR(pos().x, 3, 1e-4);
    t.play();
    run(0.5);
    EXPECT_EQ(completions, 2);
    t.kill();
    EXPECT_FALSE(t.alive());

    // Resting (paused or kept after completion) tweens end with their object too.
    Object* other = world.createObject("Resting");
    Tween paused = tw.moveX(other->transform(), 1, 1);
    // With a duration of 0 it completes in the single frame below, while the other tween is still
    // paused.
    Tween kept = tw.moveY(other->transform(), 1, 0).setAutoKill(false);
    paused.pause();
    run(kFrame);
    EXPECT_TRUE(kept.isComplete());
    world.destroy(other);
    // No frame has passed since the object was destroyed, so resting tweens must end at once and
    // not wait for an update that would skip them.
    EXPECT_FALSE(paused.alive());
    EXPECT_FALSE(kept.alive());
    run(kFrame);
    EXPECT_EQ(tw.count(), 0);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
    // A chain: each completion starts the next leg, which waits for the next update.
    Tween first = tw.moveX(obj->transform(), 2, 0.5f).setEase(Ease::Linear);
    Tween second;
    // Runs inside the update that finishes the first leg, so the list of tweens changes while it
    // is being worked through.
    first.onComplete([&] {
        second = counted(tw.moveX(obj->transform(), 0, 0.5f).setEase(Ease::Linear));
        first.kill();  // already ended: harmless
    });
    run(0.5);
    // Still 2: the new leg has been created but has not moved anything in the same update.
    EXPECT_EQ(pos().x, 2);
    EXPECT_TRUE(second.alive());
    run(0.5);
    EXPECT_EQ(pos().x, 0);
    // Only the second leg is counted; the first carries its own callback.
    EXPECT_EQ(completions, 1);

    // Completing every tween, or a target's, when each completion starts the
    // next one on the same target: the kill ends those there were and returns.
    std::function<void()> again = [&] { tw.moveX(obj->transform(), 1, 1).onComplete(again); };
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "killAll" : "kill by target");
        // Ends leftovers without completing them, so this call does not start the chain again.
        tw.killAll();
        tw.moveX(obj->transform(), 1, 1).onComplete(again);
        // The result covers only the tween that was there when the call began. A loop that went on
        // until none was left would never return, since each completion adds another.
        EXPECT_EQ(all ? tw.killAll(true) : tw.kill(*obj, true), 1);
        EXPECT_EQ(tw.count(obj), 1) << "the one the completion started";
    }
}

TEST_F(TweenTest, ValueAndColourTweensThroughFunctions) {
    struct Tinted : Component { Color color = Color::white(); };
    auto* img = obj->addComponent<Tinted>();
    Color& c = img->color;
    // Going from white to (1, 0, 0, 0), green and alpha pass 0.5 at half time.
    tw.color(*img, [&] { return c; }, [&](Color v) { c = v; }, Color{1, 0, 0, 0}, 1).setEase(Ease::Linear).setUpdate(true);
    Vec2 v2;
    tw.to([&] { return v2; }, [&](Vec2 v) { v2 = v; }, Vec2{4, 2}, 1).setEase(Ease::Linear);
    run(0.5);
    EXPECT_NEAR(c.g, 0.5f, 1e-4);
    EXPECT_NEAR(c.a, 0.5f, 1e-4);
    EXPECT_NEAR(v2.x, 2, 1e-4);
    // The fade touches alpha only; r, g, b stay free.
    tw.kill(*img);
    tw.fade(*img, [&] { return c; }, [&](Color v) { c = v; }, 1, 1).setEase(Ease::Linear);
    run(0.5);
    // Changed by hand in the middle of the fade. Writing back a whole colour remembered from the
    // start would restore the old red.
    c.r = 0.25f;
    run(0.5);
    EXPECT_EQ(c.r, 0.25f);
    EXPECT_NEAR(c.a, 1, 1e-5);
    // Destroying the owning component stops its colour tween.
    Tween t = tw.color(*img, [&] { return c; }, [&](Color v) { c = v; }, Color::black(), 1);
    world.destroy(img);
    // Both functions reach into the destroyed component through c, so the tween must end without
    // calling them again.
    run(kFrame);
    EXPECT_FALSE(t.alive());
}

}  // namespace
}  // namespace clamber
