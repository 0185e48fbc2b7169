/*
 * Keeps one shop canvas alive across scenes and carries out presses on the items' buy buttons.
 * OnClickBuyBtn branches on how an item is paid for: coins are settled at once in buyWithCoins, an
 * ad is handed to ADSManager, and a money pack only leaves its burst position with
 * PurchaseManager. Buying energy inside a level also loads the scene the player was waiting for,
 * so the balance has to be changed and saved before that.
 */
#include "game/menu/shop.h"

#include <algorithm>
#include <cstdio>

#include "engine/tween/tween.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_data_manager.h"
#include "game/menu/ads_manager.h"
#include "game/menu/button_item_ctr.h"
#include "game/menu/purchase_manager.h"

namespace clamber {

// --- IAPCanvasCtr ---

Ref<IAPCanvasCtr> IAPCanvasCtr::instance_;

void IAPCanvasCtr::onCreate() {
    if (instance_ && instance_.get() != this) {
        // Destroying the object leads to onDestroy, where the flag keeps this copy from clearing
        // the live reference.
        duplicate_ = true;
        world().destroy(&object());
        return;
    }
    instance_ = ref<IAPCanvasCtr>();
    world().keepAlive(&object());
}

void IAPCanvasCtr::onDestroy() {
    if (!duplicate_ && instance_.get() == this) instance_.reset();
}

void IAPCanvasCtr::onUpdate() {
    const bool menu = world().activeSceneIndex() == ShopItemCtr::kMenuScene;
    auto show = [](const Ref<Object>& o, bool on) {
        // Runs every frame, because the canvas outlives scene changes, but calls setActive only
        // when the state really differs.
        if (Object* p = o.get(); p && p->activeSelf() != on) p->setActive(on);
    };
    show(upUI, menu);
    show(upUI1, !menu);
    show(upUI2, !menu);
}

void IAPCanvasCtr::ShowPanel(int index) {
    // A panel is a child of this object, picked by position. A negative index counts as 0, since
    // the cast to size_t would turn it into a huge number.
    if (Transform* t = transform().child(static_cast<size_t>(std::max(0, index)))) t->object().setActive(true);
}

void IAPCanvasCtr::HidePanel(int index) {
    if (Transform* t = transform().child(static_cast<size_t>(std::max(0, index)))) t->object().setActive(false);
}

CLAMBER_COMPONENT(IAPCanvasCtr, "IAPCanvasCtr") {
    type.field("upUI", &IAPCanvasCtr::upUI)
        .field("upUI1", &IAPCanvasCtr::upUI1)
        .field("upUI2", &IAPCanvasCtr::upUI2)
        .op("ShowPanel", &IAPCanvasCtr::ShowPanel)
        .op("HidePanel", &IAPCanvasCtr::HidePanel);
}

// --- ShopItemCtr ---

std::string ShopItemCtr::MoneyLabel(const std::string& moneyType, float price) {
    char digits[32];
    // Seven significant digits hide the rounding error of a float, and g drops trailing zeros:
    // 4.99 prints as 4.99 and 5.0 as 5.
    std::snprintf(digits, sizeof digits, "%.7g", static_cast<double>(price));
    return moneyType + " " + digits;
}

void ShopItemCtr::onStart() {
    Text* label = priceText.get();
    if (!label) return;
    // An item paid for by an ad keeps the text it was built with.
    if (shopType == ShopType::Coin) label->setText(std::to_string(coinPrice));
    else if (shopType == ShopType::Money) label->setText(MoneyLabel(moneyType, moneyPrice));
}

// The local position, not the world one; a missing anchor gives the origin.
static Vec3 anchorOf(const Ref<Object>& o) { return o ? o->transform().localPosition() : Vec3{}; }

void ShopItemCtr::buyWithCoins() {
    GameDataManager* data = GameDataManager::S();
    Blackboard* bb = data ? data->blackboard.get() : nullptr;
    if (!bb) return;
    // A balance equal to the price is enough. This check comes before the item type, so too few
    // coins open the panel whatever the item gives.
    if (bb->get<int>("CoinCount") < coinPrice) {
        showShopPanel(world(), 2);
        return;
    }
    if (shopItemType != ShopItemType::Energy) return;
    const int scene = world().activeSceneIndex();
    const bool inLevel = scene != kMenuScene;
    {
        // Energy and coins change in one save: a crash in between can
        // neither give energy for free nor take coins for nothing.
        GameDataManager::SaveBatch batch(data);
        data->ChangeEnergyCount(num);
        data->ChangeCoinCount(-coinPrice);
        // With num 5 the player ends up with 5 - 1 = 4 more energy in a level, and with all 5 in
        // the menu.
        if (inLevel) data->ChangeEnergyCount(-1);  // the restart or next the player asked for
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(audio->energySFX);
    // The batch has gone out of scope by now, so the purchase is settled before the scene changes.
    // From scene 3, true loads 3 again and false loads 4.
    if (inLevel) world().loadScene(scene + (bb->get<bool>("RestartOrContunue") ? 0 : 1));
    if (!notOneMenu) return;
    Transform* panel = transform().parent();
    if (!panel) return;
    // The scene load above may destroy the panel before the slide ends, so the callback holds a
    // reference it can test, not a pointer.
    Ref<Object> panelRef = panel->object().ref();
    Tweens::of(world()).localMoveY(*panel, ButtonItemCtr::kSlideY, ButtonItemCtr::kSlideSeconds).onComplete([panelRef] {
        if (Object* p = panelRef.get()) p->setActive(false);
    });
}

void ShopItemCtr::OnClickBuyBtn() {
    switch (shopType) {
        case ShopType::Coin: buyWithCoins(); break;
        case ShopType::Ad:
            if (shopItemType != ShopItemType::Coin) return;
            if (ADSManager* ads = ADSManager::S()) {
                // Set before the ad starts, so the position is in place however soon the ad ends.
                ads->parentPos = anchorOf(parentPos);
                ads->ShowADs();
            }
            if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(audio->coinSFX1);
            break;
        case ShopType::Money:
            // Only the two amounts that PurchaseManager registers as products are accepted. No
            // coins are credited here; that is left to OnPurchaseCoinComplete.
            if (shopItemType != ShopItemType::Coin || (num != 499 && num != 999)) return;
            if (PurchaseManager* store = PurchaseManager::S()) store->parentPos = anchorOf(parentPos);
            break;
    }
}

CLAMBER_COMPONENT(ShopItemCtr, "ShopItemCtr") {
    type.field("shopType", &ShopItemCtr::shopType)
        .field("shopItemType", &ShopItemCtr::shopItemType)
        .field("num", &ShopItemCtr::num)
        .field("coinPrice", &ShopItemCtr::coinPrice)
        .field("moneyPrice", &ShopItemCtr::moneyPrice)
        .field("moneyType", &ShopItemCtr::moneyType)
        .field("priceText", &ShopItemCtr::priceText)
        .field("parentPos", &ShopItemCtr::parentPos)
        .field("notOneMenu", &ShopItemCtr::notOneMenu)
        .op("OnClickBuyBtn", &ShopItemCtr::OnClickBuyBtn);
}

}  // namespace clamber
