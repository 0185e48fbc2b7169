// Animators: states that play keyframed clips, switched by named triggers.
//
// A clip ("anim/heart_break.json", or inline where a clip is expected):
//   {"length": 0.5, "loop": false,
//    "curves": [
//      {"path": "Icon", "property": "scale", "keys": [[0, [1, 1]], [0.25, [1.4, 1.4]], [0.5, [0, 0]]]},
//      {"property": "color.a", "keys": [[0, 1], [0.5, 0]]},
//      {"path": "Icon", "property": "active", "keys": [[0.5, false]]},
//      {"component": "Slider", "field": "value", "keys": [[0, 0], [1, 1]]}],
//    "events": [{"time": 0.4, "component": "AnimationEventsCtr", "operation": "PlayEggEffect", "arg": 0}]}
// path: a child path below the animator's object ("" or absent: the object).
// property, with .x/.y/.z or .r/.g/.b/.a for one part:
//   position, scale, rotation (z degrees)  the local transform
//   anchoredPosition, sizeDelta            the RectTransform
//   color                                  the Graphic (or SpriteRenderer; or
//                                          the one named by "component")
//   active                                 the object (steps)
//   enabled                                the component named by "component" (steps)
// or "component" + "field": any number, vector or boolean field of a
// registered component, set through its content codec.
// Keys are [time, value]; values are numbers, lists of 1 to 4 numbers or
// booleans. Numbers are interpolated linearly ("step": true holds each key);
// booleans always step. "length" defaults to the last key or event time.
// Events call a public operation on a component of the animator's object
// (the named type, else the first that has it) when the clip time passes
// them; an event at 0 fires on the first frame of the state.
//
// A controller ("anim/heart.json", or inline as the Animator's "controller"):
//   {"states": [{"name": "idle", "clip": "anim/heart_idle.json"},
//               {"name": "break", "clip": {...}, "speed": 1, "loop": false}],
//    "default": "idle",
//    "transitions": [{"from": "*", "trigger": "break", "to": "break"},
//                    {"from": "break", "to": "idle", "exitTime": true}]}
// "from" absent or "*" means any state. A trigger stays set until a
// transition takes it (a trigger set twice is still one). An exitTime
// transition is taken when a non-looping clip ends. Entering a state starts
// its clip from 0, also when it is the current state. Enabling an animator
// enters the default state. Animators advance in the animation step (system
// order 300) on game time, or unscaled time with unscaledTime.
//
// Every fault in a clip or controller is a ContentError naming the file and
// the field ("curves[2].keys[1]").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/content.h"
#include "engine/scene/world.h"

namespace clamber {

struct AnimationCurve {
    enum class Target { Position, Scale, Rotation, AnchoredPosition, SizeDelta, Color, Active, Enabled, Field };
    std::string path;
    std::string component;  // type name, or ""
    std::string field;      // for Target::Field
    Target target = Target::Position;
    int first = 0;          // first part set (x = 0, ..., a = 3)
    int width = 1;          // parts per key, 1..4
    bool step = false;
    bool boolean = false;   // keys were true/false
    std::vector<float> times;
    std::vector<float> values;  // width per key

    // The value at time t (clamped to the keys) into out[0..width).
    void sample(float t, float* out) const;
};

struct AnimationEvent {
    float time = 0;
    std::string component, operation;
    json arg;
};

struct AnimationClip {
    std::string path;
    float length = 0;
    bool loop = false;
    std::vector<AnimationCurve> curves;
    std::vector<AnimationEvent> events;  // by time

    // Throws ContentError naming `file` and the field.
    static std::shared_ptr<AnimationClip> parse(const json& j, const std::string& file,
                                                const std::string& where = "");
};
template <>
struct AssetLoader<AnimationClip> {
    static std::shared_ptr<AnimationClip> load(Assets& assets, const std::string& path);
};

struct AnimatorController {
    struct State {
        std::string name;
        std::shared_ptr<AnimationClip> clip;  // may be null: the state holds still
        float speed = 1;
        bool loop = false;
    };
    struct Transition {
        int from = -1;     // -1: any state
        int to = 0;
        int trigger = -1;  // -1: on exit time
    };
    std::string path;
    std::vector<State> states;
    std::vector<Transition> transitions;
    std::vector<std::string> triggers;
    int defaultState = 0;

    int stateIndex(std::string_view name) const;
    int triggerIndex(std::string_view name) const;
    static std::shared_ptr<AnimatorController> parse(Assets& assets, const json& j, const std::string& file);
};
template <>
struct AssetLoader<AnimatorController> {
    static std::shared_ptr<AnimatorController> load(Assets& assets, const std::string& path);
};
// A controller field takes a content path or an inline controller.
template <>
struct FieldCodec<std::shared_ptr<AnimatorController>> {
    static void read(const json& j, std::shared_ptr<AnimatorController>& v, LoadContext& ctx);
};

class Animator : public Component {
public:
    Animator();
    ~Animator() override;

    std::shared_ptr<AnimatorController> controller;
    float speed = 1;
    bool unscaledTime = false;

    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool isTriggerSet(std::string_view name) const;
    // Enters a state by name now; false if there is none.
    bool play(const std::string& state);
    // "" before the first state.
    const std::string& currentState() const;
    float stateTime() const { return time_; }

    // Moves the current state on by dt seconds (the animation step).
    void advance(float dt);

    void onEnable() override;
    void onDisable() override;

    // The enabled animators of a world, in the order they were enabled.
    static void all(const World& world, std::vector<Animator*>& out);

private:
    struct Binding;
    void enter(int state);
    void bind();
    void apply(float t);
    void fireEvents(float from, float to, bool inclusiveFrom);
    std::vector<bool> pending_;
    std::vector<Binding> bindings_;
    int state_ = -1;
    float time_ = 0;
    bool fresh_ = false;  // no frame of the state yet: events at 0 are due
    bool held_ = false;   // a non-looping clip has ended and shows its last pose
    bool warned_ = false;
    const AnimatorController* bound_ = nullptr;
};

}  // namespace clamber
