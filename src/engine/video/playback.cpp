// VideoPlayback on the FFmpeg decoder: frames decoded one ahead into the
// two textures, shown when the clock reaches them.
#include <SDL.h>

#include <algorithm>
#include <utility>

#include "engine/video/video.h"

namespace clamber {

bool VideoPlayback::start(const std::filesystem::path& file) {
    stop();
    error_.clear();
    if (!decoder_.open(file)) {
        error_ = decoder_.error();
        return false;
    }
    int w = decoder_.width(), h = decoder_.height();
    // Textures from an earlier clip are reused when the size matches.
    if (!shown_ || shown_->width() != w || shown_->height() != h) {
        shown_ = Texture::create(w, h);
        pending_ = Texture::create(w, h);
    }
    if (!shown_ || !pending_ || !shown_->surface() || !pending_->surface()) {
        error_ = file.string() + ": no memory for " + std::to_string(w) + "x" + std::to_string(h) + " frames";
        return false;
    }
    if (!decodePending()) {
        // An empty decoder error means a normal end of stream, here before any frame.
        error_ = decoder_.error().empty() ? file.string() + ": no frames" : decoder_.error();
        decoder_.close();
        return false;
    }
    std::swap(shown_, pending_);
    shown_->markChanged();
    shownIndex_ = pendingIndex_;
    shownTime_ = pendingTime_;
    framesShown_ = 1;
    // Decodes the second frame ahead; a clip with a single frame leaves this false.
    hasPending_ = decodePending();
    time_ = 0;
    duration_ = decoder_.duration();
    playing_ = true;
    return true;
}

// Writes straight into pending_'s pixels, so the shown picture is never half drawn. Returns false
// both at the end and on an error; callers tell them apart by decoder_.error().
bool VideoPlayback::decodePending() {
    SDL_Surface* s = pending_->surface();
    // Unlocked below only if this lock was taken.
    bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
    bool ok = decoder_.nextFrame(static_cast<uint8_t*>(s->pixels), s->pitch);
    if (locked) SDL_UnlockSurface(s);
    if (!ok) return false;
    pendingTime_ = decoder_.frameTime();
    pendingIndex_ = decoder_.frameIndex();
    return true;
}

bool VideoPlayback::advance(double dt) {
    if (!playing_) return false;
    time_ += dt;
    bool changed = false;
    // Catches up after a long step: at 30 frames a second, going from 0 to 0.1 passes frames 1, 2
    // and 3 and leaves the third showing. The small margin absorbs rounding in the summed time.
    while (hasPending_ && pendingTime_ <= time_ + 1e-9) {
        std::swap(shown_, pending_);
        shownIndex_ = pendingIndex_;
        shownTime_ = pendingTime_;
        ++framesShown_;
        changed = true;
        hasPending_ = decodePending();
        if (!hasPending_ && !decoder_.error().empty()) {
            error_ = decoder_.error();
            playing_ = false;
            return false;
        }
    }
    // Marked once after the loop, however many frames it passed.
    if (changed) shown_->markChanged();
    if (!hasPending_) {
        double rate = decoder_.frameRate() > 0 ? decoder_.frameRate() : 30.0;
        // Keeps the last frame up for its full time: 90 frames at 30 a second end at 3.0, though
        // the last one starts near 2.967.
        double end = std::max(duration_, shownTime_ + 1.0 / rate);
        if (time_ >= end - 1e-9) {
            playing_ = false;
            return false;
        }
    }
    return true;
}

// Keeps the textures and error_, so the last picture stays available and start() can reuse its
// memory.
void VideoPlayback::stop() {
    playing_ = false;
    hasPending_ = false;
    decoder_.close();
    shownIndex_ = -1;
    framesShown_ = 0;
    time_ = duration_ = shownTime_ = 0;
}

}  // namespace clamber
