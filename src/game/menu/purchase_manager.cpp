/*
 * Keeps one store listener alive across scene loads and turns a bought pack into coins, a burst
 * and a sound. onCreate settles which copy is live; the static reference it sets is what later
 * copies are tested against and what onDestroy clears. parentPos has to be set before
 * OnPurchaseCoinComplete runs, since the burst takes its start from it.
 */
#include "game/menu/purchase_manager.h"

#include "game/audio/audio_manager.h"
#include "game/core/game_data_manager.h"
#include "game/menu/coin_effects.h"

namespace clamber {

Ref<PurchaseManager> PurchaseManager::instance_;

void PurchaseManager::onCreate() {
    if (instance_ && instance_.get() != this) {
        duplicate_ = true;
        world().destroy(&object());
        return;
    }
    instance_ = ref<PurchaseManager>();
    world().keepAlive(&object());
    ConfigurationBuilder config;
    config.addProduct(kCoins499, ProductType::Consumable).addProduct(kCoins999, ProductType::Consumable);
    Store::initialize(*this, config);
}

void PurchaseManager::onDestroy() {
    // A copy turned away in onCreate was never the listener, so its end must not touch the live
    // one's registration or reference.
    if (duplicate_ || instance_.get() != this) return;
    Store::removeListener(*this);
    instance_.reset();
}

void PurchaseManager::OnPurchaseCoinComplete(int num) {
    if (GameDataManager* data = GameDataManager::S()) data->ChangeCoinCount(num);
    if (num != 499 && num != 999) return;
    if (BeanEffectCtr* burst = BeanEffectCtr::S()) {
        burst->num = num;
        burst->vec3 = parentPos;
        burst->count = num == 999 ? 20 : 10;
        burst->PlayPowerEffect();
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(num == 999 ? audio->coinSFX3 : audio->coinSFX2);
}

CLAMBER_COMPONENT(PurchaseManager, "PurchaseManager") {
    type.field("parentPos", &PurchaseManager::parentPos)
        .property("initialised", &PurchaseManager::initialised)
        .op("OnPurchaseCoinComplete", &PurchaseManager::OnPurchaseCoinComplete)
        .op("OnPurchaseClicked", &PurchaseManager::OnPurchaseClicked)
        .op("OnPurchaseADComplete", &PurchaseManager::OnPurchaseADComplete);
}

}  // namespace clamber
