// Rewarded videos: the shop's video item asks for one, and a video watched
// to the end pays 20 coins with a one-coin burst from the pressed item.
//
// The first ADSManager created is S() and survives every scene load; it
// initialises the ads service at once (when supported): with androidGameId
// on Android and on the desktop, where the game runs as a development
// build, with appleGameId on the iPhone; then it registers as the listener.
// A later copy destroys its own object and neither initialises nor
// registers, so a finished video pays exactly once.
//
// Only a finished result pays, whatever the placement; skipped and failed
// pay nothing. No sound plays here: the shop item played its coin sound at
// the press.
#pragma once

#include <string>

#include "engine/ads/ads.h"
#include "engine/scene/world.h"

namespace clamber {

class ADSManager : public Component, public AdsListener {
public:
    static ADSManager* S() { return instance_.get(); }

    std::string appleGameId;
    std::string androidGameId;
    std::string myPlacementId = "rewardedVideo";
    Vec3 parentPos;  // where the reward's coin burst starts (the pressed item)

    static constexpr int kReward = 20;

    void ShowADs();

    void onAdsReady(const std::string& placementId) override;
    void onAdsDidError(const std::string& message) override;
    void onAdsDidStart(const std::string& placementId) override;
    void onAdsDidFinish(const std::string& placementId, ShowResult result) override;

    void onCreate() override;
    void onDestroy() override;

private:
    static Ref<ADSManager> instance_;
    bool duplicate_ = false;
};

}  // namespace clamber
