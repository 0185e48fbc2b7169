// TweenAnimation: a tween described in content, for show-up pops, fades and
// other one-off animations that scene data attaches to an object.
//
//   {"type": "TweenAnimation", "animationType": "Scale", "from": true,
//    "endValue": [0, 0, 1], "duration": 0.4, "ease": "OutBack"}
//
// The tween is made at the first play and kept (it does not end when it
// completes), so play() and restart() can run it again from the same start.
// It is linked to this component's object and ends with it.
//
// Colour animations (Color, Fade) tween the first component of the target
// whose type has a colour access registered (registerColorAccess), e.g. an
// image or a sprite renderer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/content.h"
#include "engine/tween/tween.h"

namespace clamber {

enum class TweenAnimationType {
    Move,           // world position to endValue
    LocalMove,      // local position to endValue
    Rotate,         // world rotation to the Euler angles endValue (the shortest way)
    LocalRotate,
    Scale,          // local scale to endValue
    PunchPosition,  // punch of endValue on the local position
    PunchScale,
    ShakePosition,  // shake of strength endValue
    ShakeRotation,
    Color,          // colour to endColor
    Fade,           // alpha to endAlpha
};
template <>
struct EnumNames<TweenAnimationType> {
    static constexpr std::array names{"Move",          "LocalMove",     "Rotate",        "LocalRotate",
                                      "Scale",         "PunchPosition", "PunchScale",    "ShakePosition",
                                      "ShakeRotation", "Color",         "Fade"};
};

// How the colour of a component type is read and written.
struct ColorAccess {
    std::function<Color(Component&)> get;
    std::function<void(Component&, Color)> set;
};
// By registered component type name ("Image", "SpriteRenderer"); a later
// registration replaces an earlier one.
void registerColorAccess(std::string typeName, ColorAccess access);
const ColorAccess* findColorAccess(std::string_view typeName);

class TweenAnimation : public Component {
public:
    // --- content fields ---
    TweenAnimationType animationType = TweenAnimationType::Scale;
    Ref<Object> target;            // the animated object; null: this one
    Vec3 endValue;                 // position, Euler angles, scale, punch or shake strength
    Color endColor = Color::white();
    float endAlpha = 1;
    float duration = 1;            // seconds (units per second when speedBased), >= 0
    float delay = 0;               // seconds, >= 0
    Ease ease = Tweens::defaultEase;
    EaseCurve curve;               // replaces the ease when not empty
    int loops = 1;                 // -1: endless
    LoopType loopType = LoopType::Restart;
    bool relative = false;
    bool from = false;             // from endValue (or colour, alpha) to the current value
    bool speedBased = false;
    bool snapping = false;
    bool ignoreTimeScale = false;
    int vibrato = 10;              // punches and shakes, >= 0
    float elasticity = 1;          // punches, 0..1
    float randomness = 90;         // shakes, 0..180 degrees
    bool fadeOut = true;           // shakes
    bool autoPlay = false;         // play when the component starts
    Event onComplete;              // after the last loop of each play

    // --- operations (content: "Play", "Restart", "Pause", "Kill") ---
    // Resumes a paused animation, replays a finished one, starts it the
    // first time; does nothing while it runs.
    void play();
    // From the start (and its delay), wherever it is.
    void restart();
    void pause();
    // Ends the tween; the next play makes a new one from the values then.
    void kill();

    Tween tween() const { return tween_; }
    bool isPlaying() const { return tween_.isPlaying(); }

    void onStart() override;
    void onDestroy() override;

private:
    Tween make();
    Tween tween_;
    std::shared_ptr<const EaseCurve> sharedCurve_;
};

}  // namespace clamber
