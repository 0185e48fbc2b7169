// The persistent loading canvas: the start screen's picture, a full-screen
// fade mask and a loading indicator. It starts the opening music, applies
// the saved sound toggles, loads the level-select menu behind a fade when
// play is pressed, and fades around every change between menu and level.
// All fades run on unscaled time, so they finish while the game is paused.
// While the mask covers a change of scene the music is held silent
// (AudioManager::HoldMusic); the player's music mute is left as it is.
#pragma once

#include <memory>

#include "engine/scene/world.h"
#include "engine/ui/ui.h"

namespace clamber {

class FullScreenMask : public Component {
public:
    static FullScreenMask* S() { return instance_.get(); }

    Ref<Image> openImg;
    Ref<Image> image;
    Ref<Object> loadingItem;
    std::shared_ptr<SceneLoad> asyncOperation;

    void On();
    void OffOne();
    void OffOneEnd();
    void Off();
    void OffEnd();
    void OnAndOff();
    void OnClickPlayBtn();
    // Fades in, loads scene buildIndex after the fade and fades out over
    // it; the menu's music plays when that scene is the level select, and
    // the start picture shows again with its music for the start screen.
    void FadeToScene(int buildIndex);

    void onCreate() override;
    void onStart() override;
    void onDestroy() override;

private:
    void show();
    void hide();
    void fade(Color from, Color to, float seconds, void (FullScreenMask::*then)());
    void applyToggles();
    Routine fadeToScene(int buildIndex);

    static Ref<FullScreenMask> instance_;
    bool duplicate_ = false;
};

}  // namespace clamber
