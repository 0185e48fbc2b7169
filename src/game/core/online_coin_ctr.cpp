/*
 * Shows the current online reward step each frame and pays it on a click. The step, timer and flag
 * live in the live GameDataManager: the display only reads them, while an accepted click pays the
 * coins, moves to the next step and restarts its countdown.
 */
#include "game/core/online_coin_ctr.h"

#include "engine/services/log.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_data_manager.h"
#include "game/menu/coin_effects.h"

namespace clamber {

namespace {

void show(Text* label, const std::string& text) {
    if (label && label->text() != text) label->setText(text);
}

void showIf(Object* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

void OnlineCoinCtr::onUpdate() {
    GameDataManager* gd = GameDataManager::S();
    if (!gd) return;
    const int coins = gd->onlineCoinAt(gd->onlineIndex);
    text_ = std::to_string(coins);
    show(coinText.get(), text_);
    // The cast drops the fraction, so 0.5 seconds left reads "00:00" while timeImg still shows.
    show(timetext.get(), GameDataManager::ConvertTimes(static_cast<int>(gd->onlineTimer)));
    showIf(timeImg.get(), gd->onlineTimer > 0);
    showIf(onlineButton.get(), coins != 0);
    if (Object* gift = giftButton.get(); gift && !gift->activeInHierarchy())
        if (RectTransform* widget = onlineGO.get()) widget->setAnchoredPosition(Vec2{-100, 100});
}

void OnlineCoinCtr::OnOnlineCoinClick() {
    GameDataManager* gd = GameDataManager::S();
    if (!gd) return;
    // The last entry is not paid here: with 4 onlineTimes, steps 0 to 2 pay and step 3 ends the
    // sequence. Casting before the subtraction makes an empty list give -1 and return, not wrap to
    // a huge unsigned bound.
    if (gd->onlineFlag || gd->onlineIndex < 0 || gd->onlineIndex >= static_cast<int>(gd->onlineTimes.size()) - 1)
        return;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(coinsMid);
    const int amount = gd->onlineCoinAt(gd->onlineIndex);
    gd->ChangeCoinCount(amount);
    if (BeanEffectCtr* burst = BeanEffectCtr::S()) {
        burst->num = amount;
        burst->vec3 = transform().localPosition();
        burst->count = 1;
        burst->PlayPowerEffect();
    } else {
        logError("OnlineCoinCtr on '" + object().path() + "': no coin burst in this scene; the coins are paid without it");
    }
    gd->onlineIndex += 1;
    gd->onlineTimer = gd->onlineTimeAt(gd->onlineIndex);
    // Refuses further clicks until the new step's countdown has ended.
    gd->onlineFlag = true;
}

CLAMBER_COMPONENT(OnlineCoinCtr, "OnlineCoinCtr") {
    type.field("coinText", &OnlineCoinCtr::coinText)
        .field("timetext", &OnlineCoinCtr::timetext)
        .field("timeImg", &OnlineCoinCtr::timeImg)
        .field("onlineGO", &OnlineCoinCtr::onlineGO)
        .field("onlineButton", &OnlineCoinCtr::onlineButton)
        .field("giftButton", &OnlineCoinCtr::giftButton)
        .field("coinsMid", &OnlineCoinCtr::coinsMid)
        .op("OnOnlineCoinClick", &OnlineCoinCtr::OnOnlineCoinClick);
}

}  // namespace clamber
