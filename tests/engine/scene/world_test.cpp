/*
 * Checks the core of a World: the order of component hooks, physics steps, destruction,
 * transforms, lookups, and pause and quit. Most tests build objects with recording components,
 * advance the world with frame, and compare the journal or the world's state. The journal outlives
 * each test, so SetUp empties it, and tests clear it again between phases to compare one phase at
 * a time. Destruction completes only inside frame, so raw pointers to destroyed objects must not
 * be used after it; the tests hold a Ref for that.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/services/log.h"
#include "recorder.h"

namespace clamber::test {
namespace {

// Puts one space between entries and none in front, so an empty journal gives an empty string.
std::string joined() {
    std::string s;
    for (auto& e : journal()) s += (s.empty() ? "" : " ") + e;
    return s;
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
    // The label is set after addComponent. On an active object the create and enable hooks have
    // run by then and are logged as "r", whatever label was passed.
    Recorder* make(const std::string& label, Transform* parent = nullptr) {
        Object* o = world.createObject(label, parent);
        auto* r = o->addComponent<Recorder>();
        r->label = label;
        return r;
    }
    World world;
};

TEST_F(WorldTest, LifecycleRunsInFrameOrder) {
    Recorder* r = make("r");
    EXPECT_EQ(joined(), "r.create r.enable");
    journal().clear();
    world.frame(0.02);  // exactly one physics step
    EXPECT_EQ(joined(), "r.start r.fixed r.update r.late");
    journal().clear();
    r->setEnabled(false);
    // Adds nothing to the journal: a disabled component gets no fixed, update or late hook.
    world.frame(0.02);
    r->setEnabled(true);
    EXPECT_EQ(joined(), "r.disable r.enable");  // no second start
    journal().clear();
    world.destroy(&r->object());
    // A frame of no length still clears away destroyed objects, and the component gets no update
    // in it. It is disabled first and then destroyed.
    world.frame(0.0);
    EXPECT_EQ(joined(), "r.disable r.destroy");
}

TEST_F(WorldTest, PhysicsStepsFollowScaledTime) {
    make("r");
    // Uses up the first frame and exactly one step, so nothing is carried into the count below.
    world.frame(0.02);
    journal().clear();
    world.frame(0.05);  // 2 steps owed, 0.01 carried
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "r.fixed"), 2);
    world.time().timeScale = 0;
    journal().clear();
    for (int i = 0; i < 10; ++i) world.frame(0.02);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "r.fixed"), 0);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "r.update"), 10);
    // Real time counts every frame: 0.02 + 0.05 + 10 * 0.02 = 0.27. Game time stops at 0.02 + 0.05
    // = 0.07.
    EXPECT_NEAR(world.time().unscaledTime, 0.27, 1e-6);
    EXPECT_NEAR(world.time().time, 0.07, 1e-6);
}

TEST_F(WorldTest, NoTimeScaleOrPhysicsStepMakesAFrameRunLong) {
    struct Case {
        const char* name;
        float timeScale, fixedDeltaTime;
        long steps[2];   // physics steps of two frames in a row
        double advance;  // game time of each frame
    };
    // The most game time that one frame may add. At 0.02 a step, 0.3333 gives 16 steps and leaves
    // 0.0133; the next frame then has 0.3467, enough for 17.
    const double longest = 1.0 / 3;
    const Case cases[] = {
        // As long frames: 16 steps, a part of one carried to the next.
        {"a huge time scale", 1e9f, 0.02f, {16, 17}, longest},
        {"an endless time scale", INFINITY, 0.02f, {16, 17}, longest},
        {"a time scale that is not a number", NAN, 0.02f, {0, 0}, 0},
        {"a negative time scale", -2, 0.02f, {0, 0}, 0},
        // 16,667 steps owed each frame: capped, and the rest dropped rather than piled up.
        {"a tiny physics step", 1, 1e-6f, {32, 32}, 1.0 / 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so step time left over from one cannot reach the next.
        World w;
        w.createObject("r")->addComponent<Recorder>()->label = "r";
        w.frame(0);
        w.time().timeScale = c.timeScale;
        w.time().fixedDeltaTime = c.fixedDeltaTime;
        for (int frame = 0; frame < 2; ++frame) {
            journal().clear();
            const double before = w.time().time;
            w.frame(1.0 / 60);
            EXPECT_EQ(std::count(journal().begin(), journal().end(), "r.fixed"), c.steps[frame]);
            // Game time moves on in full even where steps are dropped: the tiny step runs only 32
            // times, but the frame still adds 1/60. A time that became NaN would fail here too.
            EXPECT_NEAR(w.time().time - before, c.advance, 1e-6);
        }
    }
}

TEST_F(WorldTest, InactiveObjectIsCreatedWhenFirstActivated) {
    Object* parent = world.createObject("p");
    parent->setActive(false);
    // Under an inactive parent the create hook waits, so make has set the label by the time it
    // runs and the entry reads "child.create".
    Recorder* r = make("child", &parent->transform());
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(r->object().activeInHierarchy());
    parent->setActive(true);
    EXPECT_EQ(joined(), "child.create child.enable");
    journal().clear();
    parent->setActive(false);
    EXPECT_EQ(joined(), "child.disable");
}

TEST_F(WorldTest, DestructionIsDeferredToTheEndOfTheFrame) {
    Recorder* r = make("r");
    Recorder* kid = make("kid", &r->transform());
    // Taken before the destruction, because afterwards only a Ref can tell that its target is
    // gone. The child has one too, to show that it goes with its parent.
    Ref<Object> ref = r->object().ref();
    Ref<Recorder> kidRef = kid->ref<Recorder>();
    world.destroy(&r->object());
    EXPECT_TRUE(ref);  // still there until the frame ends
    EXPECT_TRUE(r->object().destroying());
    EXPECT_EQ(world.find("r"), nullptr);  // but no longer found
    world.frame(1.0 / 60);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(kidRef);
    EXPECT_EQ(world.objects().size(), 0u);
}

TEST_F(WorldTest, DestroyInsideOnDestroyIsHandledTheSameFrame) {
    // Destroys its next object from inside its own destroy hook, while the world is already
    // clearing up. The last one in the chain has no next and stops there.
    struct Chain : Component {
        Ref<Object> next;
        void onDestroy() override {
            if (auto* n = next.get()) world().destroy(n);
        }
    };
    Object* a = world.createObject("a");
    Object* b = world.createObject("b");
    a->addComponent<Chain>()->next = b->ref();
    world.destroy(a);
    // The cleanup has to pick up b, which is marked only while a is being destroyed. A single pass
    // over a list made beforehand would leave b for the next frame.
    world.frame(1.0 / 60);
    EXPECT_TRUE(world.objects().empty());
}

TEST_F(WorldTest, ComponentDestroyedAloneLeavesItsObject) {
    Recorder* r = make("r");
    Ref<Recorder> ref = r->ref<Recorder>();
    // Only the component is destroyed, so the object stays. r dangles after the frame, which is
    // why the checks go through ref and the object.
    world.destroy(r);
    world.frame(1.0 / 60);
    EXPECT_FALSE(ref);
    ASSERT_EQ(world.objects().size(), 1u);
    EXPECT_EQ(world.objects()[0]->getComponent<Recorder>(), nullptr);
}

struct Service : Component {
    static inline Ref<Service> S;
    void onCreate() override {
        // S tests false once its instance is destroyed, so a later copy could then take the place.
        // A surplus copy destroys its whole object and returns before it can overwrite S; the
        // object itself stays until the frame ends.
        if (S && S.get() != this) {
            world().destroy(&object());
            return;
        }
        S = ref<Service>();
    }
};

TEST_F(WorldTest, SingletonLiveInstanceCheck) {
    // The persistent services keep the first instance and drop later copies.
    Service::S.reset();
    Object* first = world.createObject("first");
    // The object is active, so onCreate runs inside addComponent and the first service holds S
    // before the second one exists.
    first->addComponent<Service>();
    Object* second = world.createObject("second");
    second->addComponent<Service>();
    world.frame(1.0 / 60);
    EXPECT_EQ(&Service::S->object(), first);
    EXPECT_EQ(world.objects().size(), 1u);
    world.destroy(first);
    world.frame(1.0 / 60);
    EXPECT_FALSE(Service::S);  // a dead instance tests as absent
}

TEST_F(WorldTest, TransformHierarchyAndReparenting) {
    Object* p = world.createObject("p");
    p->transform().setPosition({10, 0, 0});
    p->transform().setLocalEulerAngles({0, 0, 90});
    p->transform().setLocalScale({2, 2, 1});
    Object* c = world.createObject("c", &p->transform());
    c->transform().setLocalPosition({1, 0, 0});
    // Scale comes first, then rotation, then position: (1, 0, 0) becomes (2, 0, 0), turns by 90
    // degrees to (0, 2, 0) and moves to (10, 2, 0).
    Vec3 w = c->transform().position();
    EXPECT_NEAR(w.x, 10, 1e-5);
    EXPECT_NEAR(w.y, 2, 1e-5);

    Object* q = world.createObject("q");
    c->transform().setParent(&q->transform(), true);  // world stays
    EXPECT_NEAR(c->transform().position().y, 2, 1e-5);
    EXPECT_NEAR(c->transform().eulerAngles().z, 90, 1e-3);
    // Under q, which sits at the origin without rotation or scale, the local position had become
    // (10, 2, 0). Keeping it under p leaves y at 2, where it was 0 at first.
    c->transform().setParent(&p->transform(), false);  // local stays
    EXPECT_NEAR(c->transform().localPosition().y, 2, 1e-5);
    EXPECT_EQ(c->path(), "p/c");
    EXPECT_EQ(world.findByPath("p/c"), c);

    Object* d = world.createObject("d", &p->transform());
    // d was added after c, so moving it to the front pushes c from index 0 to 1.
    d->transform().setSiblingIndex(0);
    EXPECT_EQ(p->transform().child(0), &d->transform());
    EXPECT_EQ(c->transform().siblingIndex(), 1);
}

// World values worked out from the local ones up the chain, with nothing cached.
struct Composed {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};
// Serves as the reference for the values that Transform returns. A root's local values are its
// world values; below it, the offset is scaled per axis, turned by the parent's rotation and added
// to the parent's position, in that order. Scales are multiplied per axis too, without regard to
// rotation.
Composed composed(const Transform& t) {
    if (!t.parent()) return {t.localPosition(), t.localRotation(), t.localScale()};
    Composed p = composed(*t.parent());
    return {p.position + p.rotation * Vec3::scale(p.scale, t.localPosition()), p.rotation * t.localRotation(),
            Vec3::scale(p.scale, t.localScale())};
}

TEST_F(WorldTest, WorldValuesFollowEveryChangeAboveThem) {
    Object* a = world.createObject("a");
    Object* b = world.createObject("b", &a->transform());
    Object* c = world.createObject("c", &b->transform());
    Object* d = world.createObject("d", &c->transform());
    Object* e = world.createObject("e");
    e->transform().setPosition({-3, 4, 0});
    d->transform().setLocalPosition({1, 2, 0});
    Transform& leaf = d->transform();
    // The changes run in order and build on each other, so a case depends on those before it. They
    // touch different levels of the chain and both ways of changing a parent, and after each one
    // the leaf must not return an outdated value.
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"grandparent moves", [&] { a->transform().setPosition({5, 1, 0}); }},
        {"parent turns", [&] { b->transform().setLocalEulerAngles({0, 0, 30}); }},
        {"parent scales", [&] { c->transform().setLocalScale({2, -1, 1}); }},
        {"same value again", [&] { a->transform().setPosition(a->transform().position()); }},
        {"moved to another parent, world kept", [&] { b->transform().setParent(&e->transform(), true); }},
        {"that parent moves", [&] { e->transform().translate({0, 2, 0}); }},
        {"moved to another parent, local kept", [&] { c->transform().setParent(&a->transform(), false); }},
        {"made a root", [&] { c->transform().setParent(nullptr, true); }},
        {"the leaf itself turns", [&] { leaf.setEulerAngles({0, 0, -45}); }},
    };
    for (const Change& ch : changes) {
        (void)leaf.position();  // cached before the change
        ch.apply();
        // Worked out after the change and from local values only, so an outdated world value in
        // the leaf shows up as a difference.
        const Composed want = composed(leaf);
        const Vec3 p = leaf.position(), s = leaf.lossyScale();
        EXPECT_NEAR(p.x, want.position.x, 1e-4) << ch.what;
        EXPECT_NEAR(p.y, want.position.y, 1e-4) << ch.what;
        EXPECT_NEAR(s.x, want.scale.x, 1e-5) << ch.what;
        EXPECT_NEAR(s.y, want.scale.y, 1e-5) << ch.what;
        EXPECT_NEAR(Quat::angle(leaf.rotation(), want.rotation), 0, 1e-2) << ch.what;
        // A point taken to world space and back must come out unchanged. This needs a scale
        // without zeros, which holds for all the changes above; the -1 on y also tests mirroring.
        const Vec3 back = leaf.inverseTransformPoint(leaf.transformPoint({0.5f, -2, 0}));
        EXPECT_NEAR(back.x, 0.5f, 1e-4) << ch.what;
        EXPECT_NEAR(back.y, -2, 1e-4) << ch.what;
    }
}

TEST_F(WorldTest, FindByTagAndName) {
    Recorder* r = make("one");
    r->object().setTag("Player");
    Recorder* s = make("two");
    s->object().setTag("Player");
    // Both objects carry the tag, and the one created first is returned.
    EXPECT_EQ(world.findWithTag("Player"), &r->object());
    EXPECT_EQ(world.findAllWithTag("Player").size(), 2u);
    // Lookups by tag and by name skip inactive objects, while findByPath still finds them.
    s->object().setActive(false);
    EXPECT_EQ(world.findAllWithTag("Player").size(), 1u);
    EXPECT_EQ(world.find("two"), nullptr);
    EXPECT_EQ(world.findByPath("two"), &s->object());
}

TEST_F(WorldTest, PauseAndQuitReachLiveComponents) {
    make("r");
    Recorder* off = make("off");
    // The object stays active and only the component is disabled, which is enough to keep it from
    // getting pause, resume and quit. The journal is cleared after this, so its disable entry does
    // not count.
    off->setEnabled(false);
    journal().clear();
    world.applicationPause(true);
    world.applicationPause(false);
    world.applicationQuit();
    EXPECT_EQ(joined(), "r.pause r.resume r.quit");
}

}  // namespace
}  // namespace clamber::test
