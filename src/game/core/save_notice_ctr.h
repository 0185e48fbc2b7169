// The save notice: a banner at the bottom of the persistent loading canvas,
// so the player sees it on every scene, that says when progress is not
// being saved and why ("Progress is not being saved / The save folder is
// read-only."), for as long as that lasts, and for noteSeconds after a load
// that had to mend the save ("Part of the save could not be read. / A copy
// of it was kept."). It reads GameDataManager's saveProblem() and
// loadNote() every frame on real time, so it shows also while the game is
// paused.
//
//   {"type": "SaveNoticeCtr", "panel": "LoadIngCanvas/SaveNotice/Panel",
//    "label": "LoadIngCanvas/SaveNotice/Panel/Label"}
#pragma once

#include <string>

#include "engine/scene/object.h"
#include "engine/ui/text.h"

namespace clamber {

class SaveNoticeCtr : public Component {
public:
    Ref<Object> panel;       // shown while there is something to say
    Ref<Text> label;         // the message
    float noteSeconds = 8;   // how long a note about the load stays

    // The text shown now; empty while the banner is hidden.
    const std::string& shown() const { return shown_; }

    void onUpdate() override;

private:
    std::string shown_, note_;
    double noteUntil_ = 0;
};

}  // namespace clamber
