// VideoPlayback in the browser: the page plays the clip in a video element
// of its own laid over the game's canvas (clamber-page.js, clamberVideo),
// so the browser decodes it. The player still covers the canvas with its
// background and still takes the presses; the texture frame() stays empty.
// The element keeps its own clock, so the clip ends when the element says
// it has, and the playback's time only counts the game's real time.
#include <emscripten.h>

#include <string>

#include "engine/video/video.h"

namespace clamber {

namespace {
// The page's answers to state().
enum PageVideoState { Playing = 0, Ended = 1, Failed = 2 };
}  // namespace

bool VideoPlayback::start(const std::filesystem::path& file) {
    stop();
    error_.clear();
    const int started = EM_ASM_INT(
        { return Module.clamberVideo ? Module.clamberVideo.start(UTF8ToString($0)) : 0; }, file.c_str());
    if (!started) {
        error_ = file.string() + ": this page cannot play videos";
        return false;
    }
    playing_ = true;
    time_ = 0;
    shownIndex_ = 0;
    framesShown_ = 1;
    return true;
}

bool VideoPlayback::advance(double dt) {
    if (!playing_) return false;
    time_ += dt;
    switch (EM_ASM_INT({ return Module.clamberVideo.state(); })) {
        case Playing: return true;
        case Failed: {
            const int size = EM_ASM_INT({ return lengthBytesUTF8(Module.clamberVideo.error()) + 1; });
            std::string why(static_cast<size_t>(size), '\0');
            EM_ASM({ stringToUTF8(Module.clamberVideo.error(), $0, $1); }, why.data(), size);
            why.resize(static_cast<size_t>(size - 1));
            error_ = why;
            break;
        }
        default: break;
    }
    stop();
    return false;
}

void VideoPlayback::stop() {
    if (playing_) EM_ASM({ Module.clamberVideo.stop(); });
    playing_ = false;
    shownIndex_ = -1;
    framesShown_ = 0;
    time_ = duration_ = 0;
}

}  // namespace clamber
