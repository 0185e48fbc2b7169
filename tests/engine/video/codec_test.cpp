/*
 * Round trips small clips through VideoEncoder and VideoDecoder and compares size, rate, times and
 * colours, then gives both sides settings and files they must refuse. Tests that write make their
 * own TempDir, so clips go when the test ends and no test sees another's files. A refused open is
 * checked by its false return and by looking in error() for the file's name, and in the case
 * tables for a piece of the reason, so rewording those messages can break the tests. The last test
 * reads the generated guide video instead of a clip made here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "clips.h"

namespace clamber::test {
namespace {

// The string is built from the stream's bytes up to the empty iterator that marks the end, so zero
// bytes are kept. A file that cannot be opened gives an empty string.
std::string readBytes(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A colour may drift by up to 8 of 255 levels on its way through the codec, but alpha has to be
// exactly 255 for both input layouts.
void expectNear(const uint8_t* px, Rgb8 want, const std::string& where) {
    EXPECT_NEAR(px[0], want.r, 8) << where;
    EXPECT_NEAR(px[1], want.g, 8) << where;
    EXPECT_NEAR(px[2], want.b, 8) << where;
    EXPECT_EQ(px[3], 255) << where;
}

TEST(VideoCodec, FramesComeBackInOrderWithTheirColoursAndTimes) {
    TempDir dir("roundtrip");
    const int w = 64, h = 48, fps = 10;
    const auto& colours = testColours();
    // The decoder is declared inside the loop, so it is gone before the second pass writes over
    // clip.mp4.
    for (auto layout : {VideoEncoder::Rgb24, VideoEncoder::Rgba32}) {
        SCOPED_TRACE(layout == VideoEncoder::Rgb24 ? "rgb" : "rgba");
        auto file = dir.path() / "clip.mp4";
        writeClip(file, colours, w, h, fps, layout);

        VideoDecoder dec;
        ASSERT_TRUE(dec.open(file)) << dec.error();
        EXPECT_EQ(dec.width(), w);
        EXPECT_EQ(dec.height(), h);
        EXPECT_DOUBLE_EQ(dec.frameRate(), fps);
        EXPECT_EQ(dec.frameCount(), static_cast<int64_t>(colours.size()));
        // Six colours at 10 frames a second give 6 / 10 = 0.6 s.
        EXPECT_NEAR(dec.duration(), 0.6, 1e-9);

        std::vector<uint8_t> rgba;
        for (size_t i = 0; i < colours.size(); ++i) {
            ASSERT_TRUE(dec.nextFrame(rgba)) << "frame " << i << ": " << dec.error();
            ASSERT_EQ(rgba.size(), static_cast<size_t>(w * h * 4));
            EXPECT_EQ(dec.frameIndex(), static_cast<int64_t>(i));
            EXPECT_NEAR(dec.frameTime(), static_cast<double>(i) / fps, 1e-6);
            std::string where = "frame " + std::to_string(i);
            // The probes sit at (10, 4) and (50, 44), well away from row 24 where the colour meets
            // the white and compression could blend the two.
            expectNear(&rgba[static_cast<size_t>((4 * w + 10) * 4)], colours[i], where + " top");
            expectNear(&rgba[static_cast<size_t>(((h - 4) * w + 50) * 4)], {255, 255, 255}, where + " bottom");
        }
        // The false return alone does not tell the end from a fault; the empty error() does.
        EXPECT_FALSE(dec.nextFrame(rgba));
        EXPECT_EQ(dec.error(), "");  // a normal end is no error

        // The rewind starts from a decoder that has already run to its end, and counting has to
        // begin at 0 again.
        ASSERT_TRUE(dec.rewind());
        ASSERT_TRUE(dec.nextFrame(rgba));
        EXPECT_EQ(dec.frameIndex(), 0);
        expectNear(&rgba[static_cast<size_t>((4 * w + 10) * 4)], colours[0], "after rewind");
    }
}

TEST(VideoCodec, SameFramesGiveTheSameFile) {
    TempDir dir("same");
    writeClip(dir.path() / "a.mp4", testColours(), 32, 32, 30);
    writeClip(dir.path() / "b.mp4", testColours(), 32, 32, 30);
    std::string a = readBytes(dir.path() / "a.mp4");
    // Two files that could not be read would both be empty and compare equal, so this check has to
    // come first.
    EXPECT_FALSE(a.empty());
    // Comparing inside EXPECT_TRUE keeps a failure from printing two binary files.
    EXPECT_TRUE(a == readBytes(dir.path() / "b.mp4"));
}

TEST(VideoCodec, EncoderRefusesBadSettingsAndLeavesNoFile) {
    TempDir dir("badenc");
    struct Case {
        const char* name;
        int w, h, fps;
        const char* says;
    };
    const Case cases[] = {
        {"odd.mp4", 63, 48, 30, "even"},
        {"zero.mp4", 64, 0, 30, "even and positive"},
        {"rate.mp4", 64, 48, 0, "frame rate"},
    };
    for (const Case& c : cases) {
        VideoEncoder enc;
        auto file = dir.path() / c.name;
        EXPECT_FALSE(enc.open(file, c.w, c.h, c.fps)) << c.name;
        EXPECT_NE(enc.error().find(c.name), std::string::npos) << enc.error();
        EXPECT_NE(enc.error().find(c.says), std::string::npos) << enc.error();
        // After a refused open a null frame has to come back as false, not be read.
        EXPECT_FALSE(enc.addFrame(nullptr, VideoEncoder::Rgb24));
        EXPECT_FALSE(std::filesystem::exists(file)) << c.name;
    }
    // A folder in the way of the file: the open fails and nothing is left.
    std::filesystem::create_directories(dir.path() / "taken.mp4.part");
    VideoEncoder enc;
    EXPECT_FALSE(enc.open(dir.path() / "taken.mp4", 64, 48, 30));
    EXPECT_NE(enc.error().find("taken.mp4"), std::string::npos) << enc.error();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "taken.mp4"));
}

TEST(VideoCodec, UnfinishedEncodingIsRemoved) {
    TempDir dir("unfinished");
    auto file = dir.path() / "half.mp4";
    {
        // The inner block ends the encoder's life without finish(), so the checks below it see
        // what the destructor leaves.
        VideoEncoder enc;
        ASSERT_TRUE(enc.open(file, 32, 32, 30));
        EXPECT_FALSE(enc.addFrame(nullptr, VideoEncoder::Rgb24));  // a fault mid-way
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "half.mp4.part"));
}

TEST(VideoCodec, DecoderNamesTheFileAndTheFault) {
    TempDir dir("baddec");
    // These streams are temporaries, closed at the end of their statements, so the files are
    // complete before the decoder opens them. The second leaves a file of no bytes.
    std::ofstream(dir.path() / "notes.mp4") << "this is not a video\n";
    std::ofstream(dir.path() / "empty.mp4");
    // A playlist that would have FFmpeg open another file.
    writeClip(dir.path() / "other.mp4", testColours(), 32, 32, 30);
    // The clip it names is a good one in the same folder, so a decoder that followed the playlist
    // could succeed and the test would notice.
    std::ofstream(dir.path() / "playlist.mp4") << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nother.mp4\n#EXT-X-ENDLIST\n";
    struct Case {
        const char* name;
        const char* says;
    };
    const Case cases[] = {
        {"missing.mp4", "no such file"},
        {"notes.mp4", "not a video"},
        {"empty.mp4", "not a video"},
        {"playlist.mp4", "not a video"},
    };
    for (const Case& c : cases) {
        VideoDecoder dec;
        EXPECT_FALSE(dec.open(dir.path() / c.name)) << c.name;
        EXPECT_FALSE(dec.isOpen());
        EXPECT_NE(dec.error().find(c.name), std::string::npos) << dec.error();
        EXPECT_NE(dec.error().find(c.says), std::string::npos) << dec.error();
        std::vector<uint8_t> rgba;
        EXPECT_FALSE(dec.nextFrame(rgba));
    }
}

TEST(VideoCodec, GuideVideoDecodesWhole) {
    VideoDecoder dec;
    ASSERT_TRUE(dec.open(guideVideo())) << dec.error();
    EXPECT_DOUBLE_EQ(dec.frameRate(), 30);
    EXPECT_GE(dec.duration(), 8.0);
    EXPECT_LE(dec.duration(), 15.0);
    EXPECT_GT(dec.width(), dec.height());
    std::vector<uint8_t> first, frame, middle;
    int64_t n = 0;
    // The loop ends on a fault as well as at the end; the checks on error() and on the count after
    // it tell the two apart.
    while (dec.nextFrame(frame)) {
        if (n == 0) first = frame;
        if (n == dec.frameCount() / 2) middle = frame;
        ++n;
    }
    EXPECT_EQ(dec.error(), "");
    EXPECT_EQ(n, dec.frameCount());
    EXPECT_NE(first, middle);  // it moves
}

}  // namespace
}  // namespace clamber::test
