/*
 * Runs the windowed back end from start to stop: environment variables ask for a screenshot, three
 * frames of a red sprite on blue are pumped, stepped and presented, and a queued quit event ends
 * the run. The picture is then read back from its file to show what was drawn. The input is shared
 * beyond this test, so its screen size is put back at the end.
 */
#include <cstdlib>
#include <filesystem>

#include "engine/app/app.h"
#include "fixtures.h"

namespace clamber {
namespace {

namespace fs = std::filesystem;
using testing::near;
using testing::solidSprite;

// The windowed back end on SDL's dummy video driver: a real renderer and
// event queue without a display.
TEST(SdlBackend, DrawsTheWorldSavesAScreenshotAndQuitsOnClose) {
    const fs::path shot = fs::temp_directory_path() / ("clamber_shot_" + std::to_string(::getpid()) + ".png");
    fs::remove(shot);
    // SDL reads this variable when its video subsystem starts, so it is set before the back end
    // exists.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("CLAMBER_SCREENSHOT", shot.c_str(), 1);
    setenv("CLAMBER_SCREENSHOT_FRAME", "2", 1);
    const Vec2 savedScreen = input().screenSize();

    World world;
    auto backend = makeWindowedBackend();
    ASSERT_TRUE(backend->start(world));
    EXPECT_EQ(input().screenSize(), (Vec2{1280, 720})) << "the drawable's size";
    EXPECT_EQ(renderDevice().size(), (Vec2{1280, 720}));

    Object* cam = world.createObject("cam");
    cam->setTag(Camera::kMainTag);
    cam->transform().setPosition({0, 0, -10});
    cam->addComponent<Camera>()->backgroundColor = {0, 0, 1, 1};
    world.createObject("red")->addComponent<SpriteRenderer>()->sprite = solidSprite(100, 100, {1, 0, 0, 1});

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(backend->pumpEvents(world));
        world.frame(1.0 / 60);
        EXPECT_GT(backend->present(world), 0.0);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(backend->pumpEvents(world));
    backend->stop(world);
    EXPECT_EQ(renderDevice().readPixels(), nullptr) << "headless again";

    unsetenv("CLAMBER_SCREENSHOT");
    unsetenv("CLAMBER_SCREENSHOT_FRAME");
    input().setScreenSize(savedScreen);

    ASSERT_TRUE(fs::exists(shot));
    Assets assets({shot.parent_path()});
    auto png = assets.load<Texture>(shot.filename().string());
    ASSERT_EQ(png->width(), 1280);
    // The view is 10 units high over 720 pixels, so the one-unit sprite covers 72 pixels about the
    // middle, 604 to 676 across.
    EXPECT_TRUE(near(png->pixelColor(640, 360), {1, 0, 0, 1})) << "the sprite in the middle";
    EXPECT_TRUE(near(png->pixelColor(10, 10), {0, 0, 1, 1})) << "the camera's background";
    fs::remove(shot);
}

}  // namespace
}  // namespace clamber
