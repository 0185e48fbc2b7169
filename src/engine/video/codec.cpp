/*
 * Decodes MP4 video to RGBA and encodes RGB or RGBA frames to H.264 through FFmpeg libraries
 * loaded at run time. Both open() methods call openFfmpeg first, because the function table ff is
 * null until then and later steps, the State destructors included, call through it. The decoder
 * pulls: nextFrame asks the codec for a picture, feeds it packets until one comes, then scales it
 * into the caller's rows. The encoder pushes: addFrame converts and sends a picture, drain passes
 * finished packets to the muxer, and finish flushes, writes the index and renames the temporary
 * file.
 */
#include "engine/video/codec.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
}

namespace clamber {

namespace {

// The FFmpeg libraries are opened when the first video or encoder opens,
// not when the game starts: with the codec libraries they load in turn they
// cost tens of milliseconds of every start, and most runs play no video.
// Their functions are called through this table.
#define CLAMBER_FFMPEG_FUNCTIONS(X) \
    X(avutil, av_dict_free) \
    X(avutil, av_dict_set) \
    X(avutil, av_frame_alloc) \
    X(avutil, av_frame_free) \
    X(avutil, av_frame_get_buffer) \
    X(avutil, av_frame_make_writable) \
    X(avutil, av_frame_unref) \
    X(avutil, av_log_set_level) \
    X(avutil, av_opt_set) \
    X(avutil, av_strerror) \
    X(avcodec, av_packet_alloc) \
    X(avcodec, av_packet_free) \
    X(avcodec, av_packet_rescale_ts) \
    X(avcodec, av_packet_unref) \
    X(avcodec, avcodec_alloc_context3) \
    X(avcodec, avcodec_find_encoder_by_name) \
    X(avcodec, avcodec_flush_buffers) \
    X(avcodec, avcodec_free_context) \
    X(avcodec, avcodec_open2) \
    X(avcodec, avcodec_parameters_from_context) \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_receive_frame) \
    X(avcodec, avcodec_receive_packet) \
    X(avcodec, avcodec_send_frame) \
    X(avcodec, avcodec_send_packet) \
    X(avformat, av_find_best_stream) \
    X(avformat, av_find_input_format) \
    X(avformat, av_guess_frame_rate) \
    X(avformat, av_interleaved_write_frame) \
    X(avformat, av_read_frame) \
    X(avformat, av_write_trailer) \
    X(avformat, avformat_alloc_output_context2) \
    X(avformat, avformat_close_input) \
    X(avformat, avformat_find_stream_info) \
    X(avformat, avformat_free_context) \
    X(avformat, avformat_new_stream) \
    X(avformat, avformat_open_input) \
    X(avformat, avformat_seek_file) \
    X(avformat, avformat_write_header) \
    X(avformat, avio_closep) \
    X(avformat, avio_open) \
    X(swscale, sws_freeContext) \
    X(swscale, sws_getCachedContext) \
    X(swscale, sws_getContext) \
    X(swscale, sws_scale)

// One pointer per row of the list, named like the function it holds. decltype takes only the type
// from the headers, so the table itself makes no link-time reference to the libraries.
struct Ffmpeg {
#define CLAMBER_FFMPEG_POINTER(lib, name) decltype(&::name) name = nullptr;
    CLAMBER_FFMPEG_FUNCTIONS(CLAMBER_FFMPEG_POINTER)
#undef CLAMBER_FFMPEG_POINTER
    std::string error;  // why they cannot be used; empty once they are open
};
// Filled inside the call_once in openFfmpeg and only read afterwards.
Ffmpeg ff;

// Opens the libraries once for the run (they stay open); false with the
// reason in `why` when one of them or one of their functions is missing.
bool openFfmpeg(std::string& why) {
    // Callers that arrive together wait for the first one. A failure is remembered too: later
    // calls do not try again but report the same ff.error.
    static std::once_flag once;
    std::call_once(once, [] {
        struct Library {
            const char* file;
            void* handle;
        };
        // The major versions the game was built against: their sonames.
        Library avutil{"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), nullptr};
        Library avcodec{"libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), nullptr};
        Library avformat{"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), nullptr};
        Library swscale{"libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), nullptr};
        for (Library* l : {&avutil, &avcodec, &avformat, &swscale}) {
            // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a video;
            // RTLD_LOCAL keeps the libraries' symbols out of the global lookup.
            l->handle = dlopen(l->file, RTLD_NOW | RTLD_LOCAL);
            if (!l->handle) {
                // dlerror clears its message when read and may return null, so it is read once and
                // tested.
                const char* e = dlerror();
                ff.error = std::string("cannot open the video library ") + l->file + (e ? std::string(": ") + e : "");
                return;
            }
        }
        // Keeps the first missing name as the error; the remaining lookups still run but do not
        // overwrite it.
        auto find = [](const Library& l, const char* name) {
            void* f = dlsym(l.handle, name);
            if (!f && ff.error.empty()) ff.error = std::string(l.file) + " has no " + name;
            return f;
        };
// The first column of the list must match the local Library variables above: X(swscale, sws_scale)
// becomes ff.sws_scale = find(swscale, "sws_scale") with a cast to the field's type.
#define CLAMBER_FFMPEG_FIND(lib, name) ff.name = reinterpret_cast<decltype(ff.name)>(find(lib, #name));
        CLAMBER_FFMPEG_FUNCTIONS(CLAMBER_FFMPEG_FIND)
#undef CLAMBER_FFMPEG_FIND
        // FFmpeg prints every encoder's statistics by default; the game
        // wants only its real errors on stderr.
        if (ff.error.empty()) ff.av_log_set_level(AV_LOG_ERROR);
    });
    why = ff.error;
    return why.empty();
}

// Goes through ff, so it may be called only after openFfmpeg has succeeded.
std::string avError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    ff.av_strerror(code, buf, sizeof buf);
    return buf;
}

}  // namespace

// --- decoder ---

struct VideoDecoder::State {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    SwsContext* sws = nullptr;
    // Index into fmt->streams; packets with another index are skipped.
    int stream = -1;
    AVRational timeBase{1, 1};
    // Timestamp of the stream's start in timeBase units, subtracted so that frameTime_ counts from
    // zero.
    int64_t startPts = 0;
    // Set once the decoder has been told that no more packets follow; seekStart clears it.
    bool flushSent = false;

    // Each of these calls accepts a null pointer, so a State abandoned halfway through open() is
    // released the same way as a complete one.
    ~State() {
        ff.sws_freeContext(sws);
        ff.av_packet_free(&pkt);
        ff.av_frame_free(&frame);
        ff.avcodec_free_context(&dec);
        ff.avformat_close_input(&fmt);
    }
};

VideoDecoder::VideoDecoder() = default;
// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::isOpen() const { return s_ != nullptr; }

double VideoDecoder::duration() const {
    return frameRate_ > 0 ? static_cast<double>(frameCount_) / frameRate_ : 0.0;
}

// Leaves file_ and error_ alone, so the reason for a failure can still be read after closing.
void VideoDecoder::close() {
    s_.reset();
    width_ = height_ = 0;
    frameRate_ = 0;
    frameCount_ = 0;
    frameIndex_ = -1;
    frameTime_ = 0;
}

// Only records the message and returns false for the caller to pass on; it does not close the
// decoder.
bool VideoDecoder::fail(const std::string& what) {
    error_ = file_.string() + ": " + what;
    return false;
}

bool VideoDecoder::open(const std::filesystem::path& file) {
    close();
    file_ = file;
    error_.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return fail("no such file");
    if (std::string why; !openFfmpeg(why)) return fail(why);

    // Built in a local, so every early return below frees it and leaves the decoder closed.
    auto s = std::make_unique<State>();
    // "file:" keeps FFmpeg from reading a name such as "concat:a|b" as a
    // protocol of its own; the forced MP4 demuxer and the file-only protocol
    // list keep a file that is really a playlist or another container from
    // opening further files.
    std::string url = "file:" + file.string();
    AVDictionary* options = nullptr;
    ff.av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = ff.avformat_open_input(&s->fmt, url.c_str(), ff.av_find_input_format("mp4"), &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    ff.av_dict_free(&options);
    if (r < 0) return fail("not a video file (" + avError(r) + ")");
    r = ff.avformat_find_stream_info(s->fmt, nullptr);
    if (r < 0) return fail("unreadable stream information (" + avError(r) + ")");
    const AVCodec* codec = nullptr;
    s->stream = ff.av_find_best_stream(s->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (s->stream < 0 || !codec) return fail("no video stream with a known codec");
    AVStream* st = s->fmt->streams[s->stream];
    if (st->codecpar->width <= 0 || st->codecpar->height <= 0) return fail("video stream has no picture size");

    s->dec = ff.avcodec_alloc_context3(codec);
    if (!s->dec) return fail("out of memory");
    ff.avcodec_parameters_to_context(s->dec, st->codecpar);
    // One thread: frames come out as soon as their packet is in, which keeps
    // playback start-up short and the frame order plain.
    s->dec->thread_count = 1;
    r = ff.avcodec_open2(s->dec, codec, nullptr);
    if (r < 0) return fail("cannot open the " + std::string(codec->name) + " decoder (" + avError(r) + ")");
    s->frame = ff.av_frame_alloc();
    s->pkt = ff.av_packet_alloc();
    if (!s->frame || !s->pkt) return fail("out of memory");

    s->timeBase = st->time_base;
    // Some streams carry no start time; their timestamps are then taken as counting from 0.
    s->startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    width_ = st->codecpar->width;
    height_ = st->codecpar->height;
    AVRational fr = ff.av_guess_frame_rate(s->fmt, st, nullptr);
    // A rate of 30000/1001 gives about 29.97. An unknown rate falls back to 30, which also keeps
    // the divisions by frameRate_ valid.
    frameRate_ = fr.num > 0 && fr.den > 0 ? av_q2d(fr) : 30.0;
    // seekStart below works on s_, so ownership moves first. The State itself stays where it is,
    // and st remains valid.
    s_ = std::move(s);

    frameCount_ = st->nb_frames;
    if (frameCount_ <= 0) {
        // The container does not say: count the stream's packets, one per frame.
        frameCount_ = 0;
        while (ff.av_read_frame(s_->fmt, s_->pkt) >= 0) {
            if (s_->pkt->stream_index == s_->stream) ++frameCount_;
            ff.av_packet_unref(s_->pkt);
        }
        // Counting has read to the end of the file, so without this seek the first nextFrame would
        // find nothing.
        if (!seekStart()) {
            std::string e = error_;
            close();
            error_ = e;
            return false;
        }
    }
    return true;
}

bool VideoDecoder::seekStart() {
    // The range ends at startPts, so the seek may land on or before the first frame but not after
    // it.
    int r = ff.avformat_seek_file(s_->fmt, s_->stream, INT64_MIN, s_->startPts, s_->startPts, 0);
    if (r < 0) return fail("cannot seek to the start (" + avError(r) + ")");
    // Drops pictures still held from the old position and ends the decoder's draining state, which
    // would otherwise refuse new packets. flushSent has to be reset with it.
    ff.avcodec_flush_buffers(s_->dec);
    s_->flushSent = false;
    // nextFrame increments before use, so the first frame after a seek gets index 0.
    frameIndex_ = -1;
    frameTime_ = 0;
    return true;
}

bool VideoDecoder::rewind() {
    if (!s_) return fail("not open");
    return seekStart();
}

bool VideoDecoder::nextFrame(std::vector<uint8_t>& rgba) {
    if (!s_) return fail("not open");
    // Widened before multiplying, so a large picture does not overflow int. A 640x360 frame takes
    // 921600 bytes in rows of 2560.
    rgba.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    return nextFrame(rgba.data(), width_ * 4);
}

bool VideoDecoder::nextFrame(uint8_t* rgba, int pitch) {
    if (!s_) return fail("not open");
    if (!rgba || pitch < width_ * 4) return fail("frame buffer too small");
    State& s = *s_;
    for (;;) {
        // Asks for a picture before reading more, since one packet may leave several ready. EAGAIN
        // means the decoder needs input, and the loop goes on to feed it.
        int r = ff.avcodec_receive_frame(s.dec, s.frame);
        if (r == 0) break;
        if (r == AVERROR_EOF) return false;
        if (r != AVERROR(EAGAIN)) return fail("decoding failed (" + avError(r) + ")");
        if (s.flushSent) return false;
        r = ff.av_read_frame(s.fmt, s.pkt);
        if (r == AVERROR_EOF) {
            // A null packet starts draining: pictures the decoder held back for reordering come
            // out on the next rounds, followed by AVERROR_EOF.
            ff.avcodec_send_packet(s.dec, nullptr);
            s.flushSent = true;
            continue;
        }
        if (r < 0) return fail("reading failed (" + avError(r) + ")");
        if (s.pkt->stream_index == s.stream) {
            r = ff.avcodec_send_packet(s.dec, s.pkt);
            // The decoder keeps its own reference to what it needs, so the packet can be reused
            // for the next read.
            ff.av_packet_unref(s.pkt);
            if (r < 0 && r != AVERROR(EAGAIN)) return fail("bad packet (" + avError(r) + ")");
        } else {
            ff.av_packet_unref(s.pkt);
        }
    }

    AVFrame* f = s.frame;
    // Returns the same context while size and format stay the same and replaces it when they
    // change, so a stream that switches size midway is still scaled to width_ x height_.
    s.sws = ff.sws_getCachedContext(s.sws, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                 width_, height_, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.sws) {
        ff.av_frame_unref(f);
        return fail("unsupported pixel format");
    }
    // RGBA is packed in a single plane, so only the first pointer and stride are used.
    uint8_t* dst[4] = {rgba, nullptr, nullptr, nullptr};
    int dstStride[4] = {pitch, 0, 0, 0};
    ff.sws_scale(s.sws, f->data, f->linesize, 0, f->height, dst, dstStride);

    ++frameIndex_;
    int64_t pts = f->best_effort_timestamp;
    // With a time base of 1/15360 and startPts 1024, a pts of 1536 gives 512/15360, or 1/30
    // second. Without a timestamp the index stands in: frame 45 at 30 a second is 1.5.
    frameTime_ = pts != AV_NOPTS_VALUE ? static_cast<double>(pts - s.startPts) * av_q2d(s.timeBase)
                                       : static_cast<double>(frameIndex_) / frameRate_;
    ff.av_frame_unref(f);
    return true;
}

// --- encoder ---

struct VideoEncoder::State {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* enc = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* pkt = nullptr;
    SwsContext* sws = nullptr;
    // The pixel format sws was built for; addFrame rebuilds the converter when the caller's layout
    // differs.
    AVPixelFormat swsSource = AV_PIX_FMT_NONE;
    std::filesystem::path part;  // written here, renamed when finished
    bool headerWritten = false;

    // Closes the output without writing an index; that is left to finish(). The file handle goes
    // before the context that holds it, and is already null after a successful finish().
    ~State() {
        ff.sws_freeContext(sws);
        ff.av_packet_free(&pkt);
        ff.av_frame_free(&frame);
        ff.avcodec_free_context(&enc);
        if (fmt) {
            if (fmt->pb) ff.avio_closep(&fmt->pb);
            ff.avformat_free_context(fmt);
        }
    }
};

VideoEncoder::VideoEncoder() = default;

VideoEncoder::~VideoEncoder() {
    if (s_) finish();
}

// Abandons the current file. The path is copied first because it lives in the State, and the State
// goes before the removal so that the file is closed by then.
void VideoEncoder::release() {
    if (!s_) return;
    std::filesystem::path part = s_->part;
    s_.reset();
    std::error_code ec;
    if (std::filesystem::is_regular_file(part, ec)) std::filesystem::remove(part, ec);
}

// Destroys the State, so a reference to *s_ dangles afterwards and callers must return at once.
bool VideoEncoder::fail(const std::string& what) {
    error_ = file_.string() + ": " + what;
    // A file that could not be finished is removed, never left half written.
    release();
    return false;
}

bool VideoEncoder::open(const std::filesystem::path& file, int width, int height, int fps, int quality) {
    // Opening again without finish() discards the unfinished file.
    release();
    file_ = file;
    error_.clear();
    frames_ = 0;
    // yuv420p stores colour at half size both ways, 320x180 for a 640x360 picture, hence the even
    // sides.
    if (width <= 0 || height <= 0 || width % 2 || height % 2)
        return fail("picture size " + std::to_string(width) + "x" + std::to_string(height) +
                    " must be even and positive");
    if (fps <= 0) return fail("frame rate must be positive");
    if (std::string why; !openFfmpeg(why)) return fail(why);
    width_ = width;
    height_ = height;

    s_ = std::make_unique<State>();
    State& s = *s_;
    s.part = file;
    s.part += ".part";
    const AVCodec* codec = ff.avcodec_find_encoder_by_name("libx264");
    if (!codec) return fail("this FFmpeg has no libx264 encoder");
    // The format is named outright because the ".part" ending tells FFmpeg nothing about it.
    int r = ff.avformat_alloc_output_context2(&s.fmt, nullptr, "mp4", s.part.string().c_str());
    if (r < 0 || !s.fmt) return fail("cannot start an MP4 file (" + avError(r) + ")");
    s.fmt->flags |= AVFMT_FLAG_BITEXACT;

    s.enc = ff.avcodec_alloc_context3(codec);
    if (!s.enc) return fail("out of memory");
    s.enc->width = width;
    s.enc->height = height;
    // One tick is one frame, so a frame's pts is simply its number. The encoder settings from here
    // on must be in place before avcodec_open2.
    s.enc->time_base = AVRational{1, fps};
    s.enc->framerate = AVRational{fps, 1};
    s.enc->pix_fmt = AV_PIX_FMT_YUV420P;
    // At most two seconds between key frames, 60 frames at 30 a second, which bounds how far a
    // seek has to decode.
    s.enc->gop_size = fps * 2;
    // One thread and bit-exact flags keep the output identical run to run.
    s.enc->thread_count = 1;
    s.enc->flags |= AV_CODEC_FLAG_BITEXACT;
    // MP4 keeps the codec's parameter sets in the file header instead of repeating them in the
    // stream, and the encoder has to know that before it opens.
    if (s.fmt->oformat->flags & AVFMT_GLOBALHEADER) s.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ff.av_opt_set(s.enc->priv_data, "preset", "medium", 0);
    ff.av_opt_set(s.enc->priv_data, "crf", std::to_string(quality).c_str(), 0);
    r = ff.avcodec_open2(s.enc, codec, nullptr);
    if (r < 0) return fail("cannot open the H.264 encoder (" + avError(r) + ")");

    s.stream = ff.avformat_new_stream(s.fmt, nullptr);
    if (!s.stream) return fail("out of memory");
    s.stream->time_base = s.enc->time_base;
    // Must follow avcodec_open2, which produces the header data copied here.
    ff.avcodec_parameters_from_context(s.stream->codecpar, s.enc);

    std::error_code ec;
    // An error is not checked here: if the folder is still missing, avio_open fails below and
    // reports it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    r = ff.avio_open(&s.fmt->pb, ("file:" + s.part.string()).c_str(), AVIO_FLAG_WRITE);
    if (r < 0) return fail("cannot write (" + avError(r) + ")");
    AVDictionary* opts = nullptr;
    // Moves the index to the front of the file when the trailer is written, so a player can start
    // before it has the whole file.
    ff.av_dict_set(&opts, "movflags", "+faststart", 0);
    r = ff.avformat_write_header(s.fmt, &opts);
    ff.av_dict_free(&opts);
    if (r < 0) return fail("cannot write the header (" + avError(r) + ")");
    s.headerWritten = true;

    s.frame = ff.av_frame_alloc();
    s.pkt = ff.av_packet_alloc();
    if (!s.frame || !s.pkt) return fail("out of memory");
    s.frame->format = AV_PIX_FMT_YUV420P;
    s.frame->width = width;
    s.frame->height = height;
    // Allocates from the format and size set just above, so those come first.
    r = ff.av_frame_get_buffer(s.frame, 0);
    if (r < 0) return fail("out of memory");
    return true;
}

// Writes out the packets that are ready. While recording, EAGAIN ends the loop because the encoder
// wants more frames; when flushing, it runs on to AVERROR_EOF.
bool VideoEncoder::drain(bool flushing) {
    State& s = *s_;
    for (;;) {
        int r = ff.avcodec_receive_packet(s.enc, s.pkt);
        if (r == AVERROR(EAGAIN) && !flushing) return true;
        if (r == AVERROR_EOF) return true;
        if (r < 0) return fail("encoding failed (" + avError(r) + ")");
        // Every frame lasts one tick; without it the muxer gives the last frame
        // no duration and its edit list hides that frame from players.
        if (s.pkt->duration <= 0) s.pkt->duration = 1;
        // avformat_write_header may replace the stream's time base. If it chose 1/15360, a tick of
        // 1/30 second becomes 512.
        ff.av_packet_rescale_ts(s.pkt, s.enc->time_base, s.stream->time_base);
        s.pkt->stream_index = s.stream->index;
        // Takes over the packet's data and leaves the packet blank, so no unref is needed.
        r = ff.av_interleaved_write_frame(s.fmt, s.pkt);
        if (r < 0) return fail("cannot write a frame (" + avError(r) + ")");
    }
}

// Any failure here, a null pointer included, ends the recording and removes the partial file.
bool VideoEncoder::addFrame(const uint8_t* pixels, PixelLayout layout) {
    if (!s_) return fail("not open");
    if (!pixels) return fail("no pixels for frame " + std::to_string(frames_));
    State& s = *s_;
    AVPixelFormat src = layout == Rgb24 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGBA;
    if (!s.sws || s.swsSource != src) {
        ff.sws_freeContext(s.sws);
        s.sws = ff.sws_getContext(width_, height_, src, width_, height_, AV_PIX_FMT_YUV420P,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
        s.swsSource = src;
        if (!s.sws) return fail("cannot convert the frames to yuv420p");
    }
    // The encoder may still hold the previous picture's buffer; this gives the frame a fresh one
    // in that case, so queued pictures are not overwritten.
    int r = ff.av_frame_make_writable(s.frame);
    if (r < 0) return fail("out of memory");
    const uint8_t* srcData[4] = {pixels, nullptr, nullptr, nullptr};
    // Bytes per row: 640 pixels make 1920 in Rgb24 and 2560 in Rgba32.
    int srcStride[4] = {width_ * (layout == Rgb24 ? 3 : 4), 0, 0, 0};
    ff.sws_scale(s.sws, srcData, srcStride, 0, height_, s.frame->data, s.frame->linesize);
    s.frame->pts = frames_;
    r = ff.avcodec_send_frame(s.enc, s.frame);
    if (r < 0) return fail("encoding failed (" + avError(r) + ")");
    ++frames_;
    return drain(false);
}

// The order is fixed: flush the encoder, write the remaining packets, then the index, close, and
// rename last, so the final name only appears on a complete file.
bool VideoEncoder::finish() {
    // With nothing open, the result tells whether an earlier step failed, so a caller may ignore
    // addFrame's results and check only here.
    if (!s_) return error_.empty();
    State& s = *s_;
    int r = ff.avcodec_send_frame(s.enc, nullptr);
    if (r < 0) return fail("encoding failed (" + avError(r) + ")");
    if (!drain(true)) return false;
    r = ff.av_write_trailer(s.fmt);
    if (r < 0) return fail("cannot write the index (" + avError(r) + ")");
    // Closing writes out buffered data, so a full disk may show up only now.
    r = ff.avio_closep(&s.fmt->pb);
    if (r < 0) return fail("cannot close (" + avError(r) + ")");
    std::error_code ec;
    std::filesystem::rename(s.part, file_, ec);
    if (ec) return fail("cannot rename from " + s.part.string() + " (" + ec.message() + ")");
    s_.reset();
    return true;
}

}  // namespace clamber
