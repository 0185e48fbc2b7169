// The buttons that pause a level or leave it: the pause button of the HUD,
// and the restart (Retry) and next (Next) buttons of the result panel.
//
// Restart and next cost one energy each, like entering a level from the
// menu. "RestartOrContunue" in the data blackboard records which of the two
// was asked for last (true: restart); it is written before the energy
// check, so that with no energy left the shop's energy panel (child 1 of
// "IAPCanvas") opens and can finish the request once energy is bought.
//
// Time scale: pause sets it to 0; restart sets it back to 1, also when it
// only opens the energy panel; next leaves it as it is. Resuming (hiding the
// pause panel, time scale 1, running the clock again) is done by the pause
// panel's own graph. Menu leaves the level for the level select behind the
// fade mask.
#pragma once

#include <memory>

#include "engine/audio/audio.h"
#include "engine/graph/signal.h"
#include "engine/scene/world.h"

namespace clamber {

class ButtonItemCtr : public Component {
public:
    std::shared_ptr<AudioClip> btnAudio;          // click sound
    Ref<Object> go;                               // the button's panel: shown by pause, slid away by restart and next
    std::shared_ptr<SignalChannel> invokeSignal;  // raised by pause with [true]

    void OnClickPauseBtn();
    void OnClickRestartBtn();
    void OnClickNextBtn();
    // Back to the level select (scene 65) through the fade mask.
    void OnClickMenuBtn();

    static constexpr int kMenuScene = 65;
    static constexpr float kSlideY = 1080;      // where restart and next slide the panel
    static constexpr float kSlideSeconds = 0.5f;

private:
    // Restart (offset 0) or next (offset 1): spends one energy and loads
    // the active scene + offset, or opens the energy panel.
    bool spendAndLoad(bool restart, int offset);
};

// Child `index` of the object named "IAPCanvas" shown; false without one.
bool showShopPanel(World& world, int index);

}  // namespace clamber
