// Small clips made for the video tests with the engine's own encoder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/math.h"
#include "engine/video/codec.h"

namespace clamber::test {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    explicit TempDir(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("clamber_video_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct Rgb8 {
    uint8_t r, g, b;
};

// Frame i is its colour on the top half and white below, so that a decoder
// that swapped channels or turned rows over is caught.
inline void writeClip(const std::filesystem::path& file, const std::vector<Rgb8>& colours, int w, int h, int fps,
                      VideoEncoder::PixelLayout layout = VideoEncoder::Rgb24) {
    VideoEncoder enc;
    ASSERT_TRUE(enc.open(file, w, h, fps, 10)) << enc.error();
    int bpp = layout == VideoEncoder::Rgb24 ? 3 : 4;
    std::vector<uint8_t> px(static_cast<size_t>(w * h * bpp));
    for (const Rgb8& c : colours) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[static_cast<size_t>((y * w + x) * bpp)];
                bool top = y < h / 2;
                p[0] = top ? c.r : 255;
                p[1] = top ? c.g : 255;
                p[2] = top ? c.b : 255;
                if (bpp == 4) p[3] = 255;
            }
        ASSERT_TRUE(enc.addFrame(px.data(), layout)) << enc.error();
    }
    ASSERT_TRUE(enc.finish()) << enc.error();
}

inline const std::vector<Rgb8>& testColours() {
    static const std::vector<Rgb8> c = {{230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {240, 220, 30},
                                        {20, 20, 20},  {200, 60, 200}};
    return c;
}

inline std::filesystem::path guideVideo() {
    return std::filesystem::path(CLAMBER_GENERATED_CONTENT) / "video/GuideVideo.mp4";
}

}  // namespace clamber::test
