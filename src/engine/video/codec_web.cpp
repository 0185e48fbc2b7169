// The browser build has no FFmpeg: the page's own video element plays clips
// (playback_web.cpp). The decoder and encoder here open nothing and say why.
#include "engine/video/codec.h"

namespace clamber {

namespace {
// fail() puts the file's path in front of this text.
const char* const kNoCodec = "this build decodes and encodes no video itself (the page plays clips)";
}

// Empty, but it must be defined: the unique_ptr member needs a complete type in the constructors
// and destructors below.
struct VideoDecoder::State {};
VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;
bool VideoDecoder::isOpen() const { return false; }
double VideoDecoder::duration() const { return 0; }
void VideoDecoder::close() {}
bool VideoDecoder::fail(const std::string& what) {
    error_ = file_.string() + ": " + what;
    return false;
}
// Stores the path before failing, since fail() builds its message from file_.
bool VideoDecoder::open(const std::filesystem::path& file) {
    file_ = file;
    return fail(kNoCodec);
}
bool VideoDecoder::seekStart() { return false; }
bool VideoDecoder::rewind() { return false; }
// Returns false without touching error_, so the reason given by open() stays readable.
bool VideoDecoder::nextFrame(std::vector<uint8_t>&) { return false; }
bool VideoDecoder::nextFrame(uint8_t*, int) { return false; }

struct VideoEncoder::State {};
VideoEncoder::VideoEncoder() = default;
VideoEncoder::~VideoEncoder() = default;
// No file is ever created here, so there is nothing to remove.
void VideoEncoder::release() {}
bool VideoEncoder::fail(const std::string& what) {
    error_ = file_.string() + ": " + what;
    return false;
}
// Fails whatever the size or rate; the arguments are not checked.
bool VideoEncoder::open(const std::filesystem::path& file, int width, int height, int, int) {
    file_ = file;
    width_ = width;
    height_ = height;
    return fail(kNoCodec);
}
bool VideoEncoder::drain(bool) { return false; }
bool VideoEncoder::addFrame(const uint8_t*, PixelLayout) { return false; }
// Reports failure even if open() was never called.
bool VideoEncoder::finish() { return false; }

}  // namespace clamber
