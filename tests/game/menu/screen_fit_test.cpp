/*
 * Checks the arithmetic that fits backgrounds, the camera and canvas points to the screen. The
 * component tests fix a screen size, add the component and run one frame, in which the scaling
 * happens. The conversion tests build small object trees and call the static helpers directly,
 * without a frame. Where the choice of camera matters there are two of them ten units apart, so
 * the number that comes back tells which one was used: at 108 pixels per unit they differ by 1080
 * pixels.
 */
#include <gtest/gtest.h>

#include "../../engine/render/fixtures.h"
#include "game/menu/screen_fit.h"

namespace clamber {
namespace {

// The expected values are rounded by hand, 1.6157 for 1.61574 for example, so an exact comparison
// would fail.
constexpr float kEps = 1e-3f;

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
    EXPECT_NEAR(a.z, b.z, kEps);
}

using testing::ScreenSize;

// The tag, not the name, marks the main camera. From the default place a point at z = 0 lies 10 in
// front, which is the z of the expected screen points. The size is half the visible height: 5
// shows 10 units, so a screen of 1080 pixels gives 108 per unit.
Camera* mainCamera(World& world, Vec3 at = {0, 0, -10}, float size = 5) {
    Object* o = world.createObject("Main Camera");
    o->setTag(Camera::kMainTag);
    o->transform().setPosition(at);
    auto* cam = o->addComponent<Camera>();
    cam->orthographicSize = size;
    return cam;
}

// A second camera ten units to the right of the main one.
Camera* sideCamera(World& world) {
    Object* o = world.createObject("Side Camera");
    o->transform().setPosition({10, 0, -10});
    // Keeps the default size. The values expected of this camera need that to be 5, the same scale
    // as the main one.
    return o->addComponent<Camera>();
}

TEST(GameBGFitterCtr, ScalesByScreenWidthWhenItStarts) {
    struct Case { float width, add, scale; };
    // The scales fit 1 + width / 1754 + add: 1080 / 1754 is 0.6157, which gives 1.6157, and 1754
    // with 0.5 gives 1 + 1 + 0.5 = 2.5.
    const Case cases[] = {
        {1080, 0, 1.6157f}, {1754, 0, 2.0f}, {1754, 0.5f, 2.5f},
        // The width counts in whole pixels.
        {1754.9f, 0, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ScreenSize screen({c.width, 1920});
        // A new world and a new fitter for each case, because the width is taken when the fitter
        // starts.
        World world;
        Object* bg = world.createObject("BG");
        // Set before the first frame, since that frame already uses it.
        bg->addComponent<GameBGFitterCtr>()->add = c.add;
        EXPECT_EQ(bg->transform().localScale(), Vec3::one());  // nothing before it starts
        world.frame(1.0 / 60);
        expectNear(bg->transform().localScale(), {c.scale, c.scale, c.scale});
    }
}

TEST(CameraSizeCtr, ScalesTheMainCameraByHowFarTheHeightIsFrom1080) {
    struct Case { float height, size; };
    // The larger of height / 1080 and 1080 / height multiplies the size, then 1 is taken off. So
    // 540 and 2160 both give 5 * 2 - 1 = 9, and 720 and 1620 both give 5 * 1.5 - 1 = 6.5.
    const Case cases[] = {
        {1080, 5},  // exactly as it was: not even the subtraction
        {540, 9}, {2160, 9}, {720, 6.5f}, {1620, 6.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        ScreenSize screen({1920, c.height});
        World world;
        Camera* cam = mainCamera(world);
        world.createObject("Fitter")->addComponent<CameraSizeCtr>();
        world.frame(1.0 / 60);
        EXPECT_FLOAT_EQ(cam->orthographicSize, c.size);
    }
}

TEST(CameraSizeCtr, WithoutMainCameraOrScreenHeightChangesNothing) {
    // A height of 0 gives no usable ratio, so the size comes back as it went in.
    EXPECT_EQ(CameraSizeCtr::SizeFor(0, 5), 5.0f);
    ScreenSize screen({1920, 540});
    World world;
    Object* other = world.createObject("Side Camera");  // not tagged main
    auto* cam = other->addComponent<Camera>();
    world.createObject("Fitter")->addComponent<CameraSizeCtr>();
    world.frame(1.0 / 60);
    // At 540 pixels a main camera would go from 5 to 9; an unchanged 5 shows that the untagged
    // camera was passed over.
    EXPECT_EQ(cam->orthographicSize, 5.0f);
}

// Screen 1920x1080; main camera at (0, 0, -10), size 5: 108 pixels per unit.
TEST(TRE, GetScreenPointFollowsTheCanvasAbove) {
    ScreenSize screen({1920, 1080});
    World world;
    mainCamera(world);
    Camera* sideCam = sideCamera(world);

    struct Case { const char* name; bool canvas; RenderMode mode; bool ownCamera; Vec3 expected; };
    // Through the main camera (1, 2, 0) lands at 960 + 1 * 108 = 1068 and 540 + 2 * 108 = 756.
    // Through the side camera at x = 10 it lands at 960 - 9 * 108 = -12, left of the screen but
    // still returned. Under an overlay canvas the world position is the answer as it stands.
    const Case cases[] = {
        {"no canvas", false, {}, false, {1068, 756, 10}},
        {"overlay", true, RenderMode::ScreenSpaceOverlay, true, {1, 2, 0}},
        // A world-space canvas is seen by the main camera even with its own.
        {"world space", true, RenderMode::WorldSpace, true, {1068, 756, 10}},
        {"camera canvas with its camera", true, RenderMode::ScreenSpaceCamera, true, {-12, 756, 10}},
        {"camera canvas without camera", true, RenderMode::ScreenSpaceCamera, false, {1068, 756, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* root = world.createObject(std::string(c.name));
        if (c.canvas) {
            auto* canvas = root->addComponent<Canvas>();
            canvas->renderMode = c.mode;
            if (c.ownCamera) canvas->worldCamera = sideCam->ref<Camera>();
        }
        // Puts an object between canvas and leaf, so the canvas is found only by climbing more
        // than one step.
        Object* mid = world.createObject("mid", &root->transform());
        Object* leaf = world.createObject("leaf", &mid->transform());
        leaf->transform().setPosition({1, 2, 0});
        expectNear(TRE::GetScreenPoint(leaf->transform()), c.expected);
    }
}

TEST(TRE, GetScreenPointTakesTheOutermostCanvasAndCopesWithoutCamera) {
    ScreenSize screen({1920, 1080});
    World world;
    Object* outer = world.createObject("Outer");
    outer->addComponent<Canvas>()->renderMode = RenderMode::ScreenSpaceOverlay;
    Object* inner = world.createObject("Inner", &outer->transform());
    inner->addComponent<Canvas>()->renderMode = RenderMode::WorldSpace;  // not used when nested
    Object* leaf = world.createObject("leaf", &inner->transform());
    leaf->transform().setPosition({3, 4, 0});
    expectNear(TRE::GetScreenPoint(leaf->transform()), {3, 4, 0});

    Object* loose = world.createObject("loose");  // no canvas and no main camera
    loose->transform().setPosition({3, 4, 5});
    // With nothing to convert by, the world position comes back whole, z included.
    expectNear(TRE::GetScreenPoint(loose->transform()), {3, 4, 5});
}

TEST(TRE, ScreenPointToLocalPositionUsesTheCanvasCamera) {
    ScreenSize screen({1920, 1080});
    World world;
    mainCamera(world);
    Camera* sideCam = sideCamera(world);

    // The parent rectangle sits at world (1, 1); the screen point (1068, 648)
    // is world (1, 1) through the main camera and (11, 1) through the side one.
    struct Case { const char* name; RenderMode mode; bool ownCamera; Vec2 expected; };
    // Unlike GetScreenPoint, this conversion prefers a world-space canvas's own camera to the main
    // one. The parent's position is then subtracted: 11 - 1 = 10 through the side camera, and 1068
    // - 1 = 1067 and 648 - 1 = 647 where no camera applies.
    const Case cases[] = {
        {"overlay: screen pixels", RenderMode::ScreenSpaceOverlay, true, {1067, 647}},
        {"world space falls back on the main camera", RenderMode::WorldSpace, false, {0, 0}},
        {"world space with its camera", RenderMode::WorldSpace, true, {10, 0}},
        {"camera canvas with its camera", RenderMode::ScreenSpaceCamera, true, {10, 0}},
        {"camera canvas without camera: none", RenderMode::ScreenSpaceCamera, false, {1067, 647}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* root = world.createObject(std::string(c.name));
        rectOf(*root);
        auto* canvas = root->addComponent<Canvas>();
        canvas->renderMode = c.mode;
        if (c.ownCamera) canvas->worldCamera = sideCam->ref<Camera>();
        Object* parent = world.createObject("parent", &root->transform());
        rectOf(*parent);
        parent->transform().setPosition({1, 1, 0});
        Object* child = world.createObject("child", &parent->transform());
        RectTransform& rect = rectOf(*child);
        // A start value that no case expects, so an output left unwritten would show.
        Vec2 local{99, 99};
        ASSERT_TRUE(TRE::ScreenPointToLocalPosition(&rect, {1068, 648}, local));
        EXPECT_NEAR(local.x, c.expected.x, kEps);
        EXPECT_NEAR(local.y, c.expected.y, kEps);
    }
}

TEST(TRE, ScreenPointToLocalPositionRefusesWhatItCannotConvert) {
    World world;
    Vec2 local{5, 5};
    EXPECT_FALSE(TRE::ScreenPointToLocalPosition(nullptr, {1, 1}, local));
    // A refusal clears the output rather than leaving (5, 5). Zero is also a valid answer, as in
    // the world space case above, so callers have to look at the return value.
    EXPECT_EQ(local, Vec2{});

    Object* lonely = world.createObject("lonely");  // no canvas above
    Object* child = world.createObject("child", &lonely->transform());
    rectOf(*lonely);
    local = {5, 5};
    EXPECT_FALSE(TRE::ScreenPointToLocalPosition(&rectOf(*child), {1, 1}, local));
    EXPECT_EQ(local, Vec2{});
}

TEST(TransformExt, SettersReplaceWorldCoordinates) {
    World world;
    Object* parent = world.createObject("parent");
    // Away from the origin so that world and local coordinates differ: 7 written to the local x
    // would read as 17 here.
    parent->transform().setPosition({10, 20, 30});
    Object* o = world.createObject("o", &parent->transform());
    struct Case { const char* name; void (*set)(Transform&); Vec3 expected; };
    // In the XZ case the second number of the pair goes to z: (2, 3) over (0, 5, 0) gives (2, 5,
    // 3).
    const Case cases[] = {
        {"X", [](Transform& t) { TransformExt::SetPositionX(t, 7); }, {7, 5, 0}},
        {"Y", [](Transform& t) { TransformExt::SetPositionY(t, 7); }, {0, 7, 0}},
        {"Z", [](Transform& t) { TransformExt::SetPositionZ(t, 7); }, {0, 5, 7}},
        {"XY", [](Transform& t) { TransformExt::SetPositionXY(t, {2, 3}); }, {2, 3, 0}},
        {"XZ", [](Transform& t) { TransformExt::SetPositionXZ(t, {2, 3}); }, {2, 5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The object is shared by the cases, so each starts from the same place. The 5 in y shows
        // when a setter touches an axis it should leave.
        o->transform().setPosition({0, 5, 0});
        c.set(o->transform());
        expectNear(o->transform().position(), c.expected);
    }
}

TEST(Vector2Ext, RotatesCounterClockwiseInDegrees) {
    struct Case { Vec2 v; float degree; Vec2 expected; };
    // A negative angle turns clockwise. At 45 degrees (2, 0) becomes 2 * 0.707107 = 1.41421 on
    // both axes, so the length is kept.
    const Case cases[] = {
        {{1, 0}, 90, {0, 1}}, {{0, 1}, 90, {-1, 0}}, {{1, 0}, -90, {0, -1}},
        {{2, 0}, 45, {1.41421f, 1.41421f}}, {{3, 4}, 0, {3, 4}}, {{1, 0}, 180, {-1, 0}},
    };
    for (const Case& c : cases) {
        Vec2 r = Vector2Ext::Rotate(c.v, c.degree);
        EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << c.degree;
        EXPECT_NEAR(r.y, c.expected.y, 1e-5f) << c.degree;
    }
}

}  // namespace
}  // namespace clamber
