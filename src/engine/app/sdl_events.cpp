/*
 * Turns SDL events into calls on Input and World, covering keys, mouse, fingers and one controller
 * at a time. handle is the entry point; quitting, resizing and fullscreen are left to the caller
 * through Result, whose flags are set here but not cleared, so one Result can gather a whole round
 * of events. setScreen must supply the sizes before pointer positions mean anything. The direction
 * pad and the left stick feed one game stick, which updateStick works out again after a change to
 * either.
 */
#include "engine/app/sdl_events.h"

#include <cmath>

#include "engine/scene/world.h"

namespace clamber {

// Letters, 1 to 9 and F1 to F12 are mapped by their distance from the first of the run, so Key
// must list them without gaps in SDL's order. SDL places 0 after 9, hence its own case. Scancodes
// name physical positions, so the result does not depend on the keyboard layout.
Key keyFromScancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN: return Key::Enter;
        case SDL_SCANCODE_KP_ENTER: return Key::Enter;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
        default: return Key::None;
    }
}

namespace {

// Buttons without a case, such as the guide button, give None and are dropped by handle.
Key keyFromPadButton(uint8_t b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return Key::PadA;
        case SDL_CONTROLLER_BUTTON_B: return Key::PadB;
        case SDL_CONTROLLER_BUTTON_X: return Key::PadX;
        case SDL_CONTROLLER_BUTTON_Y: return Key::PadY;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return Key::PadLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Key::PadRightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::PadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::PadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::PadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::PadRight;
        case SDL_CONTROLLER_BUTTON_START: return Key::PadStart;
        case SDL_CONTROLLER_BUTTON_BACK: return Key::PadBack;
        default: return Key::None;
    }
}

// The raw range is lopsided: 32767 gives exactly 1, but -32768 would come out slightly below -1
// without the limit.
float axisValue(int16_t raw) { return std::max(-1.0f, float(raw) / 32767.0f); }

}  // namespace

void SdlEventTranslator::setScreen(Vec2 windowPoints, Vec2 drawablePixels) {
    window_ = windowPoints;
    drawable_ = drawablePixels;
}

// SDL counts mouse positions in window points from the top, while the game wants drawable pixels
// from the bottom. In a 1280x720 window drawn at 2560x1440, the mouse at 0, 0 becomes 1, 1439.
Vec2 SdlEventTranslator::mouseToScreen(int x, int y) const {
    // Before setScreen has given a size the scale is 1, which avoids a division by zero.
    const float sx = window_.x > 0 ? drawable_.x / window_.x : 1.0f;
    const float sy = window_.y > 0 ? drawable_.y / window_.y : 1.0f;
    // Pixel centres, so the top row of the window is drawable_.y - 0.5.
    return {(float(x) + 0.5f) * sx, drawable_.y - (float(y) + 0.5f) * sy};
}

// Gives a finger a small pointer number that it keeps until it lifts. Numbers start at 1 because 0
// belongs to the mouse. The result is -1 for an unknown finger when allocate is false, or when
// every slot is taken.
int SdlEventTranslator::fingerPointer(SDL_FingerID id, bool allocate) {
    for (int i = 1; i < Input::kMaxPointers; ++i)
        if (fingerUsed_[size_t(i)] && fingers_[size_t(i)] == id) return i;
    if (!allocate) return -1;
    for (int i = 1; i < Input::kMaxPointers; ++i)
        if (!fingerUsed_[size_t(i)]) {
            fingerUsed_[size_t(i)] = true;
            fingers_[size_t(i)] = id;
            return i;
        }
    return -1;
}

void SdlEventTranslator::updateStick(Input& in) const {
    // dpad_ holds up, down, left and right in that order. Opposite directions cancel out, and if
    // nothing remains the analogue stick decides; otherwise the pad wins. Normalizing keeps a
    // diagonal at length 1 instead of about 1.41.
    Vec2 d{float(dpad_[3]) - float(dpad_[2]), float(dpad_[0]) - float(dpad_[1])};
    if (d.x != 0 || d.y != 0) {
        in.setGamepadStick(d.normalized());
        return;
    }
    // A radial dead zone, rescaled so that the stick still reaches full
    // strength at its rim and starts from zero just outside the zone.
    float len = stick_.length();
    if (len <= kStickDeadZone) {
        in.setGamepadStick({});
        return;
    }
    // With a dead zone of 0.2, for instance, a stick at length 0.6 would come out at (0.6 - 0.2) /
    // 0.8 = 0.5. Dividing by len here makes k a factor for the raw vector. The limit of 1 matters
    // in the corners, where two full axes exceed length 1.
    float k = std::min(1.0f, (len - kStickDeadZone) / (1.0f - kStickDeadZone)) / len;
    in.setGamepadStick(stick_ * k);
}

// Each reason has its own bit, since losing focus and being minimised can overlap and end
// separately. The world is told only when paused() changes, so repeated events for one reason have
// no further effect.
void SdlEventTranslator::setPause(uint8_t reason, bool on, Input& in, World& world) {
    const bool was = paused();
    pauseReasons_ = on ? uint8_t(pauseReasons_ | reason) : uint8_t(pauseReasons_ & ~reason);
    if (paused() == was) return;
    // Keys held while the window went away would never see their release.
    if (paused()) {
        in.releaseAll();
        // These arrays are this class's own record of what is held, apart from Input's. Left set,
        // a direction would be sent again by updateStick, and a trigger still marked as held would
        // not report its next press.
        for (bool& d : dpad_) d = false;
        for (bool& t : triggers_) t = false;
        updateStick(in);
    }
    world.applicationPause(paused());
}

void SdlEventTranslator::handle(const SDL_Event& e, Input& in, World& world, Result& out) {
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            out.quit = true;
            break;
        // SDL announces each change twice, before and after; the second finds the bit already set
        // or cleared and does nothing.
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            setPause(kBackground, true, in, world);
            break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            setPause(kBackground, false, in, world);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: out.quit = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST: setPause(kFocus, true, in, world); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: setPause(kFocus, false, in, world); break;
                case SDL_WINDOWEVENT_MINIMIZED: setPause(kMinimised, true, in, world); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: setPause(kMinimised, false, in, world); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED: out.resized = true; break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
            // Only the first press counts; the repeats sent while a key is held are ignored.
            if (e.key.repeat) break;
            // F11 also goes on to the game as an ordinary key below.
            if (e.key.keysym.scancode == SDL_SCANCODE_F11) out.toggleFullscreen = true;
            if (Key k = keyFromScancode(e.key.keysym.scancode); k != Key::None) in.keyDown(k);
            break;
        case SDL_KEYUP:
            if (Key k = keyFromScancode(e.key.keysym.scancode); k != Key::None) in.keyUp(k);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A mouse event made from a touch is skipped, because the finger already arrives as a
            // pointer of its own.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            in.pointerDown(0, mouseToScreen(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            in.pointerUp(0, mouseToScreen(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            in.pointerMove(0, mouseToScreen(e.motion.x, e.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Only a finger going down may take a slot. One that found none stays ignored until it
            // lifts, even if a slot becomes free meanwhile.
            const int p = fingerPointer(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (p < 0) break;
            // Finger positions are normalised over the window, y down.
            const Vec2 pos{clamp01(e.tfinger.x) * drawable_.x, (1.0f - clamp01(e.tfinger.y)) * drawable_.y};
            if (e.type == SDL_FINGERDOWN) in.pointerDown(p, pos);
            else if (e.type == SDL_FINGERMOTION) in.pointerMove(p, pos);
            else {
                in.pointerUp(p, pos);
                // The slot is freed only after the release has been sent; the next finger may then
                // take the same number.
                fingerUsed_[size_t(p)] = false;
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // The first controller is used and later ones are ignored while it stays. The caller
            // must already have replaced SDL's device index with the instance id, since later
            // events are compared with it.
            if (pad_ < 0) pad_ = SDL_JoystickID(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (SDL_JoystickID(e.cdevice.which) == pad_) {
                pad_ = -1;
                stick_ = {};
                for (bool& d : dpad_) d = false;
                for (bool& t : triggers_) t = false;
                // No release events will come from a removed controller, so its held keys are
                // released here. The loop relies on the controller keys running from PadA to the
                // end of Key.
                for (Key k = Key::PadA; k < Key::Count; k = static_cast<Key>(static_cast<int>(k) + 1))
                    if (in.getKey(k)) in.keyUp(k);
                updateStick(in);
            }
            break;
        case SDL_CONTROLLERAXISMOTION: {
            // With no controller chosen, the first one to send something takes over, such as a
            // second one after the first was unplugged.
            if (pad_ < 0) pad_ = e.caxis.which;
            if (e.caxis.which != pad_) break;
            const float v = axisValue(e.caxis.value);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: stick_.x = v; updateStick(in); break;
                case SDL_CONTROLLER_AXIS_LEFTY: stick_.y = -v; updateStick(in); break;  // SDL's y points down
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
                    const bool right = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
                    // A pull to 0.6 presses the key, easing back to 0.4 keeps it held, and 0.2
                    // releases it.
                    bool& held = triggers_[right ? 1 : 0];
                    const Key k = right ? Key::PadRightTrigger : Key::PadLeftTrigger;
                    // Hysteresis, so a trigger resting near the middle does not chatter.
                    if (!held && v > 0.5f) { held = true; in.keyDown(k); }
                    else if (held && v < 0.3f) { held = false; in.keyUp(k); }
                    break;
                }
                default: break;
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (pad_ < 0) pad_ = e.cbutton.which;
            if (e.cbutton.which != pad_) break;
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            const Key k = keyFromPadButton(e.cbutton.button);
            if (k == Key::None) break;
            if (down) in.keyDown(k);
            else in.keyUp(k);
            // A direction button acts both as a key and as the stick. The numbers must match the
            // order in which updateStick reads dpad_.
            int d = k == Key::PadUp ? 0 : k == Key::PadDown ? 1 : k == Key::PadLeft ? 2 : k == Key::PadRight ? 3 : -1;
            if (d >= 0) {
                dpad_[d] = down;
                updateStick(in);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace clamber
