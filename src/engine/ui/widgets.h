// Buttons, sliders and the horizontal scroll view.
//
// Buttons and sliders are Selectables: they tint a target graphic (their
// object's Graphic unless set) with normalColor, pressedColor while a
// pointer holds them, or disabledColor while not interactable, and may swap
// its sprite for pressedSprite or disabledSprite. The look is applied by the
// UI step every frame, so any change of `interactable` shows at once.
//
//   {"type": "Button", "onClick": [{"target": "Canvas/Panel",
//       "component": "LevelItemCtr", "operation": "OnLevelItemClick"}]}
//
// A ScrollRect moves its content inside its viewport horizontally, following
// the finger one to one, clamped at both ends, with no inertia and no
// elastic. A drag needs a raycast target under the pointer: give the scroll
// view's object (or its viewport) an Image, transparent if it must not show.
// Components on the same object also receive its begin-drag and end-drag
// events (a pager does).
#pragma once

#include "engine/ui/ui.h"

namespace clamber {

class Selectable : public Component {
public:
    Ref<Graphic> targetGraphic;  // null: the Graphic on this object
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::shared_ptr<Sprite> pressedSprite, disabledSprite;  // optional
    // Whether arrows and the d-pad can focus it (navigation.h); a control
    // that is pressed by its own keys alone sets it false.
    bool navigable = true;

    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; applyLook(); }
    bool isPressed() const { return pressed_ && interactable_; }
    // Tints the target graphic for the current state.
    void applyLook();

    void onEnable() override { applyLook(); }
    void onDisable() override;

protected:
    Graphic* target() const;
    bool interactable_ = true;
    bool pressed_ = false;
};

class Button : public Selectable, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
public:
    Event onClick;
    // Keys that press it while it is reachable ("keys": ["Escape", "PadStart"]
    // in content; navigation.h).
    std::vector<Key> keys;

    // Raises onClick as a tap would: only while the button is active and
    // interactable. Returns whether it did. Registered as operation "Click"
    // for automation.
    bool click();

    void onPointerDown(const PointerEventData&) override;
    void onPointerUp(const PointerEventData&) override;
    void onPointerClick(const PointerEventData&) override;
};

// A value from 0 to 1 shown by a fill rectangle that stretches from the left
// and a handle that slides; a press or drag on it sets the value when it is
// interactable.
class Slider : public Selectable, public PointerDownHandler, public DragHandler {
public:
    Ref<RectTransform> fillRect;    // anchorMax.x follows the value
    Ref<RectTransform> handleRect;  // both anchors' x follow the value
    Event onValueChanged;

    float value() const { return value_; }
    void setValue(float v);                // clamps, raises onValueChanged on a change
    void setValueWithoutNotify(float v);
    void setValueFromScreen(Vec2 screen, const Camera* cam);

    void onEnable() override;
    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    bool useDragThreshold() const override { return false; }

private:
    void updateVisuals();
    float value_ = 0;
};

class ScrollRect : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // null: this object's rectangle
    Event onValueChanged, onBeginDragEvent, onEndDragEvent;

    // 0 shows the content's left end, 1 its right end. Content no wider than
    // the viewport reads 0 (1 if pushed right of the view) and cannot move.
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float v);
    bool isDragging() const { return dragging_; }
    // Content width minus viewport width, viewport units.
    float hiddenWidth() const;

    void onBeginDrag(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    void onEndDrag(const PointerEventData& e) override;

private:
    RectTransform* view() const;
    // Left and right of the content in the viewport's space.
    bool contentSpan(float& lo, float& hi) const;
    bool dragging_ = false;
    float startPointer_ = 0, startValue_ = 0;
};

}  // namespace clamber
