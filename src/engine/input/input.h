// Keyboard, pointer and gamepad state for one frame.
//
// Platform back ends (SDL, the scenario player, tests) feed events in;
// game code reads the state: keys that went down or up this frame or are
// held, and the pointer events of this frame in screen pixels (origin at the
// lower left, y up, like the UI's screen space). Each touch finger is its
// own pointer; the mouse is pointer 0.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/scene/math.h"

namespace clamber {

enum class Key : uint16_t {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Enter, Escape, Backspace, Tab, Left, Right, Up, Down,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    LeftShift, RightShift, LeftCtrl, RightCtrl,
    // Gamepad buttons share the key table so bindings stay in one place.
    PadA, PadB, PadX, PadY, PadLeftShoulder, PadRightShoulder, PadLeftTrigger, PadRightTrigger,
    PadUp, PadDown, PadLeft, PadRight, PadStart, PadBack,
    Count
};

Key keyFromName(std::string_view name);  // "J", "W", "Space", "F11"; Key::None if unknown
std::string_view keyName(Key k);

enum class PointerPhase : uint8_t { Down, Drag, Up };

struct PointerEvent {
    int pointer = 0;  // 0 mouse, 1.. fingers
    PointerPhase phase = PointerPhase::Down;
    Vec2 position;    // screen pixels
};

struct PointerState {
    bool down = false;
    Vec2 position;
    Vec2 pressPosition;
};

class Input {
public:
    static constexpr int kMaxPointers = 11;

    // --- reading ---
    bool getKey(Key k) const { return held_[idx(k)]; }
    bool getKeyDown(Key k) const { return wentDown_[idx(k)]; }
    bool getKeyUp(Key k) const { return wentUp_[idx(k)]; }
    const std::vector<PointerEvent>& pointerEvents() const { return events_; }
    const PointerState& pointer(int i) const { return pointers_[static_cast<size_t>(i)]; }
    bool anyPointerDown() const;
    bool anyInputThisFrame() const { return anyThisFrame_; }
    // Left stick of the first gamepad, each axis in -1..1 (y up).
    Vec2 gamepadStick() const { return stick_; }
    Vec2 screenSize() const { return screen_; }

    // --- feeding ---
    void keyDown(Key k);
    void keyUp(Key k);
    void pointerDown(int pointer, Vec2 pos);
    void pointerMove(int pointer, Vec2 pos);  // a drag when the pointer is down
    void pointerUp(int pointer, Vec2 pos);
    void setGamepadStick(Vec2 v) { stick_ = v; }
    void setScreenSize(Vec2 s) { screen_ = s; }
    // Clears this frame's edges and events; the world calls it at the end
    // of every frame, so events fed before a frame are seen during it.
    void endFrame();
    void releaseAll();
    // Forgets everything: no key held, no pointer down (a new run).
    void reset() { *this = Input(); }

private:
    static size_t idx(Key k) { return static_cast<size_t>(k); }
    std::array<bool, static_cast<size_t>(Key::Count)> held_{}, wentDown_{}, wentUp_{};
    std::array<PointerState, kMaxPointers> pointers_{};
    std::vector<PointerEvent> events_;
    Vec2 stick_;
    Vec2 screen_{1920, 1080};
    bool anyThisFrame_ = false;
};

// The input of the running game.
Input& input();

}  // namespace clamber
