#include "game/play/climb_props.h"

#include "engine/render/camera_follow.h"
#include "engine/render/render.h"
#include "play_fixture.h"

namespace clamber {
namespace {

class ClimbPropsTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        std::ofstream(dir_ / "content/scenes/bounds.json") << R"({"objects": [
            {"name": "CameraRig", "tag": "FollowCamera",
             "components": [{"type": "CameraFollow", "damping": 0},
                            {"type": "LevelBoundsCtr", "skyMargin": 4}],
             "children": [{"name": "Cam", "tag": "MainCamera", "position": [0, 0, -10],
                           "components": [{"type": "Camera", "orthographicSize": 5}]}]},
            {"name": "Ground", "position": [0, -3], "components": [{"type": "BoxCollider2D", "size": [40, 6]}]},
            {"name": "Wall", "position": [-20.5, 5], "components": [{"type": "BoxCollider2D", "size": [1, 10]}]},
            {"name": "Hold", "position": [6, 12], "components": [{"type": "CircleCollider2D", "radius": 0.25, "layer": 1}]},
            {"name": "FallOut", "position": [0, -40], "components": [{"type": "BoxCollider2D", "size": [200, 4], "isTrigger": true}]},
            {"name": "Crate", "position": [80, 0], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}]}
        ]})";
    }
};

TEST_F(ClimbPropsTest, TheCameraKeepsInsideTheLevelsGeometryWithSkyAbove) {
    world->loadSceneFileNow("scenes/bounds.json", 5);
    run(0.1);
    CameraFollow* follow = CameraFollow::find(*world);
    ASSERT_TRUE(follow);
    ASSERT_TRUE(follow->useBounds);
    // Ground, wall and hold; not the fall-out trigger, not the moving crate
    // (Box2D pads each box by a skin of 0.01).
    EXPECT_NEAR(follow->bounds.x, -21, 0.05);
    EXPECT_NEAR(follow->bounds.y, -6, 0.05);
    EXPECT_NEAR(follow->bounds.x + follow->bounds.width, 20, 0.05);
    EXPECT_NEAR(follow->bounds.y + follow->bounds.height, 12.25f + 4, 0.05);
    // A character falling out of the level leaves the view below; the view stays.
    Object* faller = world->createObject("Faller");
    faller->transform().setPosition({30, -30, 0});
    follow->follow(faller);
    run(0.1);
    Vec3 at = follow->transform().position();
    EXPECT_NEAR(at.x, 20 - 5 * 16.0f / 9.0f, 0.05);
    EXPECT_NEAR(at.y, -6 + 5, 0.05);
}

}  // namespace
}  // namespace clamber
