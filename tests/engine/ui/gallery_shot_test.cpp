// The gallery scene in a real window under Xvfb, read back from a
// screenshot: every widget shows where its rectangle says, not pixel for
// pixel but by the colours that must be there.
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "ui_fixture.h"

namespace clamber::test {
namespace {

bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

using Pick = std::function<bool(Color)>;

class GalleryShot : public ::testing::Test {
protected:
    // Share of the pixels of a canvas rectangle (reference units, origin at
    // the screen's centre) that pass `pick`.
    float share(float x0, float x1, float y0, float y1, const Pick& pick) const {
        float s = static_cast<float>(shot->width()) / 1920.0f;
        int n = 0, hit = 0;
        for (int y = static_cast<int>((y0 + 540) * s); y < static_cast<int>((y1 + 540) * s); ++y)
            for (int x = static_cast<int>((x0 + 960) * s); x < static_cast<int>((x1 + 960) * s); ++x) {
                ++n;
                if (pick(shot->pixelColor(x, shot->height() - 1 - y))) ++hit;
            }
        return n ? static_cast<float>(hit) / static_cast<float>(n) : 0.0f;
    }
    std::shared_ptr<Texture> shot;
};

TEST_F(GalleryShot, EveryWidgetShows) {
    if (!onPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    auto exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "clamber";
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "no game executable at " << exe;
    auto dir = std::filesystem::temp_directory_path() / ("clamber_gallery_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The persistent loading canvas opens on the start screen's picture,
    // which would cover the gallery: run on a copy of the content without it.
    std::filesystem::copy(kContent, dir / "content", std::filesystem::copy_options::recursive);
    std::filesystem::remove(dir / "content/resources/GlobalInitialize/LoadIngCanvas.json");
    std::string cmd = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy CLAMBER_RENDERER=software " +
                      "CLAMBER_SCREENSHOT=shot.png CLAMBER_SCREENSHOT_FRAME=10 CLAMBER_FRAME_SECONDS=0.0166667 timeout 120 " +
                      "xvfb-run -a -s '-screen 0 1280x720x24' '" + exe.string() +
                      "' --scene gallery --frames 12 --seed 1 --content content --data-dir '" + dir.string() + "' > run.log 2>&1";
    int rc = std::system(cmd.c_str());
    ASSERT_EQ(rc, 0) << cmd;
    World w{{dir}};
    shot = w.assets().load<Texture>("shot.png");
    ASSERT_EQ(shot->width(), 1280);
    ASSERT_EQ(shot->height(), 720);
    std::filesystem::remove_all(dir);

    auto cream = [](Color c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.8f; };
    auto white = [](Color c) { return c.r > 0.95f && c.g > 0.95f && c.b > 0.95f; };
    auto brown = [](Color c) { return c.r < 0.5f && c.g < 0.4f && c.b < 0.35f && c.r > c.b; };
    auto green = [](Color c) { return c.g > c.r + 0.15f && c.g > c.b + 0.15f; };
    auto orange = [](Color c) { return c.r > 0.9f && c.g > 0.45f && c.g < 0.75f && c.b < 0.2f; };
    auto dark = [](Color c) { return c.r < 0.35f && c.g < 0.35f && c.b < 0.35f; };
    auto red = [](Color c) { return c.r > 0.6f && c.g < 0.35f && c.b < 0.35f; };
    auto magenta = [](Color c) { return c.r > 0.7f && c.g < 0.45f && c.b > 0.8f; };
    auto cyan = [](Color c) { return c.r < 0.2f && c.g > 0.8f && c.b > 0.9f; };

    EXPECT_GT(share(-930, -912, 370, 470, cream), 0.8f) << "the top panel";
    EXPECT_GT(share(-880, -300, 380, 460, brown), 0.01f) << "the title's outline";
    EXPECT_GT(share(-880, -300, 380, 460, white), 0.01f) << "the title's letters";
    float play = share(650, 850, 385, 455, green);
    EXPECT_GT(play, 0.4f) << "the play button";
    EXPECT_LT(share(310, 510, 385, 455, green), play * 0.5f) << "the locked button looks disabled";
    EXPECT_GT(share(-170, -80, 412, 428, orange), 0.8f) << "the slider's fill at 0.6";
    EXPECT_GT(share(80, 170, 412, 428, dark), 0.8f) << "the slider's track beyond its value";
    EXPECT_GT(share(590, 920, 200, 300, red), 0.15f) << "the hearts";
    EXPECT_GT(share(330, 430, -420, -340, magenta), 0.8f) << "the first tile of the scroll view";
    EXPECT_GT(share(340, 420, -400, -360, dark), 0.02f) << "the first tile's number";
    EXPECT_GT(share(840, 915, -470, -430, cyan), 0.8f) << "the third tile, up to the view's edge";
    EXPECT_LT(share(925, 955, -470, -430, cyan), 0.01f) << "the mask clips the third tile";
    EXPECT_GT(share(-720, -680, -310, -270, [](Color c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; }), 0.8f)
        << "the joystick's knob";

    // The coin burst, a sixth of a second after it began: coins all round its
    // origin (-330, -120), and the "+999" label under the counter.
    auto gold = [](Color c) { return c.r > 0.85f && c.g > 0.55f && c.g < 0.8f && c.b < 0.35f; };
    EXPECT_GT(share(-590, -400, -300, 60, gold), 0.03f) << "coins left of the burst's origin";
    EXPECT_GT(share(-250, -70, -300, 60, gold), 0.03f) << "coins right of it";
    EXPECT_GT(share(-460, -200, -380, -200, gold), 0.03f) << "coins below it";
    auto label = [](Color c) { return c.r > 0.9f && c.g > 0.8f && c.b > 0.35f && c.b < 0.65f; };
    EXPECT_GT(share(-170, 10, -455, -420, label), 0.15f) << "the amount label";
    EXPECT_GT(share(-230, -150, -380, -300, gold), 0.1f) << "the counter's coin";
    // The online reward widget at (-640, 20): its running clock and its collect button.
    auto pale = [](Color c) { return c.r > 0.65f && c.g > 0.8f && c.b > 0.9f; };
    EXPECT_GT(share(-840, -800, 0, 40, pale), 0.6f) << "the online reward's clock";
    EXPECT_GT(share(-590, -500, -20, 60, green), 0.4f) << "the online reward's collect button";
}

}  // namespace
}  // namespace clamber::test
