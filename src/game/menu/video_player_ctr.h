// Plays the guide video full screen when its object starts.
#pragma once

#include "engine/scene/world.h"

namespace clamber {

class VideoPlayerCtr : public Component {
public:
    static constexpr const char* kClip = "video/GuideVideo.mp4";

    void HideIGameObject(Object* go);
    void PlayCGCallBack() {}  // the scene simply goes on
    bool finished() const { return finished_; }

    void onStart() override;

private:
    Routine playGuide();
    bool finished_ = false;
};

}  // namespace clamber
