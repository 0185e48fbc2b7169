// Reading and writing MP4 (H.264) video as RGBA frames, on FFmpeg.
//
//   VideoDecoder dec;
//   if (!dec.open(path)) logError(dec.error());
//   std::vector<uint8_t> rgba;
//   while (dec.nextFrame(rgba)) show(rgba, dec.width(), dec.height());
//
//   VideoEncoder enc;
//   enc.open(path, 640, 360, 30);        // H.264, yuv420p, 30 frames a second
//   enc.addFrame(rgb, VideoEncoder::Rgb24); ...; enc.finish();
//
// Frames are 8-bit RGBA (decoder) or RGB/RGBA (encoder), rows top to bottom,
// tightly packed (width * 4 or width * 3 bytes a row). Times are seconds from
// the start of the stream. Neither class needs a window or an audio device;
// both hold their FFmpeg state until closed or destroyed. A failure leaves a
// message naming the file and what went wrong in error(). Decoding a frame
// reuses the caller's buffer. The FFmpeg libraries are opened by the first
// open() of the run, not at start-up; a build without them fails that open
// with the library's name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace clamber {

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the first video stream of a file; false (and error()) if the file
    // is missing, is no video or its codec is unknown. Closes what was open.
    bool open(const std::filesystem::path& file);
    void close();
    bool isOpen() const;
    const std::string& error() const { return error_; }
    const std::filesystem::path& file() const { return file_; }

    int width() const { return width_; }
    int height() const { return height_; }
    double frameRate() const { return frameRate_; }  // frames a second
    // Frames in the stream: from the container, or counted at open.
    int64_t frameCount() const { return frameCount_; }
    // Length of the stream: frame count over frame rate.
    double duration() const;

    // Decodes the next frame into rgba (resized to width * height * 4);
    // false at the end of the stream or on a decoding error (error() says
    // which; it stays empty at a normal end).
    bool nextFrame(std::vector<uint8_t>& rgba);
    // The same into rows of `pitch` bytes (a texture's surface), at least
    // width * 4 each.
    bool nextFrame(uint8_t* rgba, int pitch);
    // The frame that nextFrame last returned: its index and its start time.
    int64_t frameIndex() const { return frameIndex_; }
    double frameTime() const { return frameTime_; }
    // Back to the first frame.
    bool rewind();

private:
    struct State;
    bool fail(const std::string& what);
    bool seekStart();
    std::unique_ptr<State> s_;
    std::filesystem::path file_;
    std::string error_;
    int width_ = 0, height_ = 0;
    double frameRate_ = 0;
    int64_t frameCount_ = 0;
    int64_t frameIndex_ = -1;
    double frameTime_ = 0;
};

class VideoEncoder {
public:
    enum PixelLayout { Rgb24, Rgba32 };

    VideoEncoder();
    ~VideoEncoder();  // finishes a file still open
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Starts an MP4 file with one H.264 stream (libx264, yuv420p). Width and
    // height must be even and positive, fps positive. quality is x264's
    // constant rate factor: 0 lossless, 23 its default, higher is smaller.
    // The output is the same, byte for byte, for the same frames.
    bool open(const std::filesystem::path& file, int width, int height, int fps, int quality = 23);
    // Adds one frame of width * height pixels in the given layout.
    bool addFrame(const uint8_t* pixels, PixelLayout layout);
    // Flushes the encoder and writes the file's index; false on a write error.
    bool finish();
    const std::string& error() const { return error_; }
    int64_t framesWritten() const { return frames_; }

private:
    struct State;
    bool fail(const std::string& what);
    bool drain(bool flushing);
    void release();
    std::unique_ptr<State> s_;
    std::filesystem::path file_;
    std::string error_;
    int width_ = 0, height_ = 0;
    int64_t frames_ = 0;
};

}  // namespace clamber
