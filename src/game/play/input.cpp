/*
 * Turns keys, gamepad and the two touch halves of the screen into flags and a direction on the
 * living character. PlayerController writes them: canHoldingFlag on the body lets it grab,
 * selfHoldingFlag picks the hands that may, and moveDir steers both hands. The screen halves do
 * not touch those flags; they raise events, and the joystick leaves its direction in dir for the
 * controller to read. The character can be absent, so it is looked up through BodyBhr::S on each
 * call and tested before use.
 */
#include "game/play/input.h"

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/services/platform.h"
#include "game/core/settings.h"
#include "game/play/body.h"

namespace clamber {

Ref<InputLeftScreen> InputLeftScreen::S;
Ref<InputRightScreen> InputRightScreen::S;

// Unit vector, or zero for (almost) no length.
static Vec2 normalized(Vec2 v) {
    float l = v.length();
    return l > 0.00001f ? v / l : Vec2{};
}

static void setActive(const Ref<Object>& o, bool on) {
    if (Object* p = o.get()) p->setActive(on);
}

// Switches the whole object that carries the animator, not just the component.
static void setActive(const Ref<Animator>& a, bool on) {
    if (Animator* p = a.get()) p->object().setActive(on);
}

// Mirrors a UI subtree left to right: its anchors, pivots, positions and
// turns. Twice gives the layout back.
static void mirrorX(Object& o) {
    // All four values are read before the first setter runs, so no setter can change one still to
    // be mirrored. Minimum and maximum trade places to stay in order: anchors 0 to 0.4 across
    // become 0.6 to 1.
    if (auto* r = o.getComponent<RectTransform>()) {
        const Vec2 lo = r->anchorMin(), hi = r->anchorMax(), pivot = r->pivot(), pos = r->anchoredPosition();
        r->setAnchors({1 - hi.x, lo.y}, {1 - lo.x, hi.y});
        r->setPivot({1 - pivot.x, pivot.y});
        r->setAnchoredPosition(Vec2{-pos.x, pos.y});
    }
    const Vec3 turn = o.transform().localEulerAngles();
    if (turn.z != 0) o.transform().setLocalEulerAngles({turn.x, turn.y, -turn.z});
    for (Transform* t : o.transform().children()) mirrorX(t->object());
}

// --- PlayerController ---

void PlayerController::onCreate() {
    // On a phone the Joystick type skips the whole keyboard and gamepad block of onUpdate, leaving
    // the hands to the touch events.
    RuntimePlatform p = runtimePlatform();
    inputType = p == RuntimePlatform::Android || p == RuntimePlatform::IPhone ? InputType::Joystick
                                                                                : InputType::Keyboard;
    // The player's choices from the settings (DefaultType and a held grab
    // until they choose otherwise).
    controlType = settings().controlType;
    toggleGrab = settings().toggleGrab;
}

void PlayerController::onUpdate() {
    if (!BodyBhr::S) return;
    if (inputType == InputType::Keyboard) {
        Input& in = input();
        const Settings& keys = settings();  // the bound keys (W, A, S, D, J, K unless rebound)
        const Key grabKey = keys.key(Action::Grab);
        // The gamepad's A button and right trigger grab like the grab key.
        auto grabHeld = [&] { return in.getKey(grabKey) || in.getKey(Key::PadA) || in.getKey(Key::PadRightTrigger); };
        const bool grabDown =
            in.getKeyDown(grabKey) || in.getKeyDown(Key::PadA) || in.getKeyDown(Key::PadRightTrigger);
        // Letting go of one control counts only when no other grab control is still held: with the
        // grab key and PadA both down, releasing the key keeps the grab.
        const bool grabUp =
            (in.getKeyUp(grabKey) || in.getKeyUp(Key::PadA) || in.getKeyUp(Key::PadRightTrigger)) && !grabHeld();
        if (grabDown) {
            OnTouchDown();
            // J is the desktop's grab control: it wakes the guide's character too.
            if (InputRightScreen* right = InputRightScreen::S.get()) right->launchFrozenCharacter();
        }
        if (grabUp) OnTouchUp();
        BodyBhr* b = BodyBhr::S.get();
        if (!b) return;
        HandBhr* leftHand = b->leftHandBhr.get();
        HandBhr* rightHand = b->rightHandBhr.get();
        // While either hand has grabInAir, steering up is dropped. The up key still counts as
        // held, so up alone gives the hands a zero direction.
        const bool inAir = (leftHand && leftHand->grabInAir) || (rightHand && rightHand->grabInAir);
        Vec2 d;
        const bool up = in.getKey(keys.key(Action::Up)), left = in.getKey(keys.key(Action::Left)),
                   down = in.getKey(keys.key(Action::Down)), right = in.getKey(keys.key(Action::Right));
        if (up && !inAir) d += {0, 1};
        if (left) d += {-1, 0};
        if (down) d += {0, -1};
        if (right) d += {1, 0};
        bool anyHeld = up || left || down || right;
        // A gamepad's stick (or d-pad) steers when no key does.
        Vec2 stick = in.gamepadStick();
        // A stick within 0.2 of its centre is ignored, so drift does not steer. Beyond that only
        // its angle matters, because the direction is normalized below: {0.3, 0} steers like {1,
        // 0}.
        if (!anyHeld && stick.length() > 0.2f) {
            if (inAir && stick.y > 0) stick.y = 0;
            d = stick;
            anyHeld = true;
        }
        // Keys steer while one is down; otherwise the joystick on the screen
        // does (a mouse on desktop), so its direction is left alone.
        InputLeftScreen* joystick = InputLeftScreen::S.get();
        const bool joystickHeld = joystick && joystick->IsHeld();
        // With SingleType, steering is grabbing: no direction held lets go, any direction grabs.
        // Both calls repeat every frame, which is harmless because OnTouchDown never toggles with
        // this type. Left and right together cancel to zero while still held, so neither call runs
        // and the grab stays as it was.
        if (!anyHeld && controlType == ControlType::SingleType && !joystickHeld) OnTouchUp();
        if (d != Vec2{} && controlType == ControlType::SingleType) OnTouchDown();
        if (anyHeld || keysSteered_) {
            // On the frame the keys let go, the hands take the joystick's
            // direction, or stop.
            Vec2 dir = anyHeld ? normalized(d) : (joystickHeld ? joystick->dir : Vec2{});
            if (BodyBhr* body2 = BodyBhr::S.get()) {
                if (HandBhr* l = body2->leftHandBhr.get()) l->moveDir = dir;
                if (HandBhr* r = body2->rightHandBhr.get()) r->moveDir = dir;
            }
        }
        // Stored after the test above, which needs last frame's value to give the hands one final
        // update when the keys let go.
        keysSteered_ = anyHeld;
    }
    // OnTouchUp does nothing with PlayerType, so this key is how that mode frees both hands. It
    // sits outside the keyboard block and is read with either input type.
    if (controlType == ControlType::PlayerType && input().getKeyDown(settings().key(Action::Release))) ReleaseTwoHand();
}

bool PlayerController::togglesGrab() const { return toggleGrab && controlType == ControlType::DefaultType; }

void PlayerController::OnTouchDown() {
    BodyBhr* body = BodyBhr::S.get();
    if (!body) return;
    // Toggle-grab: the press after the one that grabbed lets go.
    if (togglesGrab() && body->canHoldingFlag) {
        // canHoldingFlag doubles as the memory of the last press. OnTouchUp could not be used
        // here, since it returns at once in toggle mode.
        ReleaseTwoHand();
        return;
    }
    body->canHoldingFlag = true;
    HandBhr* left = body->leftHandBhr.get();
    HandBhr* right = body->rightHandBhr.get();
    if (!left || !right) return;
    if (controlType != ControlType::PlayerType) {
        left->selfHoldingFlag = true;
        right->selfHoldingFlag = true;
        return;
    }
    // One hand at a time: each press swaps the hand that may grab.
    if (left->selfHoldingFlag) {
        // With the left hand marked, a press releases it and marks the right; the next press goes
        // back to the left. If neither hand is marked yet, the else branch starts with the left.
        left->selfHoldingFlag = false;
        left->HandRelease();
        right->selfHoldingFlag = true;
    } else {
        right->selfHoldingFlag = false;
        right->HandRelease();
        left->selfHoldingFlag = true;
    }
}

void PlayerController::OnTouchUp() {
    // In these two modes the end of a press means nothing; the grab lasts until a later press or
    // ReleaseTwoHand.
    if (controlType == ControlType::PlayerType || togglesGrab()) return;
    BodyBhr* body = BodyBhr::S.get();
    if (!body) return;
    body->canHoldingFlag = false;
    if (HandBhr* l = body->leftHandBhr.get()) l->HandRelease();
    if (HandBhr* r = body->rightHandBhr.get()) r->HandRelease();
}

// Tests no control type, so it lets go in every mode.
void PlayerController::ReleaseTwoHand() {
    BodyBhr* body = BodyBhr::S.get();
    if (!body) return;
    body->canHoldingFlag = false;
    if (HandBhr* l = body->leftHandBhr.get()) l->HandRelease();
    if (HandBhr* r = body->rightHandBhr.get()) r->HandRelease();
}

void PlayerController::OnJoystickMove() {
    BodyBhr* body = BodyBhr::S.get();
    if (!body) return;
    if (controlType == ControlType::SingleType) OnTouchDown();
    InputLeftScreen* stick = InputLeftScreen::S.get();
    // Without a joystick the direction is zero, which stops the hands.
    Vec2 d = stick ? stick->dir : Vec2{};
    if (HandBhr* l = body->leftHandBhr.get()) l->moveDir = d;
    if (HandBhr* r = body->rightHandBhr.get()) r->moveDir = d;
}

CLAMBER_COMPONENT(PlayerController, "PlayerController") {
    type.field("inputType", &PlayerController::inputType)
        .field("controlType", &PlayerController::controlType)
        .field("toggleGrab", &PlayerController::toggleGrab)
        .op("OnTouchDown", &PlayerController::OnTouchDown)
        .op("OnTouchUp", &PlayerController::OnTouchUp)
        .op("OnJoystickMove", &PlayerController::OnJoystickMove)
        .op("ReleaseTwoHand", &PlayerController::ReleaseTwoHand);
}

// --- InputLeftScreen ---

void InputLeftScreen::ShowJoystick(bool show) {
    showJoystick = show;
    if (outter) outter->setEnabled(show);
    if (inner) inner->setEnabled(show);
}

void InputLeftScreen::onCreate() { S = ref<InputLeftScreen>(); }

void InputLeftScreen::onDestroy() {
    // onCreate lets a newer joystick take over S, so an older one destroyed afterwards must leave
    // it alone.
    if (S.get() == this) S.reset();
}

void InputLeftScreen::LeftHanded(bool on) {
    // mirrorX undoes itself when run twice, so it may run only on a real change; a repeated call
    // with the same value would flip the layout back.
    if (on == mirrored_) return;
    mirrored_ = on;
    mirrorX(object());
}

// Each half keeps its own mirrored_, so both need the call for the halves to swap.
void InputRightScreen::LeftHanded(bool on) {
    if (on == mirrored_) return;
    mirrored_ = on;
    mirrorX(object());
}

void InputLeftScreen::onStart() {
    LeftHanded(settings().leftHanded);
    // Hiding turns off just the images; touches are still handled and still set dir.
    if (!showJoystick) {
        if (outter) outter->setEnabled(false);
        if (inner) inner->setEnabled(false);
    }
}

// The joystick sits on an overlay canvas, whose world units are screen pixels.
void InputLeftScreen::onPointerDown(const PointerEventData& e) {
    if (showJoystick) {
        if (outter) outter->setEnabled(true);
        if (inner) inner->setEnabled(true);
    }
    // The knob jumps to the finger at once, but dir stays as it is until the first drag.
    if (inner) inner->transform().setPosition({e.position.x, e.position.y, 0});
    held_ = true;
}

void InputLeftScreen::onDrag(const PointerEventData& e) {
    if (!inner || !outter) return;
    inner->transform().setPosition({e.position.x, e.position.y, 0});
    Vec3 base = outter->transform().position();
    Vec2 v = inner->transform().position().xy() - base.xy();
    dir = normalized(v);
    // moveDistance is in canvas units: on screen it scales with the canvas,
    // so the knob keeps to its ring at every window size.
    const float travel = moveDistance * outter->transform().lossyScale().x;
    // Lengths are compared squared to save a root. With moveDistance 100 and a canvas scale of 1.5
    // the travel is 150 pixels: a finger 200 pixels to the right leaves the knob at 150 and dir at
    // {1, 0}. With outterMove set the knob is not held back.
    if (v.sqrLength() > travel * travel && !outterMove) {
        Vec2 rim = base.xy() + dir * travel;
        inner->transform().setPosition({rim.x, rim.y, 0});
    }
    // dir must be ready before this, because OnJoystickMove reads it back through
    // InputLeftScreen::S. Listeners in scene 1 still see the drag's direction, as it is cleared
    // only afterwards.
    onJoystickMoveEvent.invoke();
    // The guide level shows the steering drag by drag.
    if (world().activeSceneIndex() == 1) dir = {};
}

void InputLeftScreen::onPointerUp(const PointerEventData&) {
    held_ = false;
    if (inner) inner->transform().setLocalPosition({0, 0, 0});
    // Zeroed before the event, so that listeners pass a stop on to the hands.
    dir = {};
    onJoystickMoveEvent.invoke();
}

CLAMBER_COMPONENT(InputLeftScreen, "InputLeftScreen") {
    type.field("outter", &InputLeftScreen::outter)
        .field("inner", &InputLeftScreen::inner)
        .field("moveDistance", &InputLeftScreen::moveDistance)
        .field("outterMove", &InputLeftScreen::outterMove)
        .field("showJoystick", &InputLeftScreen::showJoystick)
        .field("onJoystickMoveEvent", &InputLeftScreen::onJoystickMoveEvent)
        .op("ShowJoystick", &InputLeftScreen::ShowJoystick);
}

// --- InputRightScreen ---

void InputRightScreen::onCreate() {
    S = ref<InputRightScreen>();
    // The left hints are not shown here: in these scenes the first press of the grab control
    // brings them up.
    if (world().activeSceneIndex() <= 2) {
        setActive(rightGuide, true);
        setActive(rightText, true);
    } else {
        setActive(rightGuide, false);
        setActive(rightText, false);
        setActive(leftGuide, false);
        setActive(leftText, false);
    }
}

void InputRightScreen::onDestroy() {
    if (S.get() == this) S.reset();
}

void InputRightScreen::onStart() {
    LeftHanded(settings().leftHanded);
    if (!showButton && button) button->setEnabled(false);
    if (rightGuide) rightGuide->setTrigger("right");
}

void InputRightScreen::onPointerDown(const PointerEventData&) {
    const int scene = world().activeSceneIndex();
    if (scene <= 2) {
        setActive(leftGuide, true);
        setActive(leftText, true);
    }
    // The hints take turns: a press moves attention to the steering side, and onPointerUp hands it
    // back to the grab side.
    if (rightGuide) rightGuide->setTrigger("rightnot");
    if (showButton && button) button->setEnabled(true);
    onTouchDown.invoke();
    launchFrozenCharacter();
}

void InputRightScreen::launchFrozenCharacter() {
    Object* player = world().findWithTag("Player");
    if (!player || world().activeSceneIndex() > 1) return;
    auto* rb = player->getComponent<Rigidbody2D>();
    // Called on every press, but the first one makes the body Dynamic, so later presses end here
    // and the launch happens once. Only the first hand found gets the speed.
    if (!rb || rb->bodyType() != BodyType::Kinematic) return;
    std::vector<Object*> hands = world().findAllWithTag("Hand");
    rb->setBodyType(BodyType::Dynamic);
    if (!hands.empty())
        if (auto* hb = hands.front()->getComponent<Rigidbody2D>()) hb->setVelocity(speedVec2);
}

void InputRightScreen::onPointerUp(const PointerEventData&) {
    if (rightGuide) rightGuide->setTrigger("right");
    setActive(leftGuide, false);
    setActive(leftText, false);
    // A press is reported with or without the button, a release only when the button is in use.
    if (showButton) onTouchUp.invoke();
}

// speedVec2 is not registered, so the launch speed stays the one set in the header.
CLAMBER_COMPONENT(InputRightScreen, "InputRightScreen") {
    type.field("button", &InputRightScreen::button)
        .field("showButton", &InputRightScreen::showButton)
        .field("rightGuide", &InputRightScreen::rightGuide)
        .field("leftGuide", &InputRightScreen::leftGuide)
        .field("rightText", &InputRightScreen::rightText)
        .field("leftText", &InputRightScreen::leftText)
        .field("onTouchDown", &InputRightScreen::onTouchDown)
        .field("onTouchUp", &InputRightScreen::onTouchUp);
}

}  // namespace clamber
