/*
 * Handles the clicks that pause, restart, advance or leave a level. Restart and next share
 * spendAndLoad, which checks the target scene, records the request, takes the energy and then
 * loads. Its refusals lead elsewhere: an unknown scene to the menu, missing energy to a shop
 * panel. Energy and the recorded request live in the data blackboard and are saved from there.
 */
#include "game/menu/button_item_ctr.h"

#include "engine/services/log.h"
#include "engine/tween/tween.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_data_manager.h"
#include "game/menu/full_screen_mask.h"

namespace clamber {

bool showShopPanel(World& world, int index) {
    Object* canvas = world.findByPath("IAPCanvas");
    Transform* panel = canvas ? canvas->transform().child(static_cast<size_t>(index)) : nullptr;
    if (!panel) return false;
    panel->object().setActive(true);
    return true;
}

static void playSound(const std::shared_ptr<AudioClip>& clip) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(clip);
}

void ButtonItemCtr::OnClickPauseBtn() {
    playSound(btnAudio);
    // Stops scaled game time before the panel appears; the signal is raised last, when the panel
    // is already active.
    world().time().timeScale = 0;
    if (Object* panel = go.get()) panel->setActive(true);
    if (invokeSignal) invokeSignal->invoke(&transform(), nullptr, true, {true});
}

bool ButtonItemCtr::spendAndLoad(bool restart, int offset) {
    GameDataManager* data = GameDataManager::S();
    Blackboard* bb = data ? data->blackboard.get() : nullptr;
    if (!bb) return false;
    // From scene 12, restart targets 12 and next targets 13. The check below comes before any
    // write, so a missing level costs no energy and leaves the recorded request unchanged.
    const int target = world().activeSceneIndex() + offset;
    if (target < 0 || target >= world().sceneCount() || world().scenePath(target).empty()) {
        // A level the build does not carry yet: nothing to pay for; the
        // player goes back to the level select instead of a dead end.
        logError("ButtonItemCtr: scene " + std::to_string(target) + " is not in the build list; back to the menu");
        OnClickMenuBtn();
        return false;
    }
    const int energy = bb->get<int>("Energy");
    bb->set("RestartOrContunue", restart);
    // Saved here as well, because the branch without energy returns before the second save.
    data->SavePlayerData();
    if (energy <= 0) {
        showShopPanel(world(), 1);
        return false;
    }
    playSound(btnAudio);
    // Energy was above 0 at the check, so this cannot take it below 0. It is saved before the
    // scene load, so the cost is already on record when the level starts.
    bb->set("Energy", energy - 1);
    data->SavePlayerData();
    if (Object* panel = go.get())
        Tweens::of(world()).localMoveY(panel->transform(), kSlideY, kSlideSeconds);
    world().loadScene(target);
    return true;
}

void ButtonItemCtr::OnClickRestartBtn() {
    spendAndLoad(true, 0);
    // Runs whatever spendAndLoad returned, so a restart from a paused level does not leave time at
    // 0.
    world().time().timeScale = 1;
}

void ButtonItemCtr::OnClickNextBtn() { spendAndLoad(false, 1); }

void ButtonItemCtr::OnClickMenuBtn() {
    playSound(btnAudio);
    // Time runs again before the fade starts; without a mask the scene loads directly.
    world().time().timeScale = 1;
    if (FullScreenMask* mask = FullScreenMask::S()) mask->FadeToScene(kMenuScene);
    else world().loadScene(kMenuScene);
}

CLAMBER_COMPONENT(ButtonItemCtr, "ButtonItemCtr") {
    type.field("btnAudio", &ButtonItemCtr::btnAudio)
        .field("go", &ButtonItemCtr::go)
        .field("invokeSignal", &ButtonItemCtr::invokeSignal)
        .op("OnClickPauseBtn", &ButtonItemCtr::OnClickPauseBtn)
        .op("OnClickRestartBtn", &ButtonItemCtr::OnClickRestartBtn)
        .op("OnClickNextBtn", &ButtonItemCtr::OnClickNextBtn)
        .op("OnClickMenuBtn", &ButtonItemCtr::OnClickMenuBtn);
}

}  // namespace clamber
