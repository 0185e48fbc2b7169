/*
 * Checks the Camera component's projection, its view rectangle and the lookup of a world's main
 * camera. Each test builds its own World and asks the camera directly, without running a frame or
 * drawing. Two tests first put a ScreenSize guard in place, because the projection depends on the
 * shared screen size held by input(); the guard puts the old size back when the test ends.
 */
#include "fixtures.h"

namespace clamber {
namespace {

using testing::ScreenSize;

constexpr float kEps = 1e-3f;

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, kEps);
    EXPECT_NEAR(a.y, b.y, kEps);
    EXPECT_NEAR(a.z, b.z, kEps);
}

// Screen 1920x1080, orthographic size 5: 108 pixels per unit.
struct ProjectionCase {
    const char* name;
    Vec3 camPos;
    float camAngle;
    Vec3 world;
    // x and y are pixels from the lower left; z is the distance in front of the camera, so world z
    // 5 seen from -10 gives 15.
    Vec3 screen;
};

TEST(Camera, ProjectsWorldToScreenAndBack) {
    ScreenSize screen({1920, 1080});
    const ProjectionCase cases[] = {
        {"centre", {0, 0, -10}, 0, {0, 0, 0}, {960, 540, 10}},
        {"up and right", {0, 0, -10}, 0, {1, 2, 0}, {1068, 756, 10}},
        {"moved camera", {3, -1, -10}, 0, {4, -1, 0}, {1068, 540, 10}},
        {"depth", {0, 0, -10}, 0, {0, 0, 5}, {960, 540, 15}},
        // Turned a quarter counter-clockwise, world +x is screen down.
        {"turned camera", {0, 0, -10}, 90, {1, 0, 0}, {960, 432, 10}},
    };
    World world;
    Object* o = world.createObject("cam");
    auto* cam = o->addComponent<Camera>();
    // 1080 pixels over a view height of 2 * 5 units.
    EXPECT_NEAR(cam->pixelsPerUnit(), 108, kEps);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        o->transform().setPosition(c.camPos);
        o->transform().setRotation(Quat::euler(0, 0, c.camAngle));
        expectNear(cam->worldToScreenPoint(c.world), c.screen);
        expectNear(cam->screenToWorldPoint(c.screen), c.world);
    }
}

TEST(Camera, ViewRectFollowsSizeAspectAndTurn) {
    ScreenSize screen({1920, 1080});
    World world;
    Object* o = world.createObject("cam");
    auto* cam = o->addComponent<Camera>();
    o->transform().setPosition({2, 1, -10});
    // Half the view width: the half height 5 times the aspect 16:9, about 8.89 units.
    const float hw = 5 * 16.0f / 9.0f;
    Rect v = cam->viewRect();
    EXPECT_NEAR(v.x, 2 - hw, kEps);
    EXPECT_NEAR(v.y, -4, kEps);
    EXPECT_NEAR(v.width, 2 * hw, kEps);
    EXPECT_NEAR(v.height, 10, kEps);

    o->transform().setRotation(Quat::euler(0, 0, 90));
    v = cam->viewRect();
    // A quarter turn swaps the sides of the axis-aligned rectangle around the view.
    EXPECT_NEAR(v.width, 10, kEps);
    EXPECT_NEAR(v.height, 2 * hw, kEps);

    // The screen size is read live: a resized window changes the view.
    input().setScreenSize({1000, 1000});
    o->transform().setRotation({});
    EXPECT_NEAR(cam->viewRect().width, 10, kEps);
}

TEST(Camera, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    World world;
    EXPECT_EQ(Camera::main(world), nullptr);

    Object* plain = world.createObject("plain");
    plain->addComponent<Camera>();
    EXPECT_EQ(Camera::main(world), nullptr) << "an untagged camera is not the main one";

    Object* first = world.createObject("first");
    first->setTag("MainCamera");
    auto* firstCam = first->addComponent<Camera>();
    Object* second = world.createObject("second");
    second->setTag("MainCamera");
    auto* secondCam = second->addComponent<Camera>();
    EXPECT_EQ(Camera::main(world), firstCam);

    // Both the component's enabled flag and its object's active flag take a camera out of the
    // search.
    firstCam->setEnabled(false);
    EXPECT_EQ(Camera::main(world), secondCam);
    second->setActive(false);
    EXPECT_EQ(Camera::main(world), nullptr);
    firstCam->setEnabled(true);
    EXPECT_EQ(Camera::main(world), firstCam);

    World other;  // cameras of another world never answer
    EXPECT_EQ(Camera::main(other), nullptr);
}

}  // namespace
}  // namespace clamber
