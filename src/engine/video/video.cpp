/*
 * Runs full-screen clips for VideoPlayer components, from the call to play() to the completion
 * callbacks. A started player goes on g_playing, and through that list the input system hands it
 * the presses and the overlay hook draws it. In between, onUpdate moves the playback on and ends
 * the play at the clip's end, on an error or on a press. The list holds raw pointers, so stop(),
 * complete() and the destructor each take the player off it. A clip that is not decoded still
 * counts as playing until onUpdate completes it.
 */
#include "engine/video/video.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"

namespace clamber {

// --- output mode ---

namespace {
VideoOutput g_output = VideoOutput::Auto;
// Players that are playing, for the overlay hook; a handful at most.
std::vector<VideoPlayer*> g_playing;

// Removing a player that is not listed changes nothing, so the destructor can call this for one
// that did not play.
void unlist(VideoPlayer* p) {
    g_playing.erase(std::remove(g_playing.begin(), g_playing.end(), p), g_playing.end());
}

}  // namespace

void setVideoOutput(VideoOutput mode) { g_output = mode; }
VideoOutput videoOutput() { return g_output; }

bool videoIsShown() {
    switch (g_output) {
        case VideoOutput::Show: return true;
        case VideoOutput::Skip: return false;
        case VideoOutput::Auto: break;
    }
    // Without SDL's video subsystem there is no driver to ask for, so Auto resolves to not shown.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

// --- the component ---

void VideoPlayer::play() { play(nullptr); }

void VideoPlayer::play(std::function<void()> done) {
    // Ends a play still under way: its callback is dropped and its list entry goes, so the
    // push_back below cannot list the player twice.
    stop();
    done_ = std::move(done);
    cancelled_ = false;
    pressed_ = false;
    playing_ = true;
    decoding_ = false;
    startFrame_ = world().time().frameCount;
    g_playing.push_back(this);

    Assets& assets = world().assets();
    if (!assets.exists(clip)) {
        logError("VideoPlayer '" + object().path() + "': no video '" + clip + "' in the content");
        // playing_ stays true with decoding_ false; onUpdate takes that pair as a play to
        // complete.
        return;
    }
    if (!videoIsShown()) return;
    try {
        if (playback_.start(assets.resolve(clip))) {
            decoding_ = true;
        } else {
            logError("VideoPlayer '" + object().path() + "': " + playback_.error());
        }
    } catch (const ContentError& e) {
        logError("VideoPlayer '" + object().path() + "': " + e.std::runtime_error::what());
    }
}

void VideoPlayer::stop() {
    if (!playing_) return;
    playing_ = false;
    decoding_ = false;
    done_ = nullptr;
    playback_.stop();
    unlist(this);
}

void VideoPlayer::complete(bool cancelled) {
    // The state is cleared and the player unlisted before the callbacks run. A callback that calls
    // play() again would otherwise have its new play wiped out by these lines.
    playing_ = false;
    decoding_ = false;
    cancelled_ = cancelled;
    playback_.stop();
    unlist(this);
    // Taken out first: the callback may start the next play.
    auto done = std::move(done_);
    // A moved-from std::function has an unspecified content, so it is emptied explicitly.
    done_ = nullptr;
    if (done) done();
    onComplete.invoke();
}

void VideoPlayer::onStart() {
    if (playOnStart) play();
}

void VideoPlayer::onUpdate() {
    if (!playing_) return;
    // Started in frame 100, the player does nothing in frame 100 and acts from frame 101 on.
    if (world().time().frameCount <= startFrame_) return;  // the frame that started it
    if (!decoding_) {
        complete(false);
        return;
    }
    // Read and cleared even when cancelOnInput is off, so an old press cannot cancel a later
    // frame.
    bool pressed = std::exchange(pressed_, false);
    if (cancelOnInput && pressed) {
        complete(true);
        return;
    }
    if (!playback_.advance(world().time().unscaledDeltaTime)) {
        if (!playback_.error().empty())
            logError("VideoPlayer '" + object().path() + "': " + playback_.error());
        complete(false);
    }
}

void VideoPlayer::onDisable() { stop(); }

VideoPlayer::~VideoPlayer() { unlist(this); }

void VideoPlayer::draw(RenderDevice& device) const {
    Vec2 screen = device.size();
    // Filled before the texture check, so the game is covered even while there is no picture to
    // draw.
    device.fillRect({0, 0, screen.x, screen.y}, background);
    const auto& tex = playback_.frame();
    if (!tex) return;
    Rect r = aspectFit({static_cast<float>(tex->width()), static_cast<float>(tex->height())}, screen);
    Quad q;
    q.position = r.center();
    q.size = {r.width, r.height};
    device.drawTexture(*tex, q);
}

bool VideoPlayer::shownIn(const World& w) const { return decoding_ && &world() == &w && isActiveAndEnabled(); }

void VideoPlayer::drawAll(RenderDevice& device, World& world) {
    for (VideoPlayer* p : g_playing)
        if (p->shownIn(world)) p->draw(device);
}

bool VideoPlayer::hasScreen(const World& world) {
    for (VideoPlayer* p : g_playing)
        if (p->shownIn(world)) return true;
    return false;
}

// Marks every shown player first and clears the input once after the loop; clearing inside it
// would hide the press from the players further down the list.
void VideoPlayer::takeInput(World& world) {
    bool shown = false;
    for (VideoPlayer* p : g_playing)
        if (p->shownIn(world)) {
            shown = true;
            if (input().anyInputThisFrame()) p->pressed_ = true;
        }
    // Clearing the frame's edges and events hides the presses from the
    // systems and components that come after; what is held stays held.
    if (shown) input().endFrame();
}

namespace {
class VideoInput : public System {
public:
    void input(World& world) override { VideoPlayer::takeInput(world); }
};
}  // namespace

// Before the UI's pointer routing (order 0).
CLAMBER_SYSTEM(VideoInput, -100, [](World&) { return std::make_unique<VideoInput>(); });
CLAMBER_DRAW_HOOK(VideoPlayers, kLayerOverlay) { VideoPlayer::drawAll(device, world); }

CLAMBER_COMPONENT(VideoPlayer, "VideoPlayer") {
    // The cast on "play" picks the overload without a callback, since the bare name is ambiguous.
    type.field("clip", &VideoPlayer::clip)
        .field("playOnStart", &VideoPlayer::playOnStart)
        .field("cancelOnInput", &VideoPlayer::cancelOnInput)
        .field("background", &VideoPlayer::background)
        .field("onComplete", &VideoPlayer::onComplete)
        .op("play", static_cast<void (VideoPlayer::*)()>(&VideoPlayer::play))
        .op("stop", &VideoPlayer::stop);
}

}  // namespace clamber
