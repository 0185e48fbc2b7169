/*
 * Checks how SDL events turn into engine input, pause notifications and run flags, without opening
 * a window. Small helpers build bare events, and send() passes each one to the translator together
 * with the fixture's Input and World; the tests then read the flags, the input state or the
 * watcher's list. The translator remembers finger slots, pause reasons and pad state from one
 * event to the next, so the order of the sends matters. Calling endFrame() marks where one frame's
 * news stops and the next begins.
 */
#include "engine/app/sdl_events.h"

#include "fixtures.h"

namespace clamber {
namespace {

// Keeps each notification in order, true for a pause and false for a resume, so a test can spot a
// doubled or missing call.
struct PauseWatcher : Component {
    std::vector<bool> pauses;
    void onApplicationPause(bool p) override { pauses.push_back(p); }
};

// GoogleTest builds a new fixture for each test, so no held key, finger or pause reason carries
// over.
class Events : public ::testing::Test {
protected:
    Events() {
        watcher = world.createObject("w")->addComponent<PauseWatcher>();
        // A hi-DPI window: 640x360 points over 1280x720 pixels.
        tr.setScreen({640, 360}, {1280, 720});
    }
    // The result starts fresh on each call, so a flag seen in the return value was set by this
    // event and not by an earlier one.
    SdlEventTranslator::Result send(SDL_Event e) {
        SdlEventTranslator::Result r;
        tr.handle(e, in, world, r);
        return r;
    }
    static SDL_Event key(Uint32 type, SDL_Scancode sc, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = sc;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // Motion and button data are different members of the SDL_Event union, so the coordinates
        // must go into the one that fits the type.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y;
        } else {
            e.button.x = x, e.button.y = y, e.button.button = SDL_BUTTON_LEFT;
        }
        return e;
    }
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        // SDL gives finger positions as fractions of the window, 0 to 1 from the top left, not in
        // points as for the mouse.
        e.tfinger.x = x, e.tfinger.y = y;
        return e;
    }
    static SDL_Event window(Uint8 ev) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = ev;
        return e;
    }
    // axis() and button() share the default pad id 3, so their events act as one pad unless a test
    // passes another id.
    static SDL_Event axis(Uint8 a, int16_t v, SDL_JoystickID pad = 3) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = pad;
        e.caxis.axis = a;
        e.caxis.value = v;
        return e;
    }
    static SDL_Event button(Uint32 type, Uint8 b, SDL_JoystickID pad = 3) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.which = pad;
        e.cbutton.button = b;
        return e;
    }

    World world;
    Input in;
    SdlEventTranslator tr;
    PauseWatcher* watcher = nullptr;
};

TEST_F(Events, KeysByPositionWithoutRepeats) {
    struct Case {
        SDL_Scancode sc;
        Key key;
    };
    // Scancodes stand for positions on the keyboard, not for the letters of the user's layout. F13
    // has no counterpart in Key and must come out as None.
    for (Case c : {Case{SDL_SCANCODE_W, Key::W}, Case{SDL_SCANCODE_J, Key::J}, Case{SDL_SCANCODE_0, Key::Num0},
                   Case{SDL_SCANCODE_9, Key::Num9}, Case{SDL_SCANCODE_F12, Key::F12},
                   Case{SDL_SCANCODE_ESCAPE, Key::Escape}, Case{SDL_SCANCODE_RSHIFT, Key::RightShift},
                   Case{SDL_SCANCODE_F13, Key::None}})
        EXPECT_EQ(keyFromScancode(c.sc), c.key) << SDL_GetScancodeName(c.sc);

    send(key(SDL_KEYDOWN, SDL_SCANCODE_J));
    EXPECT_TRUE(in.getKeyDown(Key::J));
    // Ends the frame in which J went down. The key stays held, and the repeat that follows must
    // not count as a new press.
    in.endFrame();
    send(key(SDL_KEYDOWN, SDL_SCANCODE_J, true));
    EXPECT_FALSE(in.getKeyDown(Key::J));
    EXPECT_TRUE(in.getKey(Key::J));
    send(key(SDL_KEYUP, SDL_SCANCODE_J));
    EXPECT_TRUE(in.getKeyUp(Key::J));

    EXPECT_TRUE(send(key(SDL_KEYDOWN, SDL_SCANCODE_F11)).toggleFullscreen);
    // Holding F11 sends repeats; if they counted, the window would flip in and out of fullscreen.
    EXPECT_FALSE(send(key(SDL_KEYDOWN, SDL_SCANCODE_F11, true)).toggleFullscreen);
}

TEST_F(Events, MouseIsPointerZeroInPixelsFromTheLowerLeft) {
    // No button is down yet, so the movement has nothing to drag.
    send(mouse(SDL_MOUSEMOTION, 10, 10));
    EXPECT_TRUE(in.pointerEvents().empty()) << "hovering is no drag";
    send(mouse(SDL_MOUSEBUTTONDOWN, 0, 0));
    send(mouse(SDL_MOUSEMOTION, 320, 180));
    send(mouse(SDL_MOUSEBUTTONUP, 639, 359));
    const auto& ev = in.pointerEvents();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].pointer, 0);
    EXPECT_EQ(ev[0].phase, PointerPhase::Down);
    // A point covers 2 by 2 pixels and maps to its centre: x becomes (x + 0.5) * 2 and y becomes
    // 720 - (y + 0.5) * 2. So (0, 0) gives (1, 719), (320, 180) gives (641, 359) and (639, 359)
    // gives (1279, 1).
    EXPECT_EQ(ev[0].position, (Vec2{1, 719})) << "top-left point, scaled to pixels";
    EXPECT_EQ(ev[1].phase, PointerPhase::Drag);
    EXPECT_EQ(ev[1].position, (Vec2{641, 359}));
    EXPECT_EQ(ev[2].phase, PointerPhase::Up);
    EXPECT_EQ(ev[2].position, (Vec2{1279, 1}));

    in.endFrame();
    SDL_Event fromTouch = mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
    // SDL marks the mouse events it makes up from touches with this id, which is how they can be
    // told from a real mouse.
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    send(fromTouch);
    EXPECT_TRUE(in.pointerEvents().empty()) << "touches arrive as fingers, not twice";
}

TEST_F(Events, EachFingerIsItsOwnPointer) {
    // Pointer 0 belongs to the mouse, so fingers start at 1: 77 gets 1 and 99 gets 2. Positions
    // are scaled to pixels with y turned over, so (0.25, 0.5) becomes 0.25 * 1280 = 320 and (1 -
    // 0.5) * 720 = 360.
    send(finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f));
    send(finger(SDL_FINGERDOWN, 99, 1.0f, 0.0f));
    send(finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f));
    send(finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
    send(finger(SDL_FINGERDOWN, 55, 0, 1));  // takes the freed slot
    const auto& ev = in.pointerEvents();
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].pointer, 1);
    EXPECT_EQ(ev[0].position, (Vec2{320, 360}));
    EXPECT_EQ(ev[1].pointer, 2);
    EXPECT_EQ(ev[1].position, (Vec2{1280, 720}));
    EXPECT_EQ(ev[2].pointer, 1);
    EXPECT_EQ(ev[2].phase, PointerPhase::Drag);
    EXPECT_EQ(ev[3].phase, PointerPhase::Up);
    EXPECT_EQ(ev[4].pointer, 1);
    EXPECT_EQ(ev[4].position, (Vec2{0, 0}));

    // Twenty more fingers go down while 99 and 55 are still held. However many of them find a
    // slot, no event may carry a pointer number that Input has no room for.
    for (int id = 100; id < 120; ++id) send(finger(SDL_FINGERDOWN, id, 0.5f, 0.5f));
    for (const auto& e : in.pointerEvents()) EXPECT_LT(e.pointer, Input::kMaxPointers);
}

TEST_F(Events, PauseOnceWhileAnyReasonHolds) {
    // Lost focus and being minimised are separate reasons. The first one pauses, the second adds
    // nothing, and getting the focus back leaves the other in force; the resume comes when the
    // last reason goes.
    send(window(SDL_WINDOWEVENT_FOCUS_LOST));
    send(window(SDL_WINDOWEVENT_MINIMIZED));
    send(window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(watcher->pauses, (std::vector<bool>{true})) << "still minimised";
    send(window(SDL_WINDOWEVENT_RESTORED));
    EXPECT_EQ(watcher->pauses, (std::vector<bool>{true, false}));

    SDL_Event bg{};
    bg.type = SDL_APP_WILLENTERBACKGROUND;
    send(bg);
    // The second background event follows the first for the same trip to the background, so it
    // must not pause again, and one return to the foreground lifts it.
    bg.type = SDL_APP_DIDENTERBACKGROUND;
    send(bg);
    bg.type = SDL_APP_DIDENTERFOREGROUND;
    send(bg);
    EXPECT_EQ(watcher->pauses, (std::vector<bool>{true, false, true, false}));

    // A key held when focus goes is let go, so it does not stick.
    send(key(SDL_KEYDOWN, SDL_SCANCODE_D));
    send(window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(in.getKey(Key::D));
}

TEST_F(Events, CloseAndQuitEndTheRun) {
    // Closing the window and quitting the application are different SDL events, and both have to
    // raise the same flag.
    EXPECT_TRUE(send(window(SDL_WINDOWEVENT_CLOSE)).quit);
    SDL_Event q{};
    q.type = SDL_QUIT;
    EXPECT_TRUE(send(q).quit);
    EXPECT_TRUE(send(window(SDL_WINDOWEVENT_SIZE_CHANGED)).resized);
    EXPECT_FALSE(send(window(SDL_WINDOWEVENT_MOVED)).quit);
}

TEST_F(Events, GamepadSteersAndGrabs) {
    send(axis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
    EXPECT_NEAR(in.gamepadStick().x, 1, 1e-4);
    send(axis(SDL_CONTROLLER_AXIS_LEFTX, 0));
    // SDL's stick y axis grows downwards, so full up is -32768 and the sign has to be turned.
    send(axis(SDL_CONTROLLER_AXIS_LEFTY, -32768));
    EXPECT_NEAR(in.gamepadStick().y, 1, 1e-4) << "stick up is y up";
    // About 0.09 of full travel, the sort of value a stick at rest may report.
    send(axis(SDL_CONTROLLER_AXIS_LEFTY, -3000));
    EXPECT_EQ(in.gamepadStick(), Vec2{}) << "inside the dead zone";
    // Pad 3 spoke first and holds the stick; pad 8 is ignored even at full tilt.
    send(axis(SDL_CONTROLLER_AXIS_LEFTX, 32767, 8));
    EXPECT_EQ(in.gamepadStick(), Vec2{}) << "only the first pad steers";

    send(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    send(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP));
    EXPECT_TRUE(in.getKey(Key::PadLeft));
    // Left and up together would be (-1, 1), of length 1.4142; scaled back to length 1, each part
    // is 0.7071, so a diagonal is no stronger than a straight push.
    EXPECT_NEAR(in.gamepadStick().x, -0.7071f, 1e-3);
    EXPECT_NEAR(in.gamepadStick().y, 0.7071f, 1e-3);
    send(button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    send(button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_UP));
    EXPECT_EQ(in.gamepadStick(), Vec2{});

    send(button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A));
    EXPECT_TRUE(in.getKeyDown(Key::PadA));
    // The trigger is an axis treated as a key with two thresholds. 30000 presses it, 13000 is too
    // low to press but keeps it held, and 2000 lets it go, so a finger wavering near one value
    // does not make the key flicker.
    send(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
    EXPECT_TRUE(in.getKeyDown(Key::PadRightTrigger));
    in.endFrame();
    send(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 13000));  // between the thresholds
    EXPECT_TRUE(in.getKey(Key::PadRightTrigger));
    send(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 2000));
    EXPECT_TRUE(in.getKeyUp(Key::PadRightTrigger));

    // PadA is still down from above, and a pad that is gone sends no button-up, so the removal
    // itself has to release it.
    SDL_Event gone{};
    gone.type = SDL_CONTROLLERDEVICEREMOVED;
    gone.cdevice.which = 3;
    send(gone);
    EXPECT_FALSE(in.getKey(Key::PadA)) << "an unplugged pad lets go";
}

}  // namespace
}  // namespace clamber
