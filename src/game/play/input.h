// Player input: the joystick on the left half of the screen, the grab
// control on the right half, and the keyboard (J grabs, W/A/S/D steer, K lets
// go in the one-hand mode, unless the player rebound them in the settings)
// feeding the character's hands. The left-handed layout swaps the halves.
#pragma once

#include <array>

#include "engine/ui/animator.h"
#include "engine/ui/ui.h"

namespace clamber {

enum class InputType : int32_t { Keyboard = 0, Joystick = 1 };
enum class ControlType : int32_t { DefaultType = 0, SingleType = 1, PlayerType = 2 };
template <>
struct EnumNames<InputType> {
    static constexpr std::array names{"Keyboard", "Joystick"};
};
template <>
struct EnumNames<ControlType> {
    static constexpr std::array names{"DefaultType", "SingleType", "PlayerType"};
};

// The bridge between the controls and the living character (BodyBhr::S).
class PlayerController : public Component {
public:
    InputType inputType = InputType::Keyboard;
    ControlType controlType = ControlType::DefaultType;
    // With DefaultType: a press of the grab control grabs, the next press
    // lets go, and releasing the control does nothing, so nothing must be
    // held. The other types already grab without holding.
    bool toggleGrab = false;

    void OnTouchDown();
    void OnTouchUp();
    void OnJoystickMove();
    void ReleaseTwoHand();

    void onCreate() override;
    void onUpdate() override;

private:
    bool togglesGrab() const;
    bool keysSteered_ = false;  // a direction key steered in the last frame
};

// The virtual joystick: a base ring and a knob that follows the finger.
class InputLeftScreen : public Component, public PointerDownHandler, public DragHandler, public PointerUpHandler {
public:
    static Ref<InputLeftScreen> S;

    Ref<Image> outter;
    Ref<Image> inner;
    float moveDistance = 100;  // the knob's travel in canvas units (scaled to the screen with the canvas)
    bool outterMove = false;
    bool showJoystick = true;
    Vec2 dir;
    Event onJoystickMoveEvent;

    bool ShowJoystick() const { return showJoystick; }
    void ShowJoystick(bool show);
    // A finger (or the mouse) is down on the joystick.
    bool IsHeld() const { return held_; }
    // The left-handed layout: the joystick's half, with everything on it,
    // mirrored to the right half of the screen (false puts it back). Taken
    // from the settings when it starts.
    void LeftHanded(bool on);
    bool leftHanded() const { return mirrored_; }

    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;
    bool useDragThreshold() const override { return false; }
    void onPointerUp(const PointerEventData& e) override;

private:
    bool held_ = false;
    bool mirrored_ = false;
};

// The grab control and the tutorial hints of the first scenes.
class InputRightScreen : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    static Ref<InputRightScreen> S;

    Ref<Image> button;
    bool showButton = true;
    Ref<Animator> rightGuide;
    Ref<Animator> leftGuide;
    Ref<Object> rightText;
    Ref<Object> leftText;
    Event onTouchDown;
    Event onTouchUp;

    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    // The opening scenes' character waits frozen until the first press of
    // the grab control, on the screen or on the keyboard.
    void launchFrozenCharacter();
    // The left-handed layout: the grab control's half mirrored to the left.
    void LeftHanded(bool on);
    bool leftHanded() const { return mirrored_; }

private:
    bool mirrored_ = false;
    Vec2 speedVec2{0, 50};  // the first hand's launch in the opening scenes
};

}  // namespace clamber
