// The sandbox ads service's sponsored clip: a full-screen canvas that plays
// a trailer on real time, counts down the seconds left, offers Skip after
// `skipAfter` seconds and Close at the end. Skip reports Skipped, Close
// Finished; a clip that cannot be played reports Failed at once. The
// object removes itself once it has reported. Made by Ads::show from
// "templates/services/sponsored_clip.json"; nothing else creates it.
#pragma once

#include <memory>
#include <string>

#include "engine/ads/ads.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "engine/video/video.h"

namespace clamber {

class SponsoredClipCtr : public Component {
public:
    std::string clip = "video/SponsoredClip.mp4";  // content path
    float skipAfter = 3;          // seconds before Skip shows
    Ref<Image> picture;           // shows the clip's frames
    Ref<Text> countdown;          // seconds left
    Ref<Object> countdownBadge;   // what the countdown sits on; goes with it at the end
    Ref<Object> skipButton;
    Ref<Object> closeButton;
    std::string placementId;      // set by the service

    void Skip();
    void Close();
    bool ended() const { return ended_; }

    void onStart() override;
    void onUpdate() override;

private:
    void report(ShowResult result);
    VideoPlayback playback_;
    std::shared_ptr<Sprite> frame_ = std::make_shared<Sprite>();
    const Texture* shown_ = nullptr;
    bool ended_ = false;
    bool reported_ = false;
};

}  // namespace clamber
