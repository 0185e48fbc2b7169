// The online reward widget of a menu screen: the current step's coins, the
// time until they can be collected, and the collect button.
//
// Every frame it shows GameDataManager's online state: `coinText` the step's
// coins, `timetext` the time left as mm:ss, `timeImg` while the time runs,
// `onlineButton` while the step pays coins; when `giftButton` is set but not
// shown, the widget (`onlineGO`) moves to the anchored position (-100, 100)
// that the gift box leaves free.
//
// OnOnlineCoinClick, bound to the collect button: once the step's time has
// run out (and before the last step, the end of the day, which never pays),
// it plays `coinsMid`, credits the step's coins, bursts one coin from the
// widget's local position (BeanEffectCtr::S) and starts the next step. The
// new step reaches the save record with the next lifecycle save. Template:
// templates/ui/online_coin.json.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"

namespace clamber {

class OnlineCoinCtr : public Component {
public:
    Ref<Text> coinText;                  // the step's coins
    Ref<Text> timetext;                  // the time left, mm:ss
    Ref<Object> timeImg;                 // shown while the time runs
    Ref<RectTransform> onlineGO;         // the widget, moved when the gift box is hidden
    Ref<Object> onlineButton;            // the collect button, shown while the step pays coins
    Ref<Object> giftButton;              // the screen's gift box button, or none
    std::shared_ptr<AudioClip> coinsMid; // played on collecting

    void OnOnlineCoinClick();

    void onUpdate() override;

private:
    std::string text_;  // reused every frame
};

}  // namespace clamber
