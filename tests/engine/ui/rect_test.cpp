/*
 * Checks how anchors, pivot, size and offset become a place on the screen, and how that place
 * reads back. The cases go from one parent and child, through canvas scaling and screen resizes,
 * to points converted through cameras. Expected numbers are worked out from the parent's edges.
 * After a change of screen, parent or canvas the tests run a frame first, which brings the layout
 * up to date before they read it.
 */
#include <cmath>

#include "ui_fixture.h"

namespace clamber::test {
namespace {

class RectTest : public UiFixture {};

void expectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST_F(RectTest, AnchorsPivotAndSizePlaceTheRectangle) {
    // The first five values are the input. The last two are the expected pivot point, measured
    // from the parent's pivot, and the resulting size. With both anchors at (0, 0) and an offset
    // of (5, 5) the child lands at (-200 + 5, -100 + 5) = (-195, -95). Where the anchors span the
    // parent, the size is added to that span: 400 - 20 = 380 wide.
    struct Case {
        Vec2 amin, amax, pivot, pos, size;
        Vec2 local, rectSize;
    };
    // Parent: 400 x 200, pivot at its centre (x -200..200, y -100..100).
    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {50, 60}, {10, 20}, {50, 60}},
        {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {50, 50}, {-195, -95}, {50, 50}},
        {{1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 50}, {195, 95}, {50, 50}},
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {0, 0}, {380, 180}},
        {{0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {10, 0}, {0, 30}, {-190, 0}, {400, 30}},
    };
    Object* parent = rect("Parent", nullptr, {}, {400, 200});
    for (const Case& c : cases) {
        Object* o = rect("Child", parent, c.pos, c.size, c.amin, c.amax, c.pivot);
        auto& r = *o->getComponent<RectTransform>();
        expectNear(o->transform().localPosition().xy(), c.local);
        expectNear(r.size(), c.rectSize);
        expectNear(r.anchoredPosition(), c.pos);
        Rect lr = r.rect();
        // The rectangle is measured from its own pivot, so its lower left corner is minus pivot
        // times size: (-50, -50) for a pivot of (1, 1) and a size of 50.
        expectNear({lr.x, lr.y}, {-c.pivot.x * c.rectSize.x, -c.pivot.y * c.rectSize.y});
    }
}

TEST_F(RectTest, ScaleFactorFollowsTheScreen) {
    struct Case {
        Vec2 screen;
        float match;
        bool scale;
        float factor;
    };
    // On a 1920x540 screen the width ratio is 1 and the height ratio 0.5. A match of 0 takes the
    // width, 1 takes the height, and 0.5 gives their geometric mean, the square root of 0.5.
    // Without scaling the factor stays 1.
    const Case cases[] = {
        {{1920, 1080}, 0.5f, true, 1},      {{960, 540}, 0.5f, true, 0.5f},
        {{1920, 540}, 0, true, 1},          {{1920, 540}, 1, true, 0.5f},
        {{1920, 540}, 0.5f, true, 0.7071f}, {{960, 540}, 0.5f, false, 1},
    };
    // The canvas belongs to no world, as the screen size is passed in directly.
    Canvas c;
    for (const Case& k : cases) {
        c.matchWidthOrHeight = k.match;
        c.scaleWithScreen = k.scale;
        EXPECT_NEAR(c.scaleFactor(k.screen), k.factor, 1e-4f) << k.screen.x << "x" << k.screen.y;
    }
}

TEST_F(RectTest, AResizeKeepsAnchoredPositionsAndStretches) {
    Object* cv = canvas();
    Object* corner = rect("Corner", cv, {-10, -10}, {100, 50}, {1, 1}, {1, 1}, {1, 1});
    Object* fill = rect("Fill", cv, {}, {}, {0, 0}, {1, 1});
    frame();
    std::array<Vec3, 4> w;
    corner->getComponent<RectTransform>()->worldCorners(w);
    // Corner 2 is the upper right one, 10 pixels in from (1920, 1080); corner 0, used below, is
    // the lower left.
    expectNear(w[2].xy(), {1910, 1070});

    input().setScreenSize({1920, 1440});
    frame();
    float s = cv->getComponent<Canvas>()->scaleFactor();
    // The width ratio stays 1 and the height ratio is 4/3, so the factor is about 1.155 and the
    // margin of 10 canvas units becomes about 11.55 pixels.
    EXPECT_NEAR(s, std::sqrt(1440.0f / 1080.0f), 1e-4f);
    corner->getComponent<RectTransform>()->worldCorners(w);
    expectNear(w[2].xy(), {1920 - 10 * s, 1440 - 10 * s});
    expectNear(corner->getComponent<RectTransform>()->anchoredPosition(), {-10, -10});
    fill->getComponent<RectTransform>()->worldCorners(w);
    expectNear(w[0].xy(), {0, 0});
    expectNear(w[2].xy(), {1920, 1440});
}

TEST_F(RectTest, TheTransformStaysTheTruthForPosition) {
    Object* cv = canvas();
    Object* a = rect("A", cv, {}, {200, 200}, {0, 0}, {0, 0});
    Object* b = rect("B", cv, {}, {300, 100}, {1, 1}, {1, 1});
    Object* child = rect("Child", a, {30, 40}, {10, 10}, {1, 1}, {1, 1});
    auto& r = *child->getComponent<RectTransform>();
    frame();
    // The upper right corner of A lies at (100, 100) from its pivot; adding the offset (30, 40)
    // gives (130, 140).
    expectNear(child->transform().localPosition().xy(), {130, 140});
    child->transform().setLocalPosition({135, 135, 0});
    // The anchored position follows from the transform: 135 - 100 = 35 on both axes.
    expectNear(r.anchoredPosition(), {35, 35});
    // Reparenting keeps the local values; the anchored position is read anew.
    child->transform().setParent(&b->transform(), false);
    frame();
    expectNear(child->transform().localPosition().xy(), {135, 135});
    // The upper right corner of B is at (150, 50), so the unchanged local (135, 135) now reads as
    // (-15, 85).
    expectNear(r.anchoredPosition(), {-15, 85});
    // A parent resize moves the child with its anchor.
    b->getComponent<RectTransform>()->setSizeDelta({400, 100});
    frame();
    expectNear(r.anchoredPosition(), {-15, 85});
    // At a width of 400 the anchor sits at x = 200, and 200 - 15 = 185. This time the anchored
    // position is kept and the local one moves, the reverse of reparenting.
    expectNear(child->transform().localPosition().xy(), {185, 135});
}

TEST_F(RectTest, ContentAnchoredPositionWinsOverPosition) {
    json defs = json::parse(R"([{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
        "children": [{"name": "Box", "position": [999, 999],
            "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
                            "pivot": [0, 0], "sizeDelta": [10, 10], "anchoredPosition": [20, 30]}]}]}])");
    world.adopt(buildObjects(world, world.assets(), defs, "test.json"));
    frame();
    Object* box = world.find("Canvas/Box");
    ASSERT_NE(box, nullptr);
    expectNear(box->getComponent<RectTransform>()->anchoredPosition(), {20, 30});
    expectNear(box->transform().position().xy(), {20, 30});  // overlay: world is screen pixels
}

TEST_F(RectTest, ScreenPointsConvertForEveryCanvasMode) {
    // Overlay.
    Object* ov = canvas("Overlay");
    Object* a = image("A", ov, {100, 50}, {200, 100});
    frame();
    Vec2 local;
    // The centre of A is at (960 + 100, 540 + 50) = (1060, 590), which leaves (10, 5) to the
    // point. An overlay canvas has no camera to pass.
    ASSERT_TRUE(screenPointToLocalPointInRectangle(*a->getComponent<RectTransform>(), {1070, 595}, nullptr, local));
    expectNear(local, {10, 5});

    // Camera canvas: 108 pixels per world unit; canvas units still map 1:1 to pixels.
    Object* camObj = world.createObject("Camera");
    camObj->setTag(Camera::kMainTag);
    camObj->transform().setPosition({5, 3, -10});
    auto* cam = camObj->addComponent<Camera>();
    Object* cc = canvas("CamCanvas", RenderMode::ScreenSpaceCamera);
    cc->getComponent<Canvas>()->worldCamera = cam->ref<Camera>();
    Object* b = image("B", cc, {100, 50}, {200, 100});
    // The canvas is placed in front of its camera during the frame, so no conversion may come
    // before it.
    frame();
    ASSERT_TRUE(screenPointToLocalPointInRectangle(*b->getComponent<RectTransform>(), {1070, 595}, cam, local));
    expectNear(local, {10, 5});
    expectNear(uiWorldToScreenPoint(cam, b->transform().position()).xy(), {1060, 590});
    EXPECT_NEAR(cc->transform().position().z, 0, 1e-4f);  // planeDistance 10 in front of z = -10

    // World canvas at (2, 1), 100 canvas units per world unit, seen by the main camera.
    Object* wc = canvas("WorldCanvas", RenderMode::WorldSpace);
    // The offset (2, 1) counts from the camera, which stands at (5, 3).
    wc->transform().setPosition({7, 4, 0});
    wc->transform().setLocalScale({0.01f, 0.01f, 1});
    Object* c = image("C", wc, {100, 0}, {50, 50});
    frame();
    Vec2 screen = uiWorldToScreenPoint(cam, c->transform().position()).xy();
    // C is 100 canvas units, or 1 world unit, right of its canvas, so it is (3, 1) world units
    // from the camera's centre.
    expectNear(screen, {960 + 3 * 108, 540 + 108});
    // 10.8 pixels are 0.1 world units at 108 pixels each, and so 10 canvas units at a scale of
    // 0.01.
    ASSERT_TRUE(screenPointToLocalPointInRectangle(*c->getComponent<RectTransform>(), screen + Vec2{10.8f, 0},
                                                   wc->getComponent<Canvas>()->eventCamera(), local));
    expectNear(local, {10, 0});
    EXPECT_TRUE(rectangleContainsScreenPoint(*c->getComponent<RectTransform>(), screen,
                                             wc->getComponent<Canvas>()->eventCamera()));
}

}  // namespace
}  // namespace clamber::test
