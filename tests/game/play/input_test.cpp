/*
 * Checks how keys, a gamepad and the on-screen joystick turn into a direction for both hands and
 * into grabbing or letting go. A controller on a character without physics reads the global input
 * state once per frame, so a test sets the keys, runs a frame and then looks at moveDir,
 * canHoldingFlag and each hand's selfHoldingFlag. The joystick takes pointer events directly and
 * tells its listeners, one of which passes the direction on to the controller. Input and settings
 * are global and outlive a test, so the fixture resets them.
 */
#include <functional>

#include "engine/input/input.h"
#include "game/core/settings.h"
#include "game/play/body.h"
#include "game/play/input.h"
#include "play_fixture.h"

namespace clamber {
namespace {

// A character without physics and the controller that steers it.
class InputTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // Keys left down by an earlier test would otherwise steer this character in its first
        // frame.
        input().reset();
        openScene(5);
        auto c = makeBareCharacter();
        body = c.body;
        left = c.left;
        right = c.right;
        pc = world->createObject("Controller")->addComponent<PlayerController>();
        // Set explicitly so that the controller listens to the keys whatever the platform's
        // default is.
        pc->inputType = InputType::Keyboard;
        world->frame(0.02);
    }
    void TearDown() override {
        input().reset();
        // Some tests change bindings and the control type; later tests count on the defaults.
        settings() = {};
        PlayTest::TearDown();
    }
    // Makes the given keys the complete set held down and runs one frame. An empty list therefore
    // means that everything has been let go.
    void hold(std::initializer_list<Key> keys) {
        input().releaseAll();
        for (Key k : keys) input().keyDown(k);
        world->frame(0.02);
    }
    // Puts a hand into the holding state without a contact, so that IsHolding() is true and a
    // release can be observed.
    void grip(HandBhr* h) { h->j->setEnabled(true); }

    BodyBhr* body = nullptr;
    HandBhr *left = nullptr, *right = nullptr;
    PlayerController* pc = nullptr;
};

// Opposite keys cancel out, and a diagonal is scaled to length 1: W with D gives (0.707, 0.707)
// rather than (1, 1), so climbing diagonally is no faster.
TEST_F(InputTest, KeysSteerBothHands) {
    const float s = 0.70710677f;
    struct Case { std::vector<Key> keys; Vec2 dir; };
    const Case cases[] = {
        {{Key::W}, {0, 1}}, {{Key::W, Key::S}, {0, 0}}, {{Key::A, Key::D}, {0, 0}},
        {{Key::W, Key::D}, {s, s}}, {{Key::S, Key::A}, {-s, -s}}, {{}, {0, 0}}};
    for (const Case& c : cases) {
        input().releaseAll();
        for (Key k : c.keys) input().keyDown(k);
        world->frame(0.02);
        EXPECT_NEAR(left->moveDir.x, c.dir.x, 1e-5);
        EXPECT_NEAR(left->moveDir.y, c.dir.y, 1e-5);
        EXPECT_EQ(left->moveDir, right->moveDir);
    }
}

TEST_F(InputTest, WAddsNothingWhileAHandIsInTheAir) {
    right->grabInAir = true;
    grip(right);  // holding, so the flag stays this frame
    hold({Key::W, Key::D});
    // The upward part is dropped before the direction is scaled. Otherwise the result would be
    // 0.707 sideways instead of a full 1. One hand in the air is enough to limit both.
    EXPECT_EQ(left->moveDir, (Vec2{1, 0}));
}

// A tap shorter than a frame must not be lost or leave the grab stuck. The press is handled before
// the release, so the frame ends with nothing held.
TEST_F(InputTest, JPressedAndReleasedInOneFrameGrabsThenLetsGo) {
    grip(left);
    input().keyDown(Key::J);
    input().keyUp(Key::J);
    world->frame(0.02);
    EXPECT_FALSE(body->canHoldingFlag);
    EXPECT_FALSE(left->IsHolding());
    input().keyDown(Key::J);
    world->frame(0.02);
    EXPECT_TRUE(body->canHoldingFlag);
    // In the default mode a press permits both hands; whichever touches first may grab.
    EXPECT_TRUE(left->selfHoldingFlag && right->selfHoldingFlag);
}

// Starting and stopping follow different rules. A grab starts when there is a direction, so W with
// S does not start one. It ends when no movement key is held, so the same two keys do not end one
// either.
TEST_F(InputTest, SingleTypeMovingIsGrabbing) {
    pc->controlType = ControlType::SingleType;
    hold({Key::W, Key::S});  // cancel out, but are held: no release
    EXPECT_TRUE(body->canHoldingFlag == false);
    hold({Key::D});
    EXPECT_TRUE(body->canHoldingFlag);
    grip(right);
    hold({Key::W, Key::S});
    EXPECT_TRUE(body->canHoldingFlag);
    EXPECT_TRUE(right->IsHolding());
    hold({});
    EXPECT_FALSE(body->canHoldingFlag);
    EXPECT_FALSE(right->IsHolding());
}

TEST_F(InputTest, PlayerTypeSwapsTheGrabbingHandAndKLetsGo) {
    pc->controlType = ControlType::PlayerType;
    left->selfHoldingFlag = true;
    right->selfHoldingFlag = true;
    // Both hands begin permitted; the first press leaves the right one, and each further press
    // changes sides.
    const char* expected[] = {"right", "left", "right", "left"};
    for (const char* hand : expected) {
        // Both hands are made to hold again before each press, so that the release of the hand
        // losing its turn shows every time.
        grip(left);
        grip(right);
        pc->OnTouchDown();
        HandBhr* permitted = std::string(hand) == "right" ? right : left;
        HandBhr* other = permitted == right ? left : right;
        EXPECT_TRUE(permitted->selfHoldingFlag) << hand;
        EXPECT_FALSE(other->selfHoldingFlag) << hand;
        EXPECT_FALSE(other->IsHolding()) << hand;
        pc->OnTouchUp();  // does nothing in this mode
        EXPECT_TRUE(body->canHoldingFlag);
    }
    grip(left);
    // With touch-up ignored in this mode, a separate key is needed to let go.
    hold({Key::K});
    EXPECT_FALSE(body->canHoldingFlag);
    EXPECT_FALSE(left->IsHolding());
}

// Each control choice of the settings, taken by a controller as it is
// created, then played through the keys.
TEST_F(InputTest, TheControlsChosenInTheSettingsSteerAndGrab) {
    // One frame of input and the state expected after it. The steps of a case build on each other,
    // so a flag may stay set from an earlier step.
    struct Step {
        std::vector<Key> keys;  // held this frame
        bool grabbing;          // the body's canHoldingFlag after it
        Vec2 dir;
    };
    struct Case {
        const char* what;
        std::function<void(Settings&)> choose;
        std::vector<Step> steps;
    };
    // In the toggle case the empty steps show that letting go of J changes nothing. The second
    // press releases while D still steers, and the third grabs again, which proves that the toggle
    // keeps working.
    const std::vector<Case> cases = {
        {"the defaults", [](Settings&) {}, {{{Key::J}, true, {}}, {{}, false, {}}, {{Key::W}, false, {0, 1}}}},
        {"toggle-grab: a press grabs, the next lets go",
         [](Settings& s) { s.toggleGrab = true; },
         {{{Key::J}, true, {}}, {{}, true, {}}, {{Key::J, Key::D}, false, {1, 0}}, {{}, false, {}},
          {{Key::J}, true, {}}}},
        {"one-key climbing: moving is grabbing",
         [](Settings& s) { s.controlType = ControlType::SingleType; },
         {{{Key::D}, true, {1, 0}}, {{}, false, {}}}},
        {"hand by hand: presses swap, K lets go",
         [](Settings& s) { s.controlType = ControlType::PlayerType; },
         {{{Key::J}, true, {}}, {{}, true, {}}, {{Key::K}, false, {}}}},
        {"rebound keys steer and grab; the old ones do nothing",
         [](Settings& s) {
             // After this W must give no direction and J no grab; the new keys replace the old
             // ones instead of being added to them.
             s.bind(Action::Up, Key::Up);
             s.bind(Action::Grab, Key::Space);
         },
         {{{Key::W}, false, {}}, {{Key::Up}, false, {0, 1}}, {{Key::J}, false, {}}, {{Key::Space}, true, {}}}},
        {"a rebound release key",
         [](Settings& s) {
             s.controlType = ControlType::PlayerType;
             s.bind(Action::Release, Key::L);
         },
         {{{Key::J}, true, {}}, {{Key::K}, true, {}}, {{Key::L}, false, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The controller takes its choices from the settings when it is created, so each case
        // needs a new one, made after the settings are reset and chosen.
        world->destroy(&pc->object());
        settings() = {};
        c.choose(settings());
        pc = world->createObject("Controller")->addComponent<PlayerController>();
        pc->inputType = InputType::Keyboard;
        hold({});
        // Several cases end with the grab still on. Clearing the body and both hands here keeps
        // that from counting as a result of the next case.
        body->canHoldingFlag = false;
        left->selfHoldingFlag = right->selfHoldingFlag = false;
        left->moveDir = right->moveDir = {};
        for (const Step& st : c.steps) {
            input().releaseAll();
            for (Key k : st.keys) input().keyDown(k);
            world->frame(0.02);
            EXPECT_EQ(body->canHoldingFlag, st.grabbing) << st.keys.size() << " keys";
            EXPECT_EQ(left->moveDir, st.dir);
            EXPECT_EQ(right->moveDir, st.dir);
        }
    }
}

TEST_F(InputTest, AGamepadSteersAndGrabsLikeTheKeys) {
    // This stick position has length 1 (0.64 + 0.36), so the direction is expected to reach the
    // hands unchanged.
    input().setGamepadStick({0.8f, 0.6f});
    input().keyDown(Key::PadA);
    world->frame(0.02);
    EXPECT_TRUE(body->canHoldingFlag);
    EXPECT_NEAR(left->moveDir.x, 0.8f, 1e-5);
    EXPECT_NEAR(left->moveDir.y, 0.6f, 1e-5);
    input().keyDown(Key::D);  // a key wins over the stick
    world->frame(0.02);
    // The key replaces the stick instead of being added to it, so nothing of the 0.6 upward is
    // left.
    EXPECT_EQ(left->moveDir, (Vec2{1, 0}));
    input().keyUp(Key::PadA);
    world->frame(0.02);
    EXPECT_FALSE(body->canHoldingFlag);
    input().setGamepadStick({});
}

// The controller may outlive the character it steers. Each entry point is called with no body
// present, and the test passes if all of them return.
TEST_F(InputTest, WithoutACharacterNothingHappens) {
    world->destroy(&body->object());
    // The check below needs the removal to have taken effect, so one frame is run first.
    world->frame(0.02);
    ASSERT_FALSE(BodyBhr::S);
    pc->OnTouchDown();
    pc->OnTouchUp();
    pc->OnJoystickMove();
    hold({Key::J, Key::W});
    SUCCEED();
}

TEST_F(InputTest, TheJoystickKnobStaysOnItsRimAndTheDirectionIsFull) {
    Object* stickObject = world->createObject("Stick");
    auto* stick = stickObject->addComponent<InputLeftScreen>();
    stick->outter = world->createObject("Base", &stickObject->transform())->addComponent<Image>()->ref<Image>();
    stick->inner = world->createObject("Knob", &stick->outter->transform())->addComponent<Image>()->ref<Image>();
    stick->outter->transform().setPosition({300, 300, 0});
    // The base is at (300, 300) and the knob may move 100 from it, which sets the rim for the
    // drags below.
    stick->moveDistance = 100;
    int events = 0;
    stick->onJoystickMoveEvent.addListener([&] { ++events; });
    PointerEventData e;
    e.position = {300, 300};
    stick->onPointerDown(e);
    EXPECT_EQ(events, 0);  // a touch without movement moves nothing
    e.position = {303, 300};
    stick->onDrag(e);
    // Three units of movement already give a direction of full length. Distance from the centre
    // affects where the knob is drawn, not how strongly the hands are pulled.
    EXPECT_EQ(stick->dir, (Vec2{1, 0}));
    EXPECT_EQ(stick->inner->transform().position(), (Vec3{303, 300, 0}));
    // The finger is 300 above the centre, three times the limit, so the knob stops at 300 + 100 =
    // 400.
    e.position = {300, 600};
    stick->onDrag(e);
    EXPECT_EQ(stick->inner->transform().position(), (Vec3{300, 400, 0}));
    // Added now so that the drag and the release below are followed all the way to the hands.
    stick->onJoystickMoveEvent.addListener([&] { pc->OnJoystickMove(); });
    e.position = {300, 0};
    stick->onDrag(e);
    EXPECT_EQ(left->moveDir, (Vec2{0, -1}));
    stick->onPointerUp(e);
    EXPECT_EQ(stick->dir, (Vec2{0, 0}));
    EXPECT_EQ(stick->inner->transform().localPosition(), (Vec3{0, 0, 0}));
    // The release has to raise the event once more with a zero direction; without it the hands
    // would keep pulling down after the finger is lifted.
    EXPECT_EQ(left->moveDir, (Vec2{0, 0}));
}

TEST_F(InputTest, InTheGuideLevelTheJoystickForgetsItsDirectionBetweenDrags) {
    openScene(1);
    Object* stickObject = world->createObject("Stick");
    auto* stick = stickObject->addComponent<InputLeftScreen>();
    stick->outter = world->createObject("Base", &stickObject->transform())->addComponent<Image>()->ref<Image>();
    stick->inner = world->createObject("Knob", &stick->outter->transform())->addComponent<Image>()->ref<Image>();
    Vec2 seen;
    // Copies the direction while the event is running, as in the guide level it is already back to
    // zero when onDrag returns.
    stick->onJoystickMoveEvent.addListener([&] { seen = stick->dir; });
    PointerEventData e;
    // The base was never moved from the origin, so this point lies straight to its right.
    e.position = {50, 0};
    stick->onDrag(e);
    EXPECT_EQ(seen, (Vec2{1, 0}));
    EXPECT_EQ(stick->dir, (Vec2{0, 0}));
}

}  // namespace
}  // namespace clamber
