#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>

#include "clips.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "engine/video/video.h"

namespace clamber::test {
namespace {

TEST(VideoFit, KeepsTheWholePictureCentred) {
    struct Case {
        Vec2 picture, screen;
        Rect want;
    };
    const Case cases[] = {
        {{1920, 1080}, {1280, 720}, {0, 0, 1280, 720}},       // same aspect
        {{1920, 1080}, {1024, 768}, {0, 96, 1024, 576}},      // bars above and below
        {{640, 480}, {1920, 1080}, {240, 0, 1440, 1080}},     // bars left and right
        {{100, 100}, {300, 100}, {100, 0, 100, 100}},         // smaller picture grows
        {{0, 480}, {1920, 1080}, {}},                         // nothing to fit
        {{640, 480}, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        Rect r = aspectFit(c.picture, c.screen);
        EXPECT_NEAR(r.x, c.want.x, 1e-3);
        EXPECT_NEAR(r.y, c.want.y, 1e-3);
        EXPECT_NEAR(r.width, c.want.width, 1e-3);
        EXPECT_NEAR(r.height, c.want.height, 1e-3);
    }
}

// Six frames at 10 a second: 0.6 s.
class VideoClipTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir("player");
        std::filesystem::create_directories(dir_->path() / "video");
        writeClip(dir_->path() / "video/clip.mp4", testColours(), 64, 32, 10);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::filesystem::path clip() { return dir_->path() / "video/clip.mp4"; }
    static inline TempDir* dir_ = nullptr;
};

TEST_F(VideoClipTest, PlaybackShowsTheFrameDueAndEndsAfterTheLast) {
    VideoPlayback p;
    ASSERT_TRUE(p.start(clip())) << p.error();
    ASSERT_TRUE(p.frame());
    EXPECT_EQ(p.frameIndex(), 0);

    struct Step {
        double dt;
        int64_t frame;
        bool playing;
    };
    const Step steps[] = {
        {0.05, 0, true},   // 0.05 s: still the first frame
        {0.05, 1, true},   // 0.10 s
        {0.25, 3, true},   // 0.35 s: frame 2 skipped over
        {0.20, 5, true},   // 0.55 s: the last frame shows
        {0.05, 5, false},  // 0.60 s: and its time is over
    };
    for (const Step& s : steps) {
        EXPECT_EQ(p.advance(s.dt), s.playing) << "at " << p.time();
        EXPECT_EQ(p.frameIndex(), s.frame) << "at " << p.time();
    }
    EXPECT_FALSE(p.playing());
    EXPECT_FALSE(p.advance(0.1));
}

TEST_F(VideoClipTest, FrameTextureChangesOnlyWithANewFrame) {
    VideoPlayback p;
    ASSERT_TRUE(p.start(clip()));
    const Texture* shown = p.frame().get();
    uint32_t v = shown->version();
    p.advance(0.04);
    EXPECT_EQ(p.frame().get(), shown);
    EXPECT_EQ(p.frame()->version(), v);  // nothing to upload again
    p.advance(0.06);
    EXPECT_EQ(p.frameIndex(), 1);
    Color c = p.frame()->pixelColor(10, 4);  // top half of frame 1: green
    EXPECT_NEAR(c.r, 20 / 255.0f, 0.04f);
    EXPECT_NEAR(c.g, 200 / 255.0f, 0.04f);
    EXPECT_NEAR(c.b, 40 / 255.0f, 0.04f);
}

TEST_F(VideoClipTest, PlaybackStartFailsOnABadFile) {
    VideoPlayback p;
    EXPECT_FALSE(p.start(dir_->path() / "video/none.mp4"));
    EXPECT_NE(p.error().find("none.mp4"), std::string::npos);
    EXPECT_FALSE(p.playing());
    EXPECT_FALSE(p.advance(0.1));
}

// The component in a world whose content root holds the clip.
class VideoPlayerTest : public VideoClipTest {
protected:
    void SetUp() override {
        input().releaseAll();
        input().endFrame();
        world = std::make_unique<World>(std::vector<std::filesystem::path>{dir_->path()});
        player = world->createObject("Video")->addComponent<VideoPlayer>();
        player->clip = "video/clip.mp4";
        player->onComplete.addListener([this] { ++completions; });
    }
    void TearDown() override {
        world.reset();
        setVideoOutput(VideoOutput::Auto);
        input().releaseAll();
        input().endFrame();
    }
    void frame(double dt = 0.1) { world->frame(dt); }
    std::unique_ptr<World> world;
    VideoPlayer* player = nullptr;
    int completions = 0;
};

TEST_F(VideoPlayerTest, HeadlessCompletesOnTheNextFrame) {
    ASSERT_FALSE(videoIsShown());  // the tests run on SDL's dummy driver
    frame();
    int called = 0;
    player->play([&] { ++called; });
    EXPECT_TRUE(player->isPlaying());
    frame();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(called, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(player->wasCancelled());
    frame();
    EXPECT_EQ(called, 1);
    EXPECT_EQ(completions, 1);
}

TEST_F(VideoPlayerTest, PlaysOnRealTimeToTheEnd) {
    setVideoOutput(VideoOutput::Show);
    world->time().timeScale = 0;  // a paused game still sees its video through
    frame();
    bool done = false;
    player->play([&] { done = true; });
    int frames = 0;
    while (!done && frames < 20) {
        frame(0.1);
        ++frames;
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(frames, 6);  // 0.6 s of clip at 0.1 s a frame
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(player->wasCancelled());
}

// Starts a player when Space goes down, as a button would on a tap, and
// counts the frames in which the game saw a press.
struct PlayOnPress : Component {
    VideoPlayer* player = nullptr;
    int pressesSeen = 0;
    void onUpdate() override {
        if (input().anyInputThisFrame()) ++pressesSeen;
        if (input().getKeyDown(Key::Space)) player->play();
    }
};

TEST_F(VideoPlayerTest, PressCancelsButNotInTheFrameThatStartedIt) {
    setVideoOutput(VideoOutput::Show);
    // The button updates before the player, so the player sees the press
    // that started it in the same frame.
    auto* button = world->createObject("Button")->addComponent<PlayOnPress>();
    auto* video = world->createObject("Video2")->addComponent<VideoPlayer>();
    video->clip = "video/clip.mp4";
    button->player = video;
    frame();
    input().keyDown(Key::Space);
    frame();
    EXPECT_TRUE(video->isPlaying());
    input().keyUp(Key::Space);
    frame();
    EXPECT_TRUE(video->isPlaying());  // a release is no press
    input().pointerDown(0, {10, 10});
    frame();
    EXPECT_FALSE(video->isPlaying());
    EXPECT_TRUE(video->wasCancelled());
    EXPECT_EQ(button->pressesSeen, 1);  // the cancelling tap stayed with the video
    input().pointerUp(0, {10, 10});
    input().pointerDown(0, {10, 10});
    frame();
    EXPECT_EQ(button->pressesSeen, 2);  // with the video gone the game hears again

    // Without cancelOnInput a press changes nothing.
    video->cancelOnInput = false;
    video->play();
    frame();
    input().keyDown(Key::J);
    frame();
    EXPECT_TRUE(video->isPlaying());
}

TEST_F(VideoPlayerTest, StopAndReplayDoNotComplete) {
    setVideoOutput(VideoOutput::Show);
    frame();
    int first = 0, second = 0;
    player->play([&] { ++first; });
    frame();
    player->play([&] { ++second; });  // replaces the first play
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(completions, 0);

    // Deactivating the object stops it as well.
    player->play([&] { ++first; });
    player->object().setActive(false);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(first, 0);
}

TEST_F(VideoPlayerTest, MissingClipIsLoggedAndCompletes) {
    for (auto mode : {VideoOutput::Show, VideoOutput::Skip}) {
        setVideoOutput(mode);
        LogCapture log;
        player->clip = "video/absent.mp4";
        frame();
        player->play();
        EXPECT_TRUE(log.contains(LogLevel::Error, "video/absent.mp4"));
        EXPECT_TRUE(log.contains(LogLevel::Error, "Video"));  // the object's path
        frame();
        EXPECT_FALSE(player->isPlaying());
    }
    EXPECT_EQ(completions, 2);
}

TEST_F(VideoPlayerTest, ContentPlaysOnStartAndCallsItsEvent) {
    std::ofstream(dir_->path() / "video_scene.json") << R"({"objects": [
        {"name": "Guide", "components": [
            {"type": "VideoPlayer", "clip": "video/clip.mp4", "playOnStart": true,
             "onComplete": [{"target": "Done", "component": "VideoPlayer", "operation": "play"}]}]},
        {"name": "Done", "components": [{"type": "VideoPlayer", "clip": "video/clip.mp4"}]}]})";
    world->loadSceneFileNow("video_scene.json");
    auto* guide = world->find("Guide")->getComponent<VideoPlayer>();
    auto* done = world->find("Done")->getComponent<VideoPlayer>();
    frame();
    EXPECT_TRUE(guide->isPlaying());
    EXPECT_FALSE(done->isPlaying());
    frame();  // headless: over, and the event starts the other player
    EXPECT_FALSE(guide->isPlaying());
    EXPECT_TRUE(done->isPlaying());
}

TEST_F(VideoPlayerTest, DrawsTheFrameFittedOnBlack) {
    // 64 x 32 on 160 x 120: the picture is 160 x 80, bars of 20 above and below.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 160, 120, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    auto device = makeSdlDevice(renderer);
    setRenderDevice(device.get());
    input().setScreenSize({160, 120});
    setVideoOutput(VideoOutput::Show);

    frame();
    player->play();
    frame(0.01);
    auto pixels = device->readPixels();
    setRenderDevice(nullptr);
    input().setScreenSize({1920, 1080});
    ASSERT_TRUE(pixels);
    auto at = [&](int x, int yFromTop) { return pixels->pixelColor(x, yFromTop); };
    struct Probe {
        int x, y;
        Color want;
    };
    const Probe probes[] = {
        {80, 5, Color::black()},                        // bar above
        {80, 114, Color::black()},                      // bar below
        {80, 40, {230 / 255.0f, 20 / 255.0f, 20 / 255.0f, 1}},  // top half of frame 0
        {80, 85, Color::white()},                       // its bottom half
    };
    for (const Probe& p : probes) {
        Color c = at(p.x, p.y);
        EXPECT_NEAR(c.r, p.want.r, 0.06f) << p.x << "," << p.y;
        EXPECT_NEAR(c.g, p.want.g, 0.06f) << p.x << "," << p.y;
        EXPECT_NEAR(c.b, p.want.b, 0.06f) << p.x << "," << p.y;
    }
    player->stop();
    device.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

}  // namespace
}  // namespace clamber::test
