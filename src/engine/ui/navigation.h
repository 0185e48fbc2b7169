// Keyboard and gamepad navigation of the buttons and sliders on screen, so
// every scene plays without a pointer.
//
//   arrows, d-pad      move the focus to the nearest reachable control in
//                      that direction (a focused slider takes left and
//                      right as -0.1 and +0.1 of its value instead)
//   Enter, pad A       press the focused button
//   a button's keys    press that button while it is reachable ("keys":
//                      ["Escape", "PadStart"] on a pause button)
//
// Reachable: active, enabled and interactable, and on top where it is
// drawn: a pointer at its centre would hit it. Arrows focus the reachable
// ones that are `navigable`. So a
// panel that covers the screen takes the focus to its own buttons, with no
// list to keep. A control in a scroll view's content counts while the
// scroll view itself is reachable, and the view scrolls to show it when it
// takes the focus.
//
// The focus shows as a frame round the control once a navigation key is
// pressed; the first press only shows it, on the control nearest the
// screen's centre. A pointer press hides it again. When the focused
// control stops being reachable (its panel closed, another opened over it)
// the focus moves to the one nearest the centre.
//
// Navigation runs in the input step (order 1, after pointer routing), on
// real time, so it works while the game is paused. A component that reads
// keys for itself (a key being rebound) holds it with hold().
#pragma once

#include <vector>

#include "engine/ui/widgets.h"

namespace clamber {

class UiNavigation : public System {
  public:
    explicit UiNavigation(World&) {}

    static constexpr float kSliderStep = 0.1f;

    // The focused control, or null; shown() tells whether its frame shows.
    Selectable* focused() const { return focus_.get(); }
    bool shown() const { return shown_; }
    // Focuses a control (and shows the focus); null hides it.
    void focus(Selectable* s);
    // While held, navigation reads no keys.
    void hold(bool on) { held_ = on; }
    bool held() const { return held_; }
    // Whether a control can be pressed by keys now (see the top of this file).
    bool reachable(World& world, const Selectable& s) const;
    // Its rectangle on the screen, pixels.
    static Rect screenRect(const Selectable& s);

    void input(World& world) override;
    void sceneWillChange(World&) override { focus_.reset(); }

  private:
    void gather(World& world);
    Selectable* nearestCentre(World& world) const;
    Selectable* nearestToward(Vec2 dir) const;
    void scrollIntoView(Selectable& s) const;

    Ref<Selectable> focus_;
    bool shown_ = false;
    bool held_ = false;
    std::vector<Selectable*> candidates_;
};

}  // namespace clamber
