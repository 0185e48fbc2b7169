// SDL events into the game's input and application events; the windowed
// back end feeds every event of a frame through one translator.
//
//   keyboard        scancodes (the physical key: WASD stays WASD on any
//                   layout) into Input's keys; key repeats are dropped
//   mouse           pointer 0, left button; window points scaled to
//                   drawable pixels, y flipped to the lower-left origin
//   touch           each finger its own pointer 1..10, in the order the
//                   fingers came down; an 11th finger is ignored
//   game controller the first controller's left stick -> gamepadStick
//                   (dead zone 0.2, y up); the d-pad, when held, steers
//                   instead; buttons -> Key::Pad*; triggers are keys
//                   PadLeftTrigger / PadRightTrigger past half travel
//   application     focus lost, minimised or sent to the background ->
//                   World::applicationPause(true), once; false when all
//                   of them are over
//   window closed / quit  -> Result::quit
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "engine/input/input.h"
#include "engine/scene/math.h"

namespace clamber {

class World;

Key keyFromScancode(SDL_Scancode sc);  // Key::None for keys the game has no name for

class SdlEventTranslator {
public:
    struct Result {
        bool quit = false;
        bool toggleFullscreen = false;  // F11 went down
        bool resized = false;           // the drawable size may have changed
    };

    static constexpr float kStickDeadZone = 0.2f;

    // Window size in points and drawable size in pixels (they differ on
    // hi-DPI screens); pointer positions are scaled from one to the other.
    void setScreen(Vec2 windowPoints, Vec2 drawablePixels);

    void handle(const SDL_Event& e, Input& in, World& world, Result& out);

    bool paused() const { return pauseReasons_ != 0; }

private:
    enum PauseReason : uint8_t { kFocus = 1, kMinimised = 2, kBackground = 4 };
    void setPause(uint8_t reason, bool on, Input& in, World& world);
    int fingerPointer(SDL_FingerID id, bool allocate);
    void updateStick(Input& in) const;
    Vec2 mouseToScreen(int x, int y) const;

    Vec2 window_{1280, 720}, drawable_{1280, 720};
    uint8_t pauseReasons_ = 0;
    std::array<SDL_FingerID, Input::kMaxPointers> fingers_{};
    std::array<bool, Input::kMaxPointers> fingerUsed_{};
    SDL_JoystickID pad_ = -1;  // the controller that steers
    Vec2 stick_;
    bool dpad_[4] = {};        // up, down, left, right
    bool triggers_[2] = {};    // left, right
};

}  // namespace clamber
