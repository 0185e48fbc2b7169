/*
 * Keeps one ads listener alive across scenes and turns a finished video into coins. ShowADs only
 * asks for the video; the payment comes later through onAdsDidFinish, which credits
 * GameDataManager and then sets up and plays the shared coin burst.
 */
#include "game/menu/ads_manager.h"

#include "engine/services/platform.h"
#include "game/core/game_data_manager.h"
#include "game/menu/coin_effects.h"

namespace clamber {

Ref<ADSManager> ADSManager::instance_;

void ADSManager::onCreate() {
    if (instance_ && instance_.get() != this) {
        // Marks this copy so that its onDestroy leaves the live instance and its listener
        // registration alone.
        duplicate_ = true;
        world().destroy(&object());
        return;
    }
    instance_ = ref<ADSManager>();
    world().keepAlive(&object());
    // Without ads support the object still is S() and stays alive, but no listener is added.
    if (!Ads::isSupported()) return;
    switch (runtimePlatform()) {
        case RuntimePlatform::Android:
        case RuntimePlatform::Desktop: Ads::initialize(androidGameId, true); break;
        case RuntimePlatform::IPhone: Ads::initialize(appleGameId, true); break;
    }
    Ads::addListener(this);
}

void ADSManager::onDestroy() {
    if (duplicate_ || instance_.get() != this) return;
    Ads::removeListener(this);
    instance_.reset();
}

void ADSManager::ShowADs() { Ads::show(myPlacementId); }

void ADSManager::onAdsReady(const std::string&) {}
void ADSManager::onAdsDidError(const std::string&) {}
void ADSManager::onAdsDidStart(const std::string&) {}

void ADSManager::onAdsDidFinish(const std::string&, ShowResult result) {
    if (result != ShowResult::Finished) return;
    // The coins are credited apart from the burst, so a scene without a BeanEffectCtr still pays.
    if (GameDataManager* data = GameDataManager::S()) data->ChangeCoinCount(kReward);
    if (BeanEffectCtr* burst = BeanEffectCtr::S()) {
        // The burst reads these fields when it plays, so they are set first: the label says +20
        // while a single coin flies.
        burst->num = kReward;
        burst->vec3 = parentPos;
        burst->count = 1;
        burst->PlayPowerEffect();
    }
}

CLAMBER_COMPONENT(ADSManager, "ADSManager") {
    type.field("appleGameId", &ADSManager::appleGameId)
        .field("androidGameId", &ADSManager::androidGameId)
        .field("myPlacementId", &ADSManager::myPlacementId)
        .field("parentPos", &ADSManager::parentPos)
        .op("ShowADs", &ADSManager::ShowADs);
}

}  // namespace clamber
