/*
 * Checks when an object is told that its sprite came into view or left it. Each test places props
 * and cameras, runs whole frames and reads the list its Watcher kept; moving something has no
 * effect on that list until frame() runs. A sprite counts as visible while its renderer is enabled
 * and its world box touches the view of at least one camera, and changes are reported, not states.
 * The last test checks the box by itself.
 */
#include "fixtures.h"

namespace clamber {
namespace {

using testing::ScreenSize;
using testing::solidSprite;

// Records the visibility notifications of its object.
struct Watcher : Component {
    std::vector<bool> events;  // true: became visible
    bool destroyOnInvisible = false;
    void onBecameVisible() override { events.push_back(true); }
    void onBecameInvisible() override {
        events.push_back(false);
        // Asks for the destruction from inside the notification, while the frame that sent it is
        // still running.
        if (destroyOnInvisible) world().destroy(&object());
    }
};

class Visibility : public ::testing::Test {
protected:
    Visibility() : screen({1920, 1080}) {
        Object* cam = world.createObject("cam");
        cam->setTag("MainCamera");
        cam->transform().setPosition({0, 0, -10});
        camera = cam->addComponent<Camera>();
    }
    // A one-unit square sprite at x with a watcher.
    std::pair<Object*, Watcher*> prop(float x) {
        Object* o = world.createObject("prop");
        o->transform().setPosition({x, 0, 0});
        o->addComponent<SpriteRenderer>()->sprite = solidSprite(100, 100, Color::white());
        return {o, o->addComponent<Watcher>()};
    }
    void frame() { world.frame(1.0 / 60); }

    // Declared before the world, so the screen size is set before any camera exists and stays
    // until the world is gone. Its 16:9 shape gives the view's width.
    ScreenSize screen;
    World world;
    Camera* camera = nullptr;
};

TEST_F(Visibility, LeavingAndComingBackNotifyOnceEach) {
    auto [o, w] = prop(0);
    frame();
    EXPECT_EQ(w->events, (std::vector<bool>{true})) << "first seen";
    frame();
    EXPECT_EQ(w->events.size(), 1u) << "no repeats while in view";

    // The view is 17.78 units wide; a unit square half a unit past the
    // edge still touches it, a hair further it does not.
    const float edge = 5 * 16.0f / 9.0f;
    o->transform().setPosition({edge + 0.49f, 0, 0});
    frame();
    EXPECT_EQ(w->events.size(), 1u);
    // The edge is at 8.889. Before, the square's left side was at 8.879, just inside; now it is at
    // 8.909, just outside.
    o->transform().setPosition({edge + 0.52f, 0, 0});
    frame();
    frame();
    EXPECT_EQ(w->events, (std::vector<bool>{true, false}));

    o->transform().setPosition({0, 0, 0});
    frame();
    EXPECT_EQ(w->events, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(o->getComponent<SpriteRenderer>()->isVisible());
}

// Headless, the render step skips the drawing but not the notifications.
TEST_F(Visibility, HeadlessFramesNotifyWithoutDrawing) {
    ASSERT_TRUE(renderDevice().headless());
    auto [o, w] = prop(0);
    renderDevice().resetStats();
    frame();
    EXPECT_EQ(w->events, (std::vector<bool>{true}));
    // The camera's pass still runs and counts its clear, which shows that the step was not skipped
    // as a whole.
    EXPECT_EQ(renderDevice().stats().clears, 1u);
    EXPECT_EQ(renderDevice().stats().quads, 0u);
}

TEST_F(Visibility, OutOfViewAtBirthHearsNothing) {
    auto [o, w] = prop(100);
    frame();
    frame();
    EXPECT_TRUE(w->events.empty());
}

TEST_F(Visibility, OnlyLeavingEveryCameraCounts) {
    Object* second = world.createObject("second");
    second->transform().setPosition({50, 0, -10});
    auto* secondCam = second->addComponent<Camera>();
    auto [o, w] = prop(0);
    frame();
    o->transform().setPosition({50, 0, 0});  // out of the main view, inside the second
    frame();
    EXPECT_EQ(w->events, (std::vector<bool>{true}));
    // The second camera was the last one to see the prop, so switching it off counts as leaving
    // although nothing moved.
    secondCam->setEnabled(false);
    frame();
    EXPECT_EQ(w->events, (std::vector<bool>{true, false}));
}

TEST_F(Visibility, CameraMovingAwayCountsLikeThePropMoving) {
    auto [o, w] = prop(0);
    frame();
    camera->transform().setPosition({40, 0, -10});
    frame();
    // At x = 40 the old view began at 31.1. With size 40 the half width is 71.1, so the view now
    // begins at -31.1 and takes in the prop at 0 again.
    camera->orthographicSize = 40;  // a wider view sees it again
    frame();
    EXPECT_EQ(w->events, (std::vector<bool>{true, false, true}));
}

TEST_F(Visibility, DisabledRendererIsInvisibleAndDeactivatedObjectHearsNothing) {
    auto [o, w] = prop(0);
    frame();
    auto* r = o->getComponent<SpriteRenderer>();
    r->setEnabled(false);
    frame();
    EXPECT_EQ(w->events, (std::vector<bool>{true, false}));
    r->setEnabled(true);
    frame();
    EXPECT_EQ(w->events, (std::vector<bool>{true, false, true}));

    // Going inactive adds no false to the list, yet the sprite no longer counts as seen, so waking
    // it gives a second true in a row.
    o->setActive(false);
    frame();
    o->setActive(true);
    frame();
    EXPECT_EQ(w->events, (std::vector<bool>{true, false, true, true}))
        << "asleep while inactive; seen again when woken";
}

TEST_F(Visibility, HandlersMayDestroyTheirObject) {
    auto [a, wa] = prop(0);
    auto [b, wb] = prop(0);
    wa->destroyOnInvisible = true;
    frame();
    camera->transform().setPosition({100, 0, -10});
    frame();  // a is destroyed at the end of this frame
    // The first prop is gone by now, so a and wa must not be used any more. The checks look at b,
    // which shares the name and has to be the one that is still found.
    frame();
    EXPECT_EQ(wb->events, (std::vector<bool>{true, false}));
    EXPECT_EQ(world.find("prop"), b);
}

TEST_F(Visibility, TurnedAndScaledSpritesUseTheirWorldBox) {
    Object* o = world.createObject("bar");
    auto* r = o->addComponent<SpriteRenderer>();
    r->sprite = solidSprite(400, 20, Color::white(), {0, 0.5f});  // 4 x 0.2 units, pivot at its left end
    o->transform().setPosition({1, 1, 0});
    // The box is given by its centre and half sizes. The bar runs from x = 1 to 5, so the centre
    // is 3 and the extent 2; turned by 90 degrees it runs from y = 1 to 5 instead.
    Bounds b = r->bounds();
    EXPECT_NEAR(b.center.x, 3, 1e-4);
    EXPECT_NEAR(b.extents.x, 2, 1e-4);

    o->transform().setRotation(Quat::euler(0, 0, 90));
    b = r->bounds();
    EXPECT_NEAR(b.center.x, 1, 1e-4);
    EXPECT_NEAR(b.center.y, 3, 1e-4);
    EXPECT_NEAR(b.extents.y, 2, 1e-4);

    o->transform().setRotation({});
    r->flipX = true;  // mirrors about the pivot
    EXPECT_NEAR(r->bounds().center.x, -1, 1e-4);
    o->transform().setLocalScale({2, 1, 1});
    // Flipped, the bar ran from 1 to -3 with its centre at -1. At double length it reaches -7,
    // which puts the centre at -3.
    EXPECT_NEAR(r->bounds().center.x, -3, 1e-4);

    // Without a sprite the box must shrink to nothing rather than keep its last size.
    r->sprite.reset();
    EXPECT_EQ(r->bounds().extents, Vec3{});
}

}  // namespace
}  // namespace clamber
