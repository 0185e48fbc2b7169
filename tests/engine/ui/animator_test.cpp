/*
 * Steps a small scene through fixed-length frames and checks what the animator leaves behind: the
 * current state, poses, fired events, pending triggers and error reports. Controllers come from
 * JSON written in the tests, are parsed, and are set on an object whose frames then advance the
 * clips. Expected values are worked out from frame count times frame length, so changing a key
 * time, a clip length or the default step changes the numbers to expect. Faulty JSON is checked
 * through the file, field or object that the thrown error names.
 */
#include "engine/ui/animator.h"

#include "engine/services/log.h"
#include "ui_fixture.h"

namespace clamber::test {
namespace {

// Counts the animation events that call it.
class EventTarget : public Component {
public:
    // Arguments in the order the events fired, so a comparison checks count and order together.
    std::vector<int> hits;
    void hit(int n) { hits.push_back(n); }
};
// Clip events find the component and its operation by these two strings, so they must match the
// "component" and "operation" values in kHeart.
CLAMBER_COMPONENT(EventTarget, "UiTestEventTarget") { type.op("Hit", &EventTarget::hit); }

// Both helpers work on the fixture's world, so an animator made by one is advanced by the other.
class AnimatorTest : public UiFixture {
protected:
    Animator* animate(Object* o, const char* controllerJson) {
        auto* a = o->addComponent<Animator>();
        a->setEnabled(false);  // enters the default state once the controller is set
        a->controller = AnimatorController::parse(world.assets(), json::parse(controllerJson), "test.json");
        a->setEnabled(true);
        return a;
    }
    // The default step of 0.25 s is exact in binary, so two frames land on 0.5 s, precisely the
    // end of the "break" clip.
    void run(int frames, double dt = 0.25) {
        for (int i = 0; i < frames; ++i) world.frame(dt);
    }
};

// No "default" is given, so the first state, "idle", is entered. The "*" transition can be taken
// from any state, "break" included, which is what lets that state restart itself. "gone" has no
// clip, and only "revive" leads from it to "idle". The events of "break" name no component, yet
// still reach the target on the animated object.
constexpr const char* kHeart = R"({
  "states": [
    {"name": "idle", "clip": {"length": 0.3, "loop": true,
        "events": [{"time": 0.05, "component": "UiTestEventTarget", "operation": "Hit", "arg": 1}]}},
    {"name": "break", "clip": {"length": 0.5,
        "curves": [{"property": "position.x", "keys": [[0, 0], [0.5, 10]]},
                   {"path": "Icon", "property": "active", "keys": [[0, true], [0.5, false]]}],
        "events": [{"time": 0, "operation": "Hit", "arg": 2}, {"time": 0.5, "operation": "Hit", "arg": 3}]}},
    {"name": "gone"}],
  "transitions": [
    {"from": "*", "trigger": "break", "to": "break"},
    {"from": "break", "to": "gone", "exitTime": true},
    {"from": "gone", "trigger": "revive", "to": "idle"}]})";

TEST_F(AnimatorTest, TriggersSwitchStatesAndClipsPlayTheirKeysAndEvents) {
    Object* heart = world.createObject("Heart");
    Object* icon = world.createObject("Icon", &heart->transform());
    auto* target = heart->addComponent<EventTarget>();
    Animator* a = animate(heart, kHeart);
    EXPECT_EQ(a->currentState(), "idle");

    run(4);  // 1 s of a 0.3 s loop: its event at 0.05, 0.35, 0.65 and 0.95
    EXPECT_EQ(target->hits, (std::vector<int>{1, 1, 1, 1}));
    target->hits.clear();

    // A trigger that no transition of the current state takes stays set.
    a->setTrigger("revive");
    // The switch and the clip's first step share one frame: after 0.25 s of 0.5 s, x is halfway
    // from 0 to 10, so 5. The icon's boolean curve doesn't blend; it holds true until the key at
    // 0.5. "revive" stays set because neither "idle" nor "break" has a transition for it.
    a->setTrigger("break");
    run(1);
    EXPECT_EQ(a->currentState(), "break");
    EXPECT_NEAR(heart->transform().localPosition().x, 5, 1e-4f);
    EXPECT_TRUE(icon->activeSelf());
    EXPECT_TRUE(a->isTriggerSet("revive"));
    run(1);  // the clip ends: last pose, end event, exit to "gone"
    EXPECT_NEAR(heart->transform().localPosition().x, 10, 1e-4f);
    EXPECT_FALSE(icon->activeSelf());
    EXPECT_EQ(target->hits, (std::vector<int>{2, 3}));
    EXPECT_EQ(a->currentState(), "gone");
    // "revive" was set before "break" was even entered and is spent only now, because "gone" is
    // the first state with a transition that takes it.
    run(1);
    EXPECT_EQ(a->currentState(), "idle");
    EXPECT_FALSE(a->isTriggerSet("revive"));

    // Firing the trigger of the current state starts it again from 0.
    a->setTrigger("break");
    run(1);
    // The state is already 0.25 s in. Without the restart this frame would reach 0.5 s, end the
    // clip and exit to "gone"; with it, the time is 0.25 again.
    a->setTrigger("break");
    run(1);
    EXPECT_EQ(a->currentState(), "break");
    EXPECT_NEAR(a->stateTime(), 0.25f, 1e-5f);

    // The capture has to exist before the call, since the warning is logged while the unknown
    // trigger is being set.
    LogCapture cap;
    a->setTrigger("nope");
    EXPECT_TRUE(cap.contains(LogLevel::Warning, "no trigger 'nope'"));
}

TEST_F(AnimatorTest, PropertiesOfTransformsRectanglesGraphicsAndFields) {
    Object* cv = canvas();
    Object* o = image("Bar", cv, {0, 0}, {100, 20});
    auto* slider = o->addComponent<Slider>();
    Animator* a = animate(o, R"({"states": [{"name": "show", "clip": {"length": 1, "curves": [
        {"property": "scale", "keys": [[0, 1], [1, 3]]},
        {"property": "rotation", "keys": [[0, 0], [1, 90]]},
        {"property": "anchoredPosition.y", "keys": [[0, 0], [1, 40]]},
        {"property": "color", "keys": [[0, [1, 0, 0, 1]], [1, [0, 0, 1, 0]]]},
        {"property": "sizeDelta", "step": true, "keys": [[0, [100, 20]], [0.4, [200, 40]]]},
        {"component": "Slider", "field": "value", "keys": [[0, 0], [1, 1]]}]}}]})");
    // Two frames make 0.5 s, half of the clip: scale 1 to 3 gives 2, rotation 45, y 20, and red to
    // transparent blue gives 0.5 in red, blue and alpha. A single number for scale drives x and y
    // alike.
    run(2);
    EXPECT_EQ(a->currentState(), "show");
    EXPECT_NEAR(o->transform().localScale().x, 2, 1e-4f);
    EXPECT_NEAR(o->transform().localScale().y, 2, 1e-4f);
    EXPECT_NEAR(o->transform().localEulerAngles().z, 45, 1e-3f);
    EXPECT_NEAR(o->getComponent<RectTransform>()->anchoredPosition().y, 20, 1e-3f);
    Color c = o->getComponent<Image>()->color;
    EXPECT_NEAR(c.r, 0.5f, 1e-4f);
    EXPECT_NEAR(c.b, 0.5f, 1e-4f);
    EXPECT_NEAR(c.a, 0.5f, 1e-4f);
    // A stepped curve jumps instead of blending: the key at 0.4 has passed, so its value holds
    // unchanged and can be compared exactly.
    EXPECT_EQ(o->getComponent<RectTransform>()->sizeDelta(), (Vec2{200, 40}));
    EXPECT_NEAR(slider->value(), 0.5f, 1e-4f);
}

TEST_F(AnimatorTest, FaultsInClipsAndControllersNameTheirField) {
    // A faulty document and the path of the field that the error must name.
    struct Case {
        const char* json;
        const char* field;
    };
    // Each entry holds one fault. Where a key clashes with the one before it, the later key is
    // named: time 0.2 after 0.5, or a single number after a pair, both give keys[1]. A looping
    // clip without a length is reported under the absent field, "length".
    const Case clips[] = {
        {R"({"curves": [{"property": "bogus", "keys": [[0, 1]]}]})", "curves[0].property"},
        {R"({"curves": [{"property": "color.q", "keys": [[0, 1]]}]})", "curves[0].property"},
        {R"({"curves": [{"property": "position", "keys": [[0.5, 1], [0.2, 2]]}]})", "curves[0].keys[1]"},
        {R"({"curves": [{"property": "position", "keys": [[0, [1, 2]], [1, 3]]}]})", "curves[0].keys[1]"},
        {R"({"curves": [{"property": "rotation", "keys": [[0, [1, 2]]]}]})", "curves[0].keys"},
        {R"({"curves": [{"component": "Slider", "field": "nope", "keys": [[0, 1]]}]})", "curves[0].field"},
        {R"({"curves": [{"property": "enabled", "keys": [[0, true]]}]})", "curves[0].component"},
        {R"({"events": [{"time": -1, "operation": "Hit"}]})", "events[0].time"},
        {R"({"loop": true})", "length"},
        {R"({"lenght": 1})", "lenght"},
    };
    for (const Case& c : clips) {
        try {
            AnimationClip::parse(json::parse(c.json), "anim/bad.json");
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file, "anim/bad.json");
            EXPECT_EQ(e.field, c.field) << c.json;
        }
    }
    // A duplicate name is blamed on the second state, and a transition with neither a trigger nor
    // an exit time on the transition as a whole. A fault inside an inline clip gets the path of
    // its state in front.
    const Case controllers[] = {
        {R"({"states": []})", "states"},
        {R"({"states": [{"name": "a"}, {"name": "a"}]})", "states[1].name"},
        {R"({"states": [{"name": "a"}], "default": "b"})", "default"},
        {R"({"states": [{"name": "a"}], "transitions": [{"to": "b", "trigger": "t"}]})", "transitions[0].to"},
        {R"({"states": [{"name": "a"}], "transitions": [{"to": "a"}]})", "transitions[0]"},
        {R"({"states": [{"name": "a", "clip": {"curves": [{"property": "x", "keys": [[0, 1]]}]}}]})",
         "states[0].clip.curves[0].property"},
        {R"({"states": [{"name": "a", "clip": "anim/missing.json"}]})", "states[0].clip"},
    };
    for (const Case& c : controllers) {
        try {
            AnimatorController::parse(world.assets(), json::parse(c.json), "anim/ctl.json");
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const ContentError& e) {
            // Holds for the clip cases too: a broken inline clip or a missing clip file is
            // reported against the controller that refers to it.
            EXPECT_EQ(e.file, "anim/ctl.json");
            EXPECT_EQ(e.field, c.field) << c.json;
        }
    }
}

TEST_F(AnimatorTest, AControllerLoadsInlineFromSceneData) {
    json defs = json::parse(R"([{"name": "Hint", "components": [{"type": "Animator", "controller": {
        "states": [{"name": "wait"}, {"name": "press", "clip": {"length": 1,
            "curves": [{"property": "position.y", "keys": [[0, 0], [1, 4]]}]}}],
        "transitions": [{"trigger": "right", "to": "press"}]}}]}])");
    // The built objects must be handed to the world before they can be found by name or advanced
    // by frames.
    world.adopt(buildObjects(world, world.assets(), defs, "scene.json"));
    Object* hint = world.find("Hint");
    ASSERT_NE(hint, nullptr);
    // The trigger is set by operation name, as content would do it. The transition has no "from",
    // yet it is taken from "wait".
    ASSERT_TRUE(callOperation(*hint->getComponent<Animator>(), "SetTrigger", "right", nullptr));
    // Half of the 1 s clip: y is halfway from 0 to 4.
    run(2);
    EXPECT_NEAR(hint->transform().localPosition().y, 2, 1e-4f);

    json bad = json::parse(R"([{"name": "Hint", "components": [{"type": "Animator", "controller": {
        "states": [{"name": "wait", "speed": -1}]}}]}])");
    try {
        buildObjects(world, world.assets(), bad, "scene.json");
        ADD_FAILURE() << "accepted a negative speed";
    } catch (const ContentError& e) {
        // The path is searched for within the whole message, while the object's name is compared
        // on its own.
        EXPECT_NE(std::string(e.what()).find("states[0].speed"), std::string::npos) << e.what();
        EXPECT_EQ(e.object, "Hint");
    }
}

}  // namespace
}  // namespace clamber::test
