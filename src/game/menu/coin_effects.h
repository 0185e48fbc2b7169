// Coin bursts: when the player receives coins, coin pictures burst out on the
// interface, scatter, then fly one by one to the coin counter, where each
// pops and goes; a "+N" label rises and goes.
//
//   BeanEffectCtr* burst = BeanEffectCtr::S();   // the scene's burst, or null
//   burst->num = 499; burst->vec3 = shopItemPosition; burst->count = 10;
//   burst->PlayPowerEffect();                    // shows; credits nothing
//
//   node->startRoutine(burst->WaitCoinShow(30)); // waits, credits 30, shows
//
// UIEffectCtr is one burst: CreateEffect makes an object under a parent at a
// local position, with `count` copies of a coin template (at least one). In
// its first frame the coins scatter to random points inside a ball of
// `explosionRadius` around the origin (time1 s, eased by curve1); meanwhile
// they leave one by one for the target, each after a random pause of
// waitTime1..waitTime2 s (time2 s, eased by curve2), pop to 1.2 times their
// size on arrival and are destroyed time2 + 0.2 s after leaving. Arrivals
// call onFinish, the last one onAllFinish. The effect destroys itself 0.2 s
// after its last coin is gone.
//
// Clocks: the scatter and the flights ignore the time scale, so a burst
// started in the pause menu still moves; the pauses between flights, the pop,
// the destruction and the label's rise follow game time and wait while the
// game is paused.
//
// BeanEffectCtr holds one scene's settings for the burst and its "+N" label.
// Every scene that can pay coins carries one; the first one created in a
// scene becomes S() (a later one while it lives is never reached), and it
// goes with its scene. Nothing here changes the coins except WaitCoinShow.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/routine.h"
#include "engine/scene/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"

namespace clamber {

class UIEffectCtr : public Component {
public:
    Ref<RectTransform> target;           // where the coins fly
    float time1 = 1;                     // seconds of the scatter
    float time2 = 1;                     // seconds of each flight
    float waitTime1 = 1;                 // shortest pause before a flight, seconds
    float waitTime2 = 1;                 // longest pause before a flight, seconds
    int count = 0;                       // coins; fewer than 1 makes one
    std::shared_ptr<Template> template_; // the coin ("template" in content)
    EaseCurve curve1;                    // easing of the scatter (empty: the library's ease)
    EaseCurve curve2;                    // easing of the flight
    float explosionRadius = 200;         // scatter radius, local units
    std::function<void()> onFinish;      // a coin other than the last arrived
    std::function<void()> onAllFinish;   // the last coin arrived

    // A new effect object named after the template under `parent` (keeping
    // its local values) at local position vec3, with its coins made. Null,
    // and nothing made, without a template.
    static UIEffectCtr* CreateEffect(Transform* parent, Vec3 vec3, Ref<RectTransform> target,
                                     std::shared_ptr<Template> templ, int count, float time1, float time2,
                                     float waitTime1, float waitTime2, const EaseCurve& curve1,
                                     const EaseCurve& curve2, float explosionRadius = 200,
                                     std::function<void()> onFinish = {}, std::function<void()> onAllFinish = {});
    // Makes the coins at the origin (none without a template).
    void PlayEffect();
    // Starts the scatter and the flights; the effect runs it in its first frame.
    void EffectExplose();
    // The flights, one coin after another.
    Routine OneByOneToTarget();

    // The coins still alive, in creation order (tests).
    std::vector<Object*> coins() const;
    // Where coin i scatters to, local to the effect.
    const std::vector<Vec3>& scatterPoints() const { return ctrlPoints; }

    void onUpdate() override;

private:
    struct Doomed {
        Ref<Object> object;
        double at;  // game time
    };
    void destroyAt(Object& o, double seconds);

    std::vector<Vec3> ctrlPoints;
    std::vector<Ref<Object>> particles;
    bool notExplose = true;
    std::vector<Doomed> doomed_;
    bool emptied_ = false;
};

enum class BeanType { Coin = 0, Sup = 1 };
template <>
struct EnumNames<BeanType> {
    static constexpr std::array names{"Coin", "Sup"};
};

class BeanEffectCtr : public Component {
public:
    // The scene's live burst, or null.
    static BeanEffectCtr* S();

    Ref<RectTransform> target;            // the coin counter: where the coins fly
    Ref<RectTransform> parents;           // each burst's object is made under it
    std::shared_ptr<Template> template1;  // the coin
    BeanType beanType = BeanType::Coin;   // Coin shows the "+N" label, Sup does not
    int num = 0;                          // the amount the label shows
    int count = 0;                        // flying coins
    float time1 = 1, time2 = 1, waitTime1 = 1, waitTime2 = 1;  // as UIEffectCtr's
    float radius = 200;                   // scatter radius
    EaseCurve curve1, curve2;             // scatter and flight easing
    Vec3 vec3;                            // the burst's origin, local to `parents`
    Ref<Text> coinPlusText;               // the "+N" label, hidden at (0, 0, 0) between bursts

    // Shows the label (Coin) and starts one burst with the current fields.
    // Any other beanType than Coin and Sup shows nothing.
    void PlayPowerEffect();
    // A routine for the caller to run: waits 2.5 s of game time (0.1 s below
    // 20 coins), credits c coins and shows a burst of c / 20 coins (at least
    // one) from the centre of `parents`. Should the routine end before its
    // wait is over (its object gone with the scene), the coins are credited
    // all the same, without a burst.
    Routine WaitCoinShow(int c);
    // Hides the label and puts it back at (0, 0, 0).
    void ChangeCoinText();
    // The callbacks every burst gets; they do nothing.
    void OnFinish() {}
    void OnAllFinish() {}
    void ChangeRestartOrContinue(bool) {}

    void onCreate() override;
    void onDestroy() override;

private:
    static Routine waitThenShow(Ref<BeanEffectCtr> self, int c);
    Tween labelRise_;
};

}  // namespace clamber
