/*
 * Plays six seconds of the gallery scene at 60 frames per second and checks that its balloon,
 * coin, star, heart and main camera visibly change. Starting positions are read once before the
 * loop, and the flags latch with |=, so one frame with enough change is sufficient. The thresholds
 * prove that motion took place and say nothing about its curve or its end.
 */
#include <gtest/gtest.h>

#include "engine/graph/graph.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"

namespace clamber {
namespace {

// The gallery's demonstration graph runs on the shipped content.
TEST(TweenDemo, GalleryGraphAnimatesItsObjects) {
    // The generated overlay too: the gallery's online reward widget plays a generated sound.
    World world{{std::filesystem::path(CLAMBER_SOURCE_DIR) / "content", std::filesystem::path(CLAMBER_GENERATED_CONTENT)}};
    world.loadBuildList();
    world.loadSceneNow(world.sceneIndexByName("gallery"));
    Object* balloon = world.find("World/Balloon");
    Object* coin = world.find("World/Coin");
    Object* star = world.find("World/Star");
    Object* heart = world.find("World/Heart");
    ASSERT_TRUE(balloon && coin && star && heart);
    const Vec3 balloonAt = balloon->transform().position();
    const Vec3 heartAt = heart->transform().localPosition();
    Transform& cam = Camera::main(world)->transform();
    const Vec3 camAt = cam.localPosition();

    bool bobbed = false, spun = false, starGrew = false, shook = false, spiralled = false;
    for (int i = 0; i < 60 * 6; ++i) {
        world.frame(1.0 / 60);
        bobbed |= std::fabs(balloon->transform().position().y - balloonAt.y) > 0.2f;
        // Measured as an angle difference from 0, so a coin at 359 degrees counts as 1 degree off,
        // not as a large turn.
        spun |= std::fabs(deltaAngle(0, coin->transform().localEulerAngles().z)) > 10;
        starGrew |= star->transform().localScale().x > 1.2f;
        shook |= cam.localPosition() != camAt;
        spiralled |= Vec3::distance(heart->transform().localPosition(), heartAt) > 0.05f;
    }
    EXPECT_TRUE(bobbed);
    EXPECT_TRUE(spun);
    EXPECT_TRUE(starGrew);
    EXPECT_TRUE(shook);
    EXPECT_TRUE(spiralled);
}

}  // namespace
}  // namespace clamber
