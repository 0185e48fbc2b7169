#include "game/menu/video_player_ctr.h"

#include "engine/video/video.h"

namespace clamber {

void VideoPlayerCtr::HideIGameObject(Object* go) {
    if (go) go->setActive(false);
}

void VideoPlayerCtr::onStart() { startRoutine(playGuide()); }

Routine VideoPlayerCtr::playGuide() {
    VideoPlayer* player = object().getComponent<VideoPlayer>();
    if (!player) player = object().addComponent<VideoPlayer>();
    player->clip = kClip;
    player->background = Color::black();
    player->cancelOnInput = true;  // a touch ends the video
    auto ended = std::make_shared<bool>(false);  // outlives this routine if it is stopped
    player->play([ended] { *ended = true; });
    // The player has the screen until the clip ends or is cancelled.
    // A named awaiter: g++ 12 destroys a temporary with a non-trivial capture
    // in a co_await expression twice.
    WaitAwaiter untilEnded = wait::until([ended] { return *ended; });
    co_await untilEnded;
    co_await wait::endOfFrame();
    finished_ = true;
    PlayCGCallBack();
}

CLAMBER_COMPONENT(VideoPlayerCtr, "VideoPlayerCtr") {
    type.op("HideIGameObject", ArgType::String, [](VideoPlayerCtr& c, const json& path) {
            c.HideIGameObject(c.world().findByPath(path.get<std::string>()));
        })
        .op("PlayCGCallBack", &VideoPlayerCtr::PlayCGCallBack);
}

}  // namespace clamber
