// The shipped interface content: the loading canvas with the start picture
// and the audio manager, the level UI template and the start scene, loaded
// headless as the game loads them and driven through pointer events.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/app/app.h"
#include "engine/app/sdl_events.h"
#include "engine/graph/graph.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "engine/ui/animator.h"
#include "engine/ui/navigation.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "engine/ui/widgets.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_data_manager.h"
#include "game/core/settings.h"
#include "game/menu/button_item_ctr.h"
#include "game/menu/coin_effects.h"
#include "game/menu/full_screen_mask.h"
#include "game/menu/settings_panel.h"
#include "game/play/game_manager.h"
#include "engine/services/platform.h"
#include "game/play/body.h"
#include "game/play/input.h"

namespace clamber {
namespace {

namespace fs = std::filesystem;

// Builds the world from the shipped content plus a temporary folder with two tiny scenes. SetUp
// runs no frame; a test does that itself or through openLevel(). The canvas registers itself on
// instantiation, so FullScreenMask::S() can be used straight after SetUp. Pointer and key events
// are put into the shared input() and take effect when the next frame runs.
class UiContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the six X's, so it needs a string it may
        // change.
        std::string pattern = (fs::temp_directory_path() / "clamber-ui-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        // The data folder is moved before anything loads, which keeps the records the game saves
        // inside the test's folder.
        setDataDir(dir_ / "data");
        fs::create_directories(dir_ / "content/scenes");
        // A level as the level scenes hold the interface: one template instance.
        std::ofstream(dir_ / "content/scenes/level.json")
            << R"({"objects": [{"template": "templates/level/hud.json"}]})";
        std::ofstream(dir_ / "content/scenes/empty.json") << R"({"objects": []})";
        input().reset();
        world = std::make_unique<World>(std::vector<fs::path>{
            dir_ / "content", fs::path(CLAMBER_SOURCE_DIR) / "content", fs::path(CLAMBER_GENERATED_CONTENT)});
        // Tests load scenes by number and ask for their paths, which the build list has to supply.
        world->loadBuildList();
        // What start-up creates before the first scene.
        world->instantiate(*world->loadResource("GlobalInitialize/LoadIngCanvas"));
        world->instantiate(*world->loadResource("GlobalInitialize/GameDataManager"));
    }
    void TearDown() override {
        // Settings and input are shared by the process, so a left-handed layout or a rebound key
        // would otherwise carry into the next test. The world is destroyed before prefs() closes,
        // and the error code keeps a failed removal from throwing.
        settings() = {};
        world.reset();
        input().reset();
        prefs().close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void run(double seconds, double dt = 1.0 / 60) {
        // Sums of 1/60 are not exact; the small margin stops a rounding error from adding one more
        // frame. run(10.0 / 60) is meant to be ten frames.
        for (double t = 0; t < seconds - 1e-9; t += dt) world->frame(dt);
    }
    // The scene file is the same for any number; buildIndex is what tells the game which level it
    // is in, and the hints test depends on that. The two frames at the end let the new objects
    // start and be laid out before a test looks at them.
    void openLevel(int buildIndex) {
        // The player comes to a level through the play button, which takes the start picture away.
        FullScreenMask::S()->openImg->object().setActive(false);
        world->loadSceneFileNow("scenes/level.json", buildIndex);
        run(2.0 / 60);
    }
    // A missing path is recorded as a failure, and a new empty object is returned so that there is
    // still something to refer to. The test goes on from there, so later failures may only follow
    // from the first one.
    Object& at(const std::string& path) {
        Object* o = world->findByPath(path);
        EXPECT_TRUE(o) << path;
        return o ? *o : *world->createObject("missing " + path);
    }
    // The object whose graphic a pointer at this screen point hits.
    std::string hitAt(Vec2 p) {
        Graphic* g = world->system<UiInput>()->raycast(*world, p);
        return g ? g->object().path() : "";
    }
    // Screen centre of a UI object (overlay canvases: world = screen).
    static Vec2 centreOf(Object& o) {
        // Corners 0 and 2 lie opposite each other, so their average is the centre whatever the
        // pivot is.
        std::array<Vec3, 4> c;
        rectOf(o).worldCorners(c);
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    // Press and release get a frame each, so the interface sees the finger down before it sees it
    // lifted.
    void tap(int finger, Vec2 p) {
        input().pointerDown(finger, p);
        run(1.0 / 60);
        input().pointerUp(finger, p);
        run(1.0 / 60);
    }

    void key(Key k) {
        input().keyDown(k);
        run(1.0 / 60);
        input().keyUp(k);
        run(1.0 / 60);
    }
    // The controls the arrows may focus now.
    std::set<std::string> focusable() {
        // The result is a set of paths, which can be compared directly with what walked() returns.
        UiNavigation* nav = world->system<UiNavigation>();
        std::set<std::string> out;
        for (Selectable* s : world->system<UiInput>()->tree().selectables())
            if (s->navigable && nav->reachable(*world, *s)) out.insert(s->object().path());
        return out;
    }
    // Every control the arrows reach from the first focus, trying each way
    // from each control reached.
    std::set<std::string> walked() {
        // A depth-first search over the controls. The first Down, with nothing focused yet, gives
        // the starting point; if nothing takes the focus the result is empty, as it should be
        // while climbing.
        UiNavigation* nav = world->system<UiNavigation>();
        key(Key::Down);
        std::set<std::string> seen;
        // Refs are kept because a key may remove a control that is still waiting here; such an
        // entry reads as null and is skipped.
        std::vector<Ref<Selectable>> todo;
        if (nav->focused()) todo.push_back(nav->focused()->ref<Selectable>());
        while (!todo.empty()) {
            Selectable* s = todo.back().get();
            todo.pop_back();
            // A path already in the set is dropped, which is what ends the search when controls
            // lead back to one another.
            if (!s || !seen.insert(s->object().path()).second) continue;
            for (Key k : {Key::Up, Key::Down, Key::Left, Key::Right}) {
                // The previous key may have moved the focus, so it is put back before the next
                // direction is tried. A key that leads nowhere adds the same control again, and
                // the set drops it.
                nav->focus(s);
                key(k);
                if (Selectable* next = nav->focused()) todo.push_back(next->ref<Selectable>());
            }
        }
        return seen;
    }

    std::unique_ptr<World> world;
    fs::path dir_;
};

TEST_F(UiContentTest, LoadingCanvasCarriesMaskAndAudioManager) {
    run(2.0 / 60);
    FullScreenMask* mask = FullScreenMask::S();
    ASSERT_TRUE(mask);
    ASSERT_TRUE(mask->openImg && mask->image && mask->loadingItem);
    EXPECT_TRUE(mask->openImg->object().activeInHierarchy());
    // The mask exists from the start but is switched off, as is the loading item, so the start
    // picture is what the player sees.
    EXPECT_FALSE(mask->image->enabled());
    EXPECT_FALSE(mask->loadingItem->activeSelf());
    // Drawn over every other canvas, and the mask over the start picture.
    Canvas* canvas = mask->object().getComponent<Canvas>();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->renderMode, RenderMode::ScreenSpaceOverlay);
    // Later siblings are drawn over earlier ones.
    EXPECT_GT(mask->image->object().transform().siblingIndex(), mask->openImg->object().transform().siblingIndex());

    AudioManager* audio = AudioManager::Instance();
    ASSERT_TRUE(audio);
    // The manager hangs directly under the mask's object, so the two live and go together.
    EXPECT_EQ(audio->object().parentObject(), &mask->object());
    for (const auto* clip : {&audio->openBGM, &audio->menuBGM, &audio->coinSFX1, &audio->coinSFX2,
                             &audio->coinSFX3, &audio->energySFX})
        EXPECT_TRUE(*clip);
    EXPECT_EQ(audio->grabSFXs.size(), 3u);
    EXPECT_EQ(audio->flySFXs.size(), 2u);
    EXPECT_EQ(audio->fallSFXs.size(), 2u);
    // The start screen's music started when the canvas started.
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.5f);
}

TEST_F(UiContentTest, PlayButtonStartsTheMenuLoadBehindTheFade) {
    world->loadSceneNow(0);
    run(2.0 / 60);
    EXPECT_TRUE(Camera::main(*world));
    FullScreenMask* mask = FullScreenMask::S();
    ASSERT_TRUE(mask);
    Object& play = at("LoadIngCanvas/OpenImg/PlayBtn");
    // The start picture covers the screen and the play button is what a tap hits.
    EXPECT_EQ(hitAt({60, 1020}), "LoadIngCanvas/OpenImg");
    EXPECT_EQ(hitAt(centreOf(play)), "LoadIngCanvas/OpenImg/PlayBtn");

    tap(0, centreOf(play));
    // One tap does several things at once: it begins loading scene 65 with activation held back,
    // takes the start picture away and shows the mask with the loading item.
    ASSERT_TRUE(mask->asyncOperation);
    EXPECT_EQ(mask->asyncOperation->buildIndex(), 65);
    EXPECT_FALSE(mask->asyncOperation->allowSceneActivation);
    // Without a menu scene in the build list the load reports why.
    if (world->scenePath(65).empty()) {
        EXPECT_TRUE(mask->asyncOperation->isDone());
        EXPECT_NE(mask->asyncOperation->error().find("65"), std::string::npos);
    }
    EXPECT_FALSE(mask->openImg->object().activeInHierarchy());
    EXPECT_TRUE(mask->image->enabled());
    EXPECT_TRUE(mask->loadingItem->activeSelf());

    // Hold and fade take 1.1 s; the rest is slack. When the mask has gone, the loaded scene is
    // allowed to take over.
    run(1.3);  // 0.1 s hold, then the 1 s fade-out
    EXPECT_FALSE(mask->image->enabled());
    EXPECT_FALSE(mask->loadingItem->activeSelf());
    EXPECT_TRUE(mask->asyncOperation->allowSceneActivation);
}

TEST_F(UiContentTest, ControlsAreBoundToThePlayerController) {
    openLevel(3);
    InputLeftScreen* stick = InputLeftScreen::S.get();
    InputRightScreen* grab = InputRightScreen::S.get();
    ASSERT_TRUE(stick && grab);
    ASSERT_TRUE(stick->outter && stick->inner && grab->button);
    // The accepted range is 90 to 130 canvas units.
    EXPECT_NEAR(stick->moveDistance, 110, 20);
    EXPECT_TRUE(stick->showJoystick);
    EXPECT_EQ(stick->inner->object().parentObject(), &stick->outter->object());

    Object& player = at("LevelUI/PlayerController");
    ASSERT_TRUE(player.getComponent<PlayerController>());
    // Content binds events to operations by name, so renaming one in the code alone would leave
    // the control dead. The table requires exactly one binding for each event, aimed at the
    // controller's own object.
    struct Case { const Event* event; const char* operation; };
    const Case cases[] = {{&stick->onJoystickMoveEvent, "OnJoystickMove"},
                          {&grab->onTouchDown, "OnTouchDown"},
                          {&grab->onTouchUp, "OnTouchUp"}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.event->bindings.size(), 1u) << c.operation;
        EXPECT_EQ(c.event->bindings[0].target.get(), &player) << c.operation;
        EXPECT_EQ(c.event->bindings[0].component, "PlayerController") << c.operation;
        EXPECT_EQ(c.event->bindings[0].operation, c.operation);
    }

    // Each half of the screen is one touch area; the pause button sits on top.
    Object& pause = at("LevelUI/Canvas/HUD/PauseBtn");
    // The middle of the 1920 wide screen is 960: x = 900 belongs to the left area and x = 1000 to
    // the right.
    EXPECT_EQ(hitAt({300, 300}), "LevelUI/Canvas/LeftScreen");
    EXPECT_EQ(hitAt({900, 900}), "LevelUI/Canvas/LeftScreen");
    EXPECT_EQ(hitAt({1000, 300}), "LevelUI/Canvas/RightScreen");
    // A press on the grab button's picture lands on the whole right area, which is what takes the
    // touch, so missing the picture still grabs.
    EXPECT_EQ(hitAt(centreOf(grab->button->object())), "LevelUI/Canvas/RightScreen");
    EXPECT_EQ(hitAt(centreOf(pause)), "LevelUI/Canvas/HUD/PauseBtn");
    EXPECT_TRUE(pause.getComponent<Button>());
}

TEST_F(UiContentTest, JoystickDragKeepsTheKnobOnTheRingAtEveryScreenSize) {
    // The sizes cover the reference screen, a smaller and a larger one of the same shape, a wider
    // one and an upright one. The size is set before the level loads, so the layout is made for
    // it.
    const Vec2 screens[] = {{1920, 1080}, {960, 540}, {2560, 1440}, {2340, 1080}, {800, 1280}};
    for (Vec2 screen : screens) {
        input().setScreenSize(screen);
        openLevel(3);
        InputLeftScreen* stick = InputLeftScreen::S.get();
        ASSERT_TRUE(stick);
        const Vec2 base = stick->outter->transform().position().xy();
        // moveDistance is in canvas units and the positions are in pixels; this scale converts
        // between them.
        const float scale = stick->outter->transform().lossyScale().x;
        input().pointerDown(1, base);
        run(1.0 / 60);
        // The finger goes a whole screen height up, far past the ring, so the knob has to be held
        // at its limit while the direction stays at full length.
        input().pointerMove(1, base + Vec2{0, screen.y});
        run(1.0 / 60);
        EXPECT_NEAR(stick->dir.y, 1, 1e-4);
        const Vec2 knob = stick->inner->transform().position().xy();
        EXPECT_NEAR((knob - base).length(), stick->moveDistance * scale, 0.5) << screen.x << "x" << screen.y;
        // The knob stays inside the drawn ring.
        std::array<Vec3, 4> ring;
        rectOf(stick->outter->object()).worldCorners(ring);
        // Half the ring's drawn width is its radius; the knob's centre may not pass it.
        EXPECT_LE((knob - base).length(), (ring[2].x - ring[0].x) / 2) << screen.x << "x" << screen.y;
        input().pointerUp(1, base + Vec2{0, screen.y});
        run(1.0 / 60);
        // Lifting the finger clears the direction and brings the knob back to the centre.
        EXPECT_EQ(stick->dir, Vec2{});
        EXPECT_NEAR((stick->inner->transform().position().xy() - base).length(), 0, 0.01);
    }
    input().setScreenSize({1920, 1080});
}

TEST_F(UiContentTest, TheMouseOnTheJoystickPushesTheHandsOnTheDesktop) {
    // The mouse is pointer 0 here. On the desktop the keyboard also steers the hands, and the test
    // is about the two sharing them.
    overrideRuntimePlatform(RuntimePlatform::Desktop);
    openLevel(3);
    Object* character = world->instantiate("templates/player/skin00.json", Vec3{0, 0, 0});
    ASSERT_TRUE(character && BodyBhr::S);
    run(2.0 / 60);
    HandBhr* hands[] = {BodyBhr::S->leftHandBhr.get(), BodyBhr::S->rightHandBhr.get()};
    InputLeftScreen* stick = InputLeftScreen::S.get();
    const Vec2 base = stick->outter->transform().position().xy();
    input().pointerDown(0, base);
    run(1.0 / 60);
    // The 300 pixel drag only sets the direction: both hands receive the unit vector {1, 0}, and
    // the force pushes to the right.
    input().pointerMove(0, base + Vec2{300, 0});
    run(10.0 / 60);  // the keyboard's frames in between leave the direction alone
    for (HandBhr* h : hands) {
        EXPECT_EQ(h->moveDir, (Vec2{1, 0}));
        EXPECT_GT(h->force->force.x, 0);
    }
    // A key takes over while it is down, and gives the hands back to the
    // joystick when it comes up.
    input().keyDown(Key::W);
    run(1.0 / 60);
    // The joystick is still held to the right, so a sum of both would have an x part. The key
    // replaces the direction instead.
    EXPECT_EQ(hands[0]->moveDir, (Vec2{0, 1}));
    input().keyUp(Key::W);
    run(1.0 / 60);
    EXPECT_EQ(hands[0]->moveDir, (Vec2{1, 0}));
    input().pointerUp(0, base + Vec2{300, 0});
    run(1.0 / 60);
    EXPECT_EQ(hands[1]->moveDir, Vec2{});
}

// The left-handed layout: the joystick takes the right half, the grab
// control the left, and each works there with the mouse and fingers.
TEST_F(UiContentTest, TheLeftHandedLayoutSwapsTheHalves) {
    overrideRuntimePlatform(RuntimePlatform::Desktop);
    // The setting is made before the level loads, so the controls are expected to come up already
    // mirrored.
    settings().leftHanded = true;
    openLevel(3);
    world->instantiate("templates/player/skin00.json", Vec3{0, 0, 0});
    run(2.0 / 60);
    ASSERT_TRUE(BodyBhr::S);
    InputLeftScreen* stick = InputLeftScreen::S.get();
    InputRightScreen* grab = InputRightScreen::S.get();
    ASSERT_TRUE(stick && grab && stick->leftHanded() && grab->leftHanded());
    const Vec2 base = centreOf(stick->outter->object());
    const Vec2 button = centreOf(grab->button->object());
    // Mirroring turns x into 1920 - x: the joystick's usual 330 becomes 1590.
    EXPECT_NEAR(base.x, 1920 - 330, 1);  // where the grab button was, mirrored
    EXPECT_NEAR(button.x, 300, 1);
    // The objects keep their names when they change sides, so RightScreen now answers on the left
    // half. The pause button stays on top as before.
    EXPECT_EQ(hitAt({300, 300}), "LevelUI/Canvas/RightScreen");
    EXPECT_EQ(hitAt({1600, 900}), "LevelUI/Canvas/LeftScreen");
    EXPECT_EQ(hitAt(centreOf(at("LevelUI/Canvas/HUD/PauseBtn"))), "LevelUI/Canvas/HUD/PauseBtn");

    // Two fingers are down together, one on each control, so each control has to follow its own
    // finger: the grab holds while the other finger steers.
    input().pointerDown(1, button);
    input().pointerDown(2, base);
    run(1.0 / 60);
    input().pointerMove(2, base + Vec2{-300, 0});
    run(1.0 / 60);
    EXPECT_TRUE(BodyBhr::S->canHoldingFlag);
    EXPECT_EQ(BodyBhr::S->leftHandBhr->moveDir, (Vec2{-1, 0}));
    input().pointerUp(1, button);
    input().pointerUp(2, base + Vec2{-300, 0});
    run(1.0 / 60);
    EXPECT_FALSE(BodyBhr::S->canHoldingFlag);

    // Mirrored back, the layout is the shipped one.
    stick->LeftHanded(false);
    grab->LeftHanded(false);
    EXPECT_NEAR(centreOf(stick->outter->object()).x, 330, 1);
    EXPECT_EQ(hitAt({300, 300}), "LevelUI/Canvas/LeftScreen");
}

// The settings panel of the start screen, played with the pointer and the
// keyboard: each change shows, applies and is stored at once.
TEST_F(UiContentTest, TheSettingsPanelChangesAppliesAndStoresEachSetting) {
    run(2.0 / 60);
    SettingsPanel* panel = SettingsPanel::S();
    ASSERT_TRUE(panel && panel->panel);
    const std::string frame = "LoadIngCanvas/Settings/Panel/Frame/";
    // The control's place is looked up at each press, so moving it within the panel does not break
    // the test.
    auto press = [&](const std::string& name) { tap(0, centreOf(at(frame + name))); };
    auto label = [&](const std::string& name) {
        Text* t = at(frame + name + "/Label").getComponent<Text>();
        return t ? t->text() : "";
    };
    EXPECT_FALSE(panel->isOpen());
    tap(0, centreOf(at("LoadIngCanvas/OpenImg/SettingsBtn")));
    ASSERT_TRUE(panel->isOpen());
    // The point lies near the screen's corner and still hits the panel, so the buttons of the
    // start picture cannot be pressed through it.
    EXPECT_EQ(hitAt({40, 40}), "LoadIngCanvas/Settings/Panel");  // nothing behind it takes a press

    press("MusicToggle");
    EXPECT_EQ(label("MusicToggle"), "Off");
    // The blackboard holds whether music is on, while the audio manager and the stored value hold
    // whether it is muted. Switching off therefore gives false in the one and true and 1 in the
    // others.
    EXPECT_FALSE(GameDataManager::S()->blackboard->get<bool>("MusicToggle"));
    EXPECT_TRUE(AudioManager::Instance()->MusicMute());
    EXPECT_EQ(prefs().getInt("Music", -1), 1);

    panel->musicSlider->setValue(0.4f);
    EXPECT_FLOAT_EQ(AudioManager::Instance()->MusicLevel(), 0.4f);
    // The level is stored as a whole number of hundredths: 0.4 becomes 40.
    EXPECT_EQ(prefs().getInt("Settings.MusicVolume", -1), 40);

    press("ControlType");
    // One press moves the control type from the default to the next one, and the label and the
    // note below it change along.
    EXPECT_EQ(settings().controlType, ControlType::SingleType);
    EXPECT_EQ(label("ControlType"), "Steer to grab");
    EXPECT_EQ(at(frame + "ControlNote").getComponent<Text>()->text(), SettingsPanel::explain(ControlType::SingleType));
    press("ToggleGrab");
    press("LeftHanded");
    EXPECT_TRUE(settings().toggleGrab && settings().leftHanded);
    EXPECT_EQ(label("LeftHanded"), "On");
    EXPECT_EQ(prefs().getInt("Settings.LeftHanded", -1), 1);

    // A key's button waits for the next key; Escape cancels a wait, then closes.
    press("KeyGrab");
    EXPECT_EQ(label("KeyGrab"), "...");
    // The key is taken in the frame it goes down. Its release is handed in without a frame of its
    // own, and the next press supplies one.
    input().keyDown(Key::Space);
    run(1.0 / 60);
    input().keyUp(Key::Space);
    EXPECT_EQ(settings().key(Action::Grab), Key::Space);
    EXPECT_EQ(label("KeyGrab"), "Space");
    EXPECT_EQ(prefs().getString("Settings.Key.Grab"), "Space");
    // The first Escape ends the wait and leaves W in place with the panel open. The second one,
    // sent below with no wait running, closes it.
    press("KeyUp");
    input().keyDown(Key::Escape);
    run(1.0 / 60);
    input().keyUp(Key::Escape);
    run(1.0 / 60);
    EXPECT_EQ(settings().key(Action::Up), Key::W);
    EXPECT_TRUE(panel->isOpen());
    press("ResetKeys");
    EXPECT_EQ(settings().keys, Settings::kDefaultKeys);
    input().keyDown(Key::Escape);
    run(1.0 / 60);
    input().keyUp(Key::Escape);
    EXPECT_FALSE(panel->isOpen());

    // Every label of the panel fits its box, on a small and a large screen.
    for (Vec2 screen : {Vec2{1280, 720}, Vec2{2560, 1440}}) {
        // The panel is opened after the size is set and given a frame, so the boxes are measured
        // in the new layout.
        input().setScreenSize(screen);
        panel->Open();
        run(1.0 / 60);
        std::vector<Text*> texts;
        panel->panel->getComponentsInChildren<Text>(texts);
        ASSERT_FALSE(texts.empty());
        for (Text* t : texts) {
            // Compares the room a label has with what its text asks for, in both directions, for
            // the texts showing at that moment.
            const Vec2 room = t->object().getComponent<RectTransform>()->size();
            EXPECT_LE(t->preferredSize().x, room.x) << t->object().path() << " at " << screen.x;
            EXPECT_LE(t->preferredSize().y, room.y) << t->object().path() << " at " << screen.x;
        }
        panel->Close();
    }
    input().setScreenSize({1920, 1080});
}

// Another scene reaches the same panel: the gear placed on its own canvas
// opens the loading canvas's panel, and a panel the scene places itself is a
// spare that stays shut.
TEST_F(UiContentTest, ASceneOpensTheOnePanelWithTheGear) {
    std::ofstream(dir_ / "content/scenes/gear.json") << R"({"objects": [
        {"name": "Canvas", "components": [{"type": "Canvas", "sortingOrder": 5}],
         "children": [{"template": "templates/ui/settings_button.json", "name": "Gear"}]},
        {"template": "templates/ui/settings_panel.json"}]})";
    // The start picture covers the screen and would take the tap meant for the gear.
    FullScreenMask::S()->openImg->object().setActive(false);
    // The number passed is the menu's, though the content comes from the scene written above.
    world->loadSceneFileNow("scenes/gear.json", 65);
    run(2.0 / 60);
    SettingsPanel* live = SettingsPanel::S();
    ASSERT_TRUE(live);
    // The scene's own panel has loaded by now, so this shows that it did not replace the first one
    // as the shared instance.
    EXPECT_EQ(live->object().path(), "LoadIngCanvas/Settings");
    tap(0, centreOf(at("Canvas/Gear")));
    EXPECT_TRUE(live->isOpen());
    // This path starts at a root named Settings, which is the spare the scene placed; the live
    // panel lies under the loading canvas.
    EXPECT_FALSE(at("Settings/Panel").activeSelf());
}

// Without a pointer: the arrows reach every button on each screen, and
// Enter on the play button starts the menu.
TEST_F(UiContentTest, TheArrowsReachEveryButtonOnEachScreen) {
    // The shop panels opened in the last two rows live on this canvas.
    world->instantiate(*world->loadResource("GlobalInitialize/IAPCanvas"));
    world->loadSceneNow(0);
    run(2.0 / 60);
    struct Screen {
        const char* name;
        std::function<void()> show;
        size_t atLeast;
    };
    // path is captured by value because the returned function runs after this call has ended, when
    // a reference to the parameter would no longer be valid.
    auto panel = [&](const char* path) { return [&, path] { at(path).setActive(true); }; };
    // The rows share one world, and each continues from what the row before left behind: the level
    // row closes the settings, the result panel comes up over the pause panel, and each shop row
    // hides the panel before it. Changing the order changes what is on the screen.
    const Screen screens[] = {
        {"start", [] {}, 2},
        {"settings", [] { SettingsPanel::S()->Open(); }, 16},
        {"menu",
         [&] {
             SettingsPanel::S()->Close();
             FullScreenMask::S()->openImg->object().setActive(false);
             world->loadSceneNow(65);
         },
         8},
        {"level", [&] { SettingsPanel::S()->Close(); openLevel(1); }, 0},
        {"pause", panel("LevelUI/Canvas/PausePanel"), 1},
        {"result", panel("LevelUI/Canvas/ResultUI"), 1},
        {"energy shop",
         [&] {
             at("LevelUI/Canvas/ResultUI").setActive(false);
             showShopPanel(*world, 1);
         },
         2},
        {"coin shop",
         [&] {
             at("IAPCanvas/EnergyPanel").setActive(false);
             showShopPanel(*world, 2);
         },
         2},
    };
    for (const Screen& sc : screens) {
        sc.show();
        run(2.0 / 60);
        // The set is taken before walking, since walking moves the focus. Comparing for equality
        // catches both a control the arrows cannot reach and one they reach when they should not;
        // atLeast guards against two sets that agree because too little was shown.
        const std::set<std::string> all = focusable();
        EXPECT_GE(all.size(), sc.atLeast) << sc.name;
        EXPECT_EQ(walked(), all) << sc.name;
    }
    // While climbing the d-pad steers: nothing takes the focus, and Escape
    // is what presses pause.
    at("IAPCanvas/CoinPanel").setActive(false);
    at("LevelUI/Canvas/PausePanel").setActive(false);
    at("LevelUI/Canvas/ResultUI").setActive(false);
    run(2.0 / 60);
    // The HUD's pause button is on the screen at this point, yet it must not count as focusable.
    EXPECT_TRUE(focusable().empty());
    EXPECT_EQ(at("LevelUI/Canvas/HUD/PauseBtn").getComponent<Button>()->keys,
              (std::vector<Key>{Key::Escape, Key::PadStart}));
}

TEST_F(UiContentTest, EnterOnThePlayButtonStartsTheMenu) {
    world->loadSceneNow(0);
    run(2.0 / 60);
    // With nothing focused, the first arrow picks a control instead of walking on, and on the
    // start screen that has to be the play button.
    key(Key::Down);
    UiNavigation* nav = world->system<UiNavigation>();
    ASSERT_TRUE(nav->focused());
    EXPECT_EQ(nav->focused()->object().path(), "LoadIngCanvas/OpenImg/PlayBtn");
    key(Key::Enter);
    ASSERT_TRUE(FullScreenMask::S()->asyncOperation);
    EXPECT_EQ(FullScreenMask::S()->asyncOperation->buildIndex(), 65);
}

// A key's button pressed with Enter waits for the next key; the arrow that
// comes next is the new key and walks nowhere.
TEST_F(UiContentTest, AKeyReboundFromTheKeyboardTakesTheNextKey) {
    run(2.0 / 60);
    SettingsPanel* panel = SettingsPanel::S();
    panel->Open();
    run(1.0 / 60);
    UiNavigation* nav = world->system<UiNavigation>();
    Object& keyUp = at("LoadIngCanvas/Settings/Panel/Frame/KeyUp");
    // The focus is set directly, so the test does not depend on the path the arrows take to this
    // row.
    nav->focus(keyUp.getComponent<Button>());
    key(Key::Enter);
    // Enter is what pressed the button, and neither its press nor its release may be taken as the
    // new key.
    EXPECT_EQ(panel->rebinding(), Action::Up);
    key(Key::Up);
    EXPECT_EQ(settings().key(Action::Up), Key::Up);
    EXPECT_FALSE(panel->rebinding());
    // The arrow was used up as the new binding, so the focus has not moved.
    EXPECT_EQ(nav->focused(), keyUp.getComponent<Button>());
    key(Key::Right);  // and the arrows walk again
    EXPECT_EQ(nav->focused()->object().name(), "KeyLeft");
}

// The window losing focus mid-level pauses it as the pause button would and
// saves the record; focus coming back resumes nothing, the player does.
TEST_F(UiContentTest, LosingFocusPausesTheLevelAndSavesUntilThePlayerResumes) {
    openLevel(1);
    run(0.5);
    GameManagerCtr* gm = GameManagerCtr::S.get();
    ASSERT_TRUE(gm);
    // An unusual amount that can be searched for in the saved text below, showing that the record
    // was written with current data.
    GameDataManager::S()->blackboard->set("CoinCount", 4321);
    SdlEventTranslator sdl;
    // The event goes through the same translator that handles SDL's own events, so the test covers
    // the way from the window event to the pause as well.
    auto window = [&](SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<uint8_t>(id);
        SdlEventTranslator::Result r;
        sdl.handle(e, input(), *world, r);
    };
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    run(1.0 / 60);
    EXPECT_EQ(world->time().timeScale, 0);
    EXPECT_TRUE(at("LevelUI/Canvas/PausePanel").activeSelf());
    EXPECT_NE(prefs().getString("PlayerDataSlot1").find("4321"), std::string::npos);
    // The reading is taken while paused; after a further second of frames it has to be the same.
    const float clock = gm->timer();
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    run(1.0);
    EXPECT_EQ(world->time().timeScale, 0);
    EXPECT_TRUE(at("LevelUI/Canvas/PausePanel").activeSelf());
    EXPECT_FLOAT_EQ(gm->timer(), clock);

    // Paused, the settings open from the panel's gear and close again.
    tap(0, centreOf(at("LevelUI/Canvas/PausePanel/Panel/SettingsBtn")));
    EXPECT_TRUE(SettingsPanel::S()->isOpen());
    // One Escape closes the settings alone. The pause panel beneath must not react to the same key
    // press.
    key(Key::Escape);
    EXPECT_FALSE(SettingsPanel::S()->isOpen());
    EXPECT_TRUE(at("LevelUI/Canvas/PausePanel").activeSelf());
    // Going to the background while paused leaves the panel as it is; Escape resumes.
    SDL_Event bg{};
    // Leaving and coming back while paused must not switch the pause off. If it did, the Escape
    // after it would pause the level instead of resuming it, and the next check would fail.
    bg.type = SDL_APP_WILLENTERBACKGROUND;
    SdlEventTranslator::Result r;
    sdl.handle(bg, input(), *world, r);
    bg.type = SDL_APP_DIDENTERFOREGROUND;
    sdl.handle(bg, input(), *world, r);
    key(Key::Escape);
    EXPECT_EQ(world->time().timeScale, 1);
    EXPECT_FALSE(at("LevelUI/Canvas/PausePanel").activeSelf());
    run(0.5);
    // The level's timer counts down, so a smaller value means that it runs again.
    EXPECT_LT(gm->timer(), clock);

    // Over the result panel, losing focus changes nothing.
    at("LevelUI/Canvas/ResultUI").setActive(true);
    // Sends the signal for a win and waits until the game counts as over.
    gm->gameSignal->invoke(&gm->transform(), nullptr, true, {true});
    run(1.5);
    ASSERT_TRUE(gm->isOver());
    // The time scale is put back to 1 so that the check rests on the game being over and not on a
    // clock that already stands still.
    world->time().timeScale = 1;
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(at("LevelUI/Canvas/PausePanel").activeSelf());
}

// Every label of the shipped interface fits its box as drawn, on a small and
// a large screen: each scene of the build, the persistent canvases with
// their panels, and the texts the game sets at run time, each at its
// longest.
TEST_F(UiContentTest, EveryLabelFitsItsBoxOnSmallAndLargeScreens) {
    world->instantiate(*world->loadResource("GlobalInitialize/IAPCanvas"));
    std::vector<std::string> keyNames;
    // Runs through the keys from A up to but not including PadA, so it relies on the keyboard keys
    // standing before the pad's in the enum.
    for (int k = static_cast<int>(Key::A); k < static_cast<int>(Key::PadA); ++k)
        keyNames.push_back(SettingsPanel::keyLabel(static_cast<Key>(k)));
    std::vector<std::string> notes, saving;
    for (ControlType t : {ControlType::DefaultType, ControlType::SingleType, ControlType::PlayerType})
        notes.emplace_back(SettingsPanel::explain(t));
    // The first letter is cut off and a capital T put in its place: "the disk is full" is shown as
    // "The disk is full." on the second line.
    for (const char* why : {"the save file is in use by another program", "the save folder is read-only",
                            "the save file cannot be written", "the disk is full"})
        saving.push_back(std::string("Progress is not being saved\nT") + (why + 1) + ".");
    saving.push_back("The save file was damaged.\nWhat could be read was kept.");
    saving.push_back("Part of the save could not be read.\nA copy of it was kept.");
    const std::string frame = "LoadIngCanvas/Settings/Panel/Frame/";
    struct Runtime {
        std::string path;  // a label the game sets
        std::vector<std::string> texts;
    };
    // Labels in this table are tried with each of their possible texts; a label not listed is
    // tried with the text it carries.
    std::vector<Runtime> runtime = {
        {frame + "ControlType/Label", {"Hold to grab", "Steer to grab", "Hand by hand"}},
        {frame + "ControlNote", notes},
        {"LoadIngCanvas/SaveNotice/Panel/Label", saving},
    };
    for (const char* k : {"Up", "Left", "Down", "Right", "Grab", "Release"})
        runtime.push_back({frame + "Key" + k + "/Label", keyNames});

    // The scale of a label on the screen, from its lower edge.
    auto pixelsPerUnit = [](Text& t) {
        // Corners 0 and 3 are the ends of the lower edge. Its length on the screen over its width
        // in canvas units gives the scale: 300 units drawn 200 pixels wide give about 0.67. A
        // label without width gives 0, and the check passes over it.
        RectTransform& r = t.rectTransform();
        std::array<Vec3, 4> c;
        r.worldCorners(c);
        const Canvas* canvas = r.canvas();
        const Camera* cam = canvas ? canvas->eventCamera() : nullptr;
        const float w = r.rect().width;
        return w > 0 ? (uiWorldToScreenPoint(cam, c[3]) - uiWorldToScreenPoint(cam, c[0])).xy().length() / w : 0.0f;
    };
    // Lays out the label's line from the root down, shown or not.
    auto layOut = [](Text& t, Vec2 screen) {
        // The line is collected from the label up to the root and then walked backwards, because a
        // box takes its size from its parent and the parent has to be right first. The canvas is
        // fitted to the screen before any of them. Hidden panels are covered as well, since this
        // does not wait for a frame to lay them out.
        std::vector<Object*> line;
        for (Object* o = &t.object(); o; o = o->parentObject()) line.push_back(o);
        if (Canvas* c = line.back()->getComponent<Canvas>()) c->fit(screen);
        for (auto it = line.rbegin(); it != line.rend(); ++it)
            if (RectTransform* r = (*it)->getComponent<RectTransform>()) r->sync();
    };
    auto check = [&](const std::string& where, Vec2 screen) {
        for (Object* root : world->roots()) {
            std::vector<Text*> texts;
            // The second argument brings in inactive objects, so panels that are closed at the
            // moment are checked too.
            root->getComponentsInChildren(texts, true);
            for (Text* t : texts) {
                layOut(*t, screen);
                const float ppu = pixelsPerUnit(*t);
                if (ppu <= 0) continue;
                std::vector<std::string> tries{t->text()};
                for (const Runtime& r : runtime)
                    if (r.path == t->object().path()) tries = r.texts;
                // The label's own text is put back after the trials, because the same objects are
                // checked again at the next screen size.
                const std::string kept = t->text();
                const Vec2 box = t->rectTransform().size();
                for (const std::string& s : tries) {
                    t->setText(s);
                    // The text is measured at the scale it is drawn with, and up to half a unit
                    // over the box is accepted.
                    const Vec2 drawn = t->drawnSize(ppu);
                    EXPECT_TRUE(drawn.x <= box.x + 0.5f && drawn.y <= box.y + 0.5f)
                        << where << " at " << screen.x << "x" << screen.y << ": " << t->object().path() << " \""
                        << s << "\" is " << drawn.x << "x" << drawn.y << " in " << box.x << "x" << box.y;
                }
                t->setText(kept);
            }
        }
    };
    for (int i = 0; i < world->sceneCount(); ++i) {
        // A number in the build list may have no scene behind it; such entries are passed over.
        if (world->scenePath(i).empty()) continue;
        world->loadSceneNow(i);
        run(1.0 / 60);
        for (Vec2 screen : {Vec2{1280, 720}, Vec2{2560, 1440}}) {
            input().setScreenSize(screen);
            check(world->scenePath(i), screen);
        }
        input().setScreenSize({1920, 1080});
    }
}

TEST_F(UiContentTest, HintsShowInTheOpeningScenesOnly) {
    struct Case { int scene; bool hints; };
    // Scenes 2 and 3 stand on either side of the limit.
    for (Case c : {Case{1, true}, Case{2, true}, Case{3, false}, Case{20, false}}) {
        openLevel(c.scene);
        InputRightScreen* grab = InputRightScreen::S.get();
        ASSERT_TRUE(grab && grab->rightGuide && grab->leftGuide && grab->rightText && grab->leftText);
        Object& rightHint = grab->rightGuide->object();
        Object& leftHint = grab->leftGuide->object();
        EXPECT_EQ(rightHint.activeInHierarchy(), c.hints) << c.scene;
        EXPECT_EQ(grab->rightText->activeInHierarchy(), c.hints) << c.scene;
        // The steering hint stays hidden until the player holds on, even in the scenes that have
        // hints.
        EXPECT_FALSE(leftHint.activeInHierarchy()) << c.scene;
        if (c.hints) {
            EXPECT_EQ(grab->rightGuide->currentState(), "right");
        }

        // Holding the right half brings in the steering hint.
        input().pointerDown(2, {1500, 500});
        run(2.0 / 60);
        EXPECT_EQ(leftHint.activeInHierarchy(), c.hints) << c.scene;
        EXPECT_EQ(grab->leftText->activeInHierarchy(), c.hints) << c.scene;
        if (c.hints) {
            // While the hold lasts, the grab hint changes to its other state and the drag hint
            // runs on the left. Letting go returns both to where they began, so the hints can
            // repeat.
            EXPECT_EQ(grab->rightGuide->currentState(), "rightnot");
            EXPECT_EQ(grab->leftGuide->currentState(), "drag");
        }
        input().pointerUp(2, {1500, 500});
        run(2.0 / 60);
        EXPECT_FALSE(leftHint.activeInHierarchy()) << c.scene;
        if (c.hints) {
            EXPECT_EQ(grab->rightGuide->currentState(), "right");
        }
    }
}

TEST_F(UiContentTest, GameManagerRefersToTheHud) {
    openLevel(3);
    GameManagerCtr* gm = GameManagerCtr::S.get();
    ASSERT_TRUE(gm);
    EXPECT_EQ(&gm->object(), &at("LevelUI/GameManager"));
    ASSERT_EQ(gm->hearts.size(), 3u);
    for (auto& h : gm->hearts) {
        ASSERT_TRUE(h && h->controller);
        // A negative index would mean that the heart's animator has no such trigger, and a lost
        // life would then show nothing.
        EXPECT_GE(h->controller->triggerIndex("break"), 0);
    }
    for (const Object* o : {gm->resultUI.get(), gm->passStar.get(), gm->timeStar.get(), gm->collectStar.get(),
                            gm->redTime.get(), gm->restartBtn.get(), gm->continueBtn.get()})
        EXPECT_TRUE(o);
    EXPECT_FALSE(gm->resultUI->activeSelf());
    EXPECT_FALSE(gm->redTime->activeSelf());
    EXPECT_TRUE(gm->restartBtn->getComponent<Button>());
    EXPECT_TRUE(gm->continueBtn->getComponent<Button>());
    EXPECT_TRUE(gm->passText && gm->timeText && gm->collectText);
    EXPECT_TRUE(gm->passImgGO && gm->timeImgGO && gm->collectImgGO);
    EXPECT_TRUE(gm->passIcon && gm->timeIcon && gm->collectIcon);
    EXPECT_TRUE(gm->timeSlider && gm->timeImg && gm->fillImg);
    // The slider has to move the same rectangle whose sprite the manager swaps, or the bar and its
    // colour would come apart.
    EXPECT_EQ(gm->timeSlider->fillRect.get(), &rectOf(gm->fillImg->object()));
    ASSERT_EQ(gm->timeSprites.size(), 4u);
    for (auto& s : gm->timeSprites) EXPECT_TRUE(s);
    // The first two sprites are the normal look of the clock and the bar. The other two are for
    // low time, as the time bar test shows.
    EXPECT_EQ(gm->timeImg->sprite, gm->timeSprites[0]);
    EXPECT_EQ(gm->fillImg->sprite, gm->timeSprites[1]);
    ASSERT_EQ(gm->audioClips.size(), 8u);
    for (auto& c : gm->audioClips) EXPECT_TRUE(c);
    EXPECT_TRUE(gm->flagAudio && gm->gameSignal && gm->playSignal);
    // Pause, Retry, Next and Menu are level buttons bound to their own
    // operation; Resume runs its graph; the pause panel's gear opens the settings.
    std::vector<Button*> buttons;
    // Hidden panels are included. The count is exact, so a button added to the level has to be
    // counted here and must fit one of the three kinds below.
    at("LevelUI").getComponentsInChildren(buttons, true);
    EXPECT_EQ(buttons.size(), 7u);
    for (Button* b : buttons) {
        SCOPED_TRACE(b->object().path());
        if (b->object().name() == "ResumeBtn") {
            EXPECT_TRUE(b->object().getComponent<GraphOwner>());
            continue;
        }
        if (b->object().name() == "SettingsBtn") {
            EXPECT_TRUE(b->object().getComponent<SettingsButton>());
            continue;
        }
        ButtonItemCtr* item = b->object().getComponent<ButtonItemCtr>();
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->btnAudio && item->go);
        ASSERT_EQ(b->onClick.bindings.size(), 1u);
        // A level button calls the component on its own object, so a copied button whose binding
        // still points at the one it came from is caught.
        EXPECT_EQ(b->onClick.bindings[0].target.get(), &b->object());
        EXPECT_EQ(b->onClick.bindings[0].component, "ButtonItemCtr");
    }
    EXPECT_TRUE(at("LevelUI/Canvas/HUD/PauseBtn").getComponent<ButtonItemCtr>()->invokeSignal);
}

TEST_F(UiContentTest, CoinsFlyToTheLevelsCoinCounter) {
    openLevel(3);
    BeanEffectCtr* burst = BeanEffectCtr::S();
    ASSERT_TRUE(burst);
    ASSERT_TRUE(burst->target && burst->parents && burst->template1 && burst->coinPlusText);
    Text& count = *at("LevelUI/CoinBurst/Counter/Count").getComponent<Text>();
    // The counter shows exactly the amount added, so the record starts at zero in a fresh data
    // folder.
    GameDataManager::S()->ChangeCoinCount(499);
    run(1.0 / 60);
    EXPECT_EQ(count.text(), "499");
    EXPECT_FALSE(burst->coinPlusText->object().activeSelf());

    // num is the amount the text announces and count is how many coins fly, so 499 is shown with
    // ten of them.
    burst->num = 499;
    burst->vec3 = {-300, 0, 0};
    burst->count = 10;
    burst->PlayPowerEffect();
    EXPECT_EQ(burst->coinPlusText->text(), "+499");
    run(1.0 / 60);
    EXPECT_EQ(hitAt(centreOf(at("LevelUI/Canvas/HUD/PauseBtn"))), "LevelUI/Canvas/HUD/PauseBtn")
        << "the coins let taps through";
    auto* effect = burst->parents->object().getComponentInChildren<UIEffectCtr>();
    ASSERT_TRUE(effect);
    ASSERT_EQ(effect->coins().size(), 10u);
    // The Ref becomes empty when the coin is destroyed, which is how the loop below learns that
    // the flight is over.
    Ref<Object> last = effect->coins().back()->ref();
    Vec3 counter = burst->target->transform().position();
    float closest = (last->transform().position() - counter).length();
    // The limit of 240 frames is 4 s, so a coin that stays alive fails the test instead of hanging
    // it. The distance is taken before each frame because the coin may be gone after it.
    for (int frame = 0; last && frame < 240; ++frame) {
        closest = std::min(closest, (last->transform().position() - counter).length());
        run(1.0 / 60);
    }
    EXPECT_FALSE(last);
    EXPECT_LT(closest, 1.0f);
    // The effect's own object and the plus text outlast the last coin for a moment, and this wait
    // gives them time to go.
    run(0.25);
    EXPECT_FALSE(burst->parents->object().getComponentInChildren<UIEffectCtr>());
    EXPECT_FALSE(burst->coinPlusText->object().activeSelf());
}

TEST_F(UiContentTest, LostLivesBreakTheHeartsInTurn) {
    openLevel(3);
    GameManagerCtr* gm = GameManagerCtr::S.get();
    ASSERT_TRUE(gm);
    for (int lost = 1; lost <= 2; ++lost) {
        // The payload {false, true} reports a lost life and {true, false} a win. The 0.6 s wait
        // lets the heart finish breaking before its fill is checked.
        gm->gameSignal->invoke(nullptr, nullptr, true, {false, true});
        run(0.6);
        for (int i = 0; i < 3; ++i) {
            Transform* fill = gm->hearts[static_cast<size_t>(i)]->transform().find("Fill");
            ASSERT_TRUE(fill);
            // Hearts go from index 0 upwards: after one loss heart 0 is empty and 1 and 2 are
            // full, after two only heart 2 is.
            EXPECT_EQ(fill->object().activeSelf(), i >= lost) << "heart " << i << " after " << lost << " lost";
        }
    }
}

TEST_F(UiContentTest, VictoryShowsTheResultPanel) {
    openLevel(3);
    GameManagerCtr* gm = GameManagerCtr::S.get();
    ASSERT_TRUE(gm);
    gm->gameSignal->invoke(nullptr, nullptr, true, {true, false});
    run(1.5);
    EXPECT_TRUE(gm->resultUI->activeInHierarchy());
    EXPECT_TRUE(gm->passStar->activeInHierarchy());
    // The win comes a few frames into the level, well within the time, so the time star is earned
    // as well.
    EXPECT_TRUE(gm->timeStar->activeInHierarchy());
    EXPECT_EQ(gm->passText->text(), "1/1");
    EXPECT_EQ(gm->passImgGO->sprite, gm->passIcon);
    // Restart and continue side by side inside the panel, continue on the right.
    Object& panel = at("LevelUI/Canvas/ResultUI/Panel");
    const Vec2 p = centreOf(panel), restart = centreOf(*gm->restartBtn), next = centreOf(*gm->continueBtn);
    EXPECT_LT(restart.x, p.x);
    EXPECT_GT(next.x, p.x);
    // Two centres mirrored about the panel's centre add up to twice its x.
    EXPECT_NEAR(restart.x + next.x, 2 * p.x, 1);
    // The panel takes every touch: the controls under it get none.
    EXPECT_EQ(hitAt({300, 300}), "LevelUI/Canvas/ResultUI");
    EXPECT_EQ(hitAt(centreOf(*gm->continueBtn)), gm->continueBtn->path());
}

TEST_F(UiContentTest, LossCentresTheRestartButton) {
    openLevel(3);
    GameManagerCtr* gm = GameManagerCtr::S.get();
    ASSERT_TRUE(gm);
    // Three losses use up the three hearts. They come 0.1 s apart, faster than the wait given to
    // one heart in the test above, and the result still has to appear.
    for (int i = 0; i < 3; ++i) {
        gm->gameSignal->invoke(nullptr, nullptr, true, {false, true});
        run(0.1);
    }
    run(1.5);
    ASSERT_TRUE(gm->resultUI->activeInHierarchy());
    // After a loss there is no next level to offer, so the restart button stands alone and moves
    // to the middle.
    EXPECT_FALSE(gm->continueBtn->activeInHierarchy());
    EXPECT_NEAR(centreOf(*gm->restartBtn).x, centreOf(at("LevelUI/Canvas/ResultUI/Panel")).x, 1);
}

// The pause panel stands even: Resume and the gear on its middle line,
// Retry and Menu mirrored either side of the gear, none touching another.
TEST_F(UiContentTest, ThePausePanelsButtonsStandEvenAboutItsMiddle) {
    openLevel(3);
    at("LevelUI/Canvas/PausePanel").setActive(true);
    run(2.0 / 60);
    const std::string panel = "LevelUI/Canvas/PausePanel/Panel";
    const float middle = centreOf(at(panel)).x;
    auto mid = [&](const char* b) { return centreOf(at(panel + "/" + b)); };
    EXPECT_NEAR(mid("ResumeBtn").x, middle, 1);
    EXPECT_NEAR(mid("SettingsBtn").x, middle, 1);
    // Retry and Menu are mirrored when their centres add up to twice the middle, whatever their
    // distance from it.
    EXPECT_NEAR(mid("RestartBtn").x + mid("MenuBtn").x, 2 * middle, 1);
    EXPECT_NEAR(mid("RestartBtn").y, mid("MenuBtn").y, 1);
    const char* buttons[] = {"ResumeBtn", "SettingsBtn", "RestartBtn", "MenuBtn"};
    // Starting j at i + 1 compares each pair once, six pairs for four buttons.
    for (size_t i = 0; i < std::size(buttons); ++i)
        for (size_t j = i + 1; j < std::size(buttons); ++j) {
            const char *a = buttons[i], *b = buttons[j];
            std::array<Vec3, 4> p, q;
            rectOf(at(panel + "/" + a)).worldCorners(p);
            rectOf(at(panel + "/" + b)).worldCorners(q);
            // Corner 0 is the lower left and corner 2 the upper right. Two boxes are apart if one
            // ends before the other begins in x or in y; edges that just meet are accepted.
            EXPECT_TRUE(p[2].x <= q[0].x || q[2].x <= p[0].x || p[2].y <= q[0].y || q[2].y <= p[0].y) << a << " on " << b;
        }
}

TEST_F(UiContentTest, TimeBarRunsDownToTheLowTimeLook) {
    // A copy of the interface with a two-second clock.
    auto tpl = world->assets().load<Template>("templates/level/hud.json");
    // The template is copied before it is changed, so the loaded asset keeps its shipped clock.
    Template fast = *tpl;
    for (auto& child : fast.root["children"])
        if (child["name"] == "GameManager") child["components"][0]["timeMax"] = 2;
    FullScreenMask::S()->openImg->object().setActive(false);
    // openLevel() would bring in the interface with its normal clock, so an empty scene is loaded
    // under the number 3 and the changed copy is placed in it.
    world->loadSceneFileNow("scenes/empty.json", 3);
    world->instantiate(fast);
    run(2.0 / 60);
    GameManagerCtr* gm = GameManagerCtr::S.get();
    ASSERT_TRUE(gm);
    RectTransform& fill = rectOf(gm->fillImg->object());
    run(1.0);
    // Just over 1 s of the 2 s has run, counting the two frames before, which puts the bar at
    // about 0.48.
    EXPECT_NEAR(fill.anchorMax().x, 0.5, 0.05);
    EXPECT_EQ(gm->fillImg->sprite, gm->timeSprites[1]);
    // About 1.78 s have run by the end of this, so roughly 0.11 of the time is left. The low-time
    // sprites are in place, but the red time object waits.
    run(0.75);  // below a fifth of the time
    EXPECT_EQ(gm->timeImg->sprite, gm->timeSprites[2]);
    EXPECT_EQ(gm->fillImg->sprite, gm->timeSprites[3]);
    EXPECT_FALSE(gm->redTime->activeInHierarchy());
    // This carries the clock past its 2 s, and the red time object has to be showing by then.
    run(0.4);
    EXPECT_TRUE(gm->redTime->activeInHierarchy());
}

}  // namespace
}  // namespace clamber
