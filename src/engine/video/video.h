// The full-screen video player.
//
// A VideoPlayer plays one MP4 (H.264) clip over everything else on the
// screen: a background colour (black) fills the screen and the picture is
// scaled to fit it whole, centred, with bars where the aspects differ. The
// clip plays on real time, so it runs on while the game's time scale is 0.
// The clip has the screen to itself: while it shows, the input step takes
// every key and pointer press of the frame before the UI and the game see
// it, and a press ends the clip early (cancelOnInput). A press in the frame
// that started it does not count, so the tap that led to the video is not
// taken for a cancel. The clip has no sound. The game keeps running behind
// it on its clocks.
//
//   auto* v = obj->addComponent<VideoPlayer>();
//   v->clip = "video/GuideVideo.mp4";
//   v->play([] { /* ended or cancelled */ });
//   ... co_await wait::until([v] { return !v->isPlaying(); });
//
// In content: {"type": "VideoPlayer", "clip": "video/GuideVideo.mp4",
// "playOnStart": true, "onComplete": [...]}, operations "play" and "stop".
//
// Completion: when the last frame's time is over or the clip is cancelled,
// the player stops, then calls the callback given to play() and invokes
// onComplete, once per play, from its frame update. A clip that cannot be
// opened is logged as an error and completes the next frame, so the game
// never waits on a missing file. stop() ends playback without completion.
//
// Headless (no window, or SDL's dummy and offscreen video drivers) nothing
// can be seen, so a clip completes the next frame without being decoded;
// setVideoOutput(VideoOutput::Show) makes tests decode and draw anyway.
//
// Drawing: a draw hook on the overlay layer uploads the current frame to a
// texture (only when a new frame is due) and draws it through the render
// device. The two frame textures are reused from frame to frame; only
// FFmpeg's own packet buffers come and go.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/render.h"
#include "engine/scene/content.h"
#include "engine/scene/math.h"
#include "engine/scene/object.h"
#include "engine/video/codec.h"

namespace clamber {

// A clip played against a clock: which frame is showing at a time.
// Frames are decoded one ahead; the showing frame is a texture that a
// renderer uploads when its version changes.
class VideoPlayback {
public:
    // Opens a file and decodes its first frame; false with error().
    bool start(const std::filesystem::path& file);
    // Moves the clock on by dt seconds and shows the last frame that is due;
    // returns false once the clip is over (or on a decoding error).
    bool advance(double dt);
    void stop();
    bool playing() const { return playing_; }
    const std::string& error() const { return error_; }

    double time() const { return time_; }            // seconds since the start
    double duration() const { return duration_; }
    int64_t frameIndex() const { return shownIndex_; }  // -1 before the first frame
    int64_t framesShown() const { return framesShown_; }
    // The showing frame (RGBA); null before start.
    const std::shared_ptr<Texture>& frame() const { return shown_; }
    const VideoDecoder& decoder() const { return decoder_; }

private:
    bool decodePending();
    VideoDecoder decoder_;
    std::shared_ptr<Texture> shown_, pending_;
    bool hasPending_ = false;
    double pendingTime_ = 0, shownTime_ = 0;
    int64_t pendingIndex_ = -1;
    int64_t shownIndex_ = -1;
    int64_t framesShown_ = 0;
    double time_ = 0, duration_ = 0;
    bool playing_ = false;
    std::string error_;
};

enum class VideoOutput {
    Auto,  // show when a real window can be seen, else complete at once
    Show,  // always decode and draw (tests, tools)
    Skip,  // never decode; every clip completes the next frame
};
void setVideoOutput(VideoOutput mode);
VideoOutput videoOutput();
// Whether clips are decoded and drawn now (Auto resolved).
bool videoIsShown();

class VideoPlayer : public Component {
public:
    std::string clip = "video/GuideVideo.mp4";  // content path
    bool playOnStart = false;
    bool cancelOnInput = true;
    Color background = Color::black();
    Event onComplete;  // invoked after each play ends or is cancelled

    // Plays `clip` from its start (again, if it was playing; the earlier
    // play then completes no more). done runs once at completion.
    void play();
    void play(std::function<void()> done);
    void stop();
    bool isPlaying() const { return playing_; }
    // The last play ended by a press rather than by reaching its end.
    bool wasCancelled() const { return cancelled_; }
    const VideoPlayback& playback() const { return playback_; }

    // Draws every player of the world that is playing (the overlay hook).
    static void drawAll(RenderDevice& device, World& world);
    // The input step (before the UI's): while a clip of the world shows,
    // takes this frame's presses for it, so nothing under it sees them.
    static void takeInput(World& world);
    // A player is on screen in this world (it has the screen, as a phone's
    // full-screen player has the whole app, so the game's clocks wait).
    static bool hasScreen(const World& world);

    void onStart() override;
    void onUpdate() override;
    void onDisable() override;
    ~VideoPlayer() override;

private:
    // Playing, decoding and shown, in this world.
    bool shownIn(const World& world) const;
    void complete(bool cancelled);
    void draw(RenderDevice& device) const;
    VideoPlayback playback_;
    std::function<void()> done_;
    uint64_t startFrame_ = 0;
    bool playing_ = false;
    bool decoding_ = false;  // false: headless or failed, completes next frame
    bool cancelled_ = false;
    bool pressed_ = false;   // a press taken by the input step this frame
};

}  // namespace clamber
