/*
 * Drives the TweenAnimation component the way content does: objects are built from JSON, adopted
 * by a world and advanced in frames of 0.125 s. The animation is started by autoPlay or by play(),
 * and its effect is read from the transform or from a test component with a colour. Swatch also
 * counts calls to its Poke operation, which makes the onComplete list of the JSON observable. The
 * last test covers values that must be refused while loading.
 */
#include <gtest/gtest.h>

#include "engine/services/log.h"
#include "engine/tween/tween_animation.h"

namespace clamber {
namespace {

// A component with a colour, standing in for an image or a sprite.
struct Swatch : Component {
    Color color = Color::white();
    int pokes = 0;
    void Poke() { ++pokes; }
};
CLAMBER_COMPONENT(Swatch, "TweenTestSwatch") {
    // The names given here are the ones JSON uses, for the starting colour and for the operation
    // that onComplete calls.
    type.field("color", &Swatch::color).op("Poke", &Swatch::Poke);
}
// Runs while the program starts, before any test, because a colour animation finds the colour
// through these two functions. The bool exists only to give the call a place to run.
const bool kSwatchColour = [] {
    registerColorAccess("TweenTestSwatch", {[](Component& c) { return static_cast<Swatch&>(c).color; },
                                            [](Component& c, Color v) { static_cast<Swatch&>(c).color = v; }});
    return true;
}();

class TweenAnimationTest : public ::testing::Test {
protected:
    Object* build(const char* text) {
        BuiltObjects built = buildObjects(world, world.assets(), json::parse(text), "scenes/anim.json");
        // The pointer is taken before the built objects are moved into the world, which holds them
        // from then on.
        Object* root = built.roots.front();
        world.adopt(std::move(built));
        return root;
    }
    void run(double seconds) {
        // Rounds to whole frames: 0.5 s is 4 frames and 0.375 s is 3. A frame of 1/8 s is exact in
        // binary, so the sums carry no error.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.125)); i < n; ++i) world.frame(0.125);
    }
    World world;
};

TEST_F(TweenAnimationTest, ShowUpPopPlaysFromCodeRestartsAndReportsEachEnd) {
    Object* o = build(R"([{"name": "Pop", "components": [
        {"type": "TweenTestSwatch"},
        {"type": "TweenAnimation", "animationType": "Scale", "from": true, "endValue": [0, 0, 1],
         "duration": 0.5, "ease": "Linear", "delay": 0.25,
         "onComplete": [{"target": ".", "component": "TweenTestSwatch", "operation": "Poke"}]}]}])");
    auto* anim = o->getComponent<TweenAnimation>();
    auto* swatch = o->getComponent<Swatch>();
    run(1);
    EXPECT_EQ(o->transform().localScale(), Vec3::one());  // no autoPlay: nothing ran
    anim->play();
    run(0.5);
    // Half a second less the delay of 0.25 leaves half of the duration. As a "from" animation it
    // grows from 0 back to the object's own scale of 1, so it stands at 0.5.
    EXPECT_NEAR(o->transform().localScale().x, 0.5f, 1e-5);
    run(0.25);
    EXPECT_EQ(o->transform().localScale(), Vec3::one());
    EXPECT_EQ(swatch->pokes, 1);
    // Restart: from the pop's start again, delay included.
    callOperation(*anim, "Restart", json(), nullptr);
    run(0.375);
    // After the delay only 0.125 of the 0.5 s has passed, a quarter of the way.
    EXPECT_NEAR(o->transform().localScale().x, 0.25f, 1e-5);
    anim->pause();
    run(1);
    EXPECT_NEAR(o->transform().localScale().x, 0.25f, 1e-5);
    // Play after a pause goes on from where it stood: 0.375 s are done and 0.375 s are left, delay
    // included.
    anim->play();
    run(0.375);
    EXPECT_EQ(swatch->pokes, 2);
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(TweenAnimationTest, FadeOfTheColourIgnoresTheTimeScaleWhenAsked) {
    Object* o = build(R"([{"name": "Background", "components": [
        {"type": "TweenTestSwatch", "color": [1, 1, 1, 0]},
        {"type": "TweenAnimation", "animationType": "Fade", "endAlpha": 1, "duration": 1,
         "ignoreTimeScale": true, "autoPlay": true, "ease": "Linear"}]}])");
    world.time().timeScale = 0;
    run(0.5);
    // One frame is worth 0.125 of alpha, so the tolerance of 0.07 still catches an animation that
    // runs a whole frame late.
    EXPECT_NEAR(o->getComponent<Swatch>()->color.a, 0.5f, 0.07f);  // the first frame starts it
    run(1);
    EXPECT_EQ(o->getComponent<Swatch>()->color, Color::white());
}

TEST_F(TweenAnimationTest, ColourWithoutAColouredComponentLogsAndDoesNothing) {
    Object* o = build(R"([{"name": "Plain", "components": [{"type": "TweenAnimation", "animationType": "Color"}]}])");
    LogCapture cap;
    o->getComponent<TweenAnimation>()->play();
    EXPECT_TRUE(cap.contains(LogLevel::Error, "no component with a colour"));
    EXPECT_FALSE(o->getComponent<TweenAnimation>()->tween().alive());
}

TEST_F(TweenAnimationTest, DestroyingTheObjectEndsItsAnimation) {
    Object* o = build(R"([{"name": "Gone", "components": [
        {"type": "TweenAnimation", "animationType": "LocalMove", "endValue": [5, 0, 0], "autoPlay": true}]}])");
    run(0.25);
    // The handle is copied out first, because the component that gives it is destroyed with the
    // object.
    Tween t = o->getComponent<TweenAnimation>()->tween();
    EXPECT_TRUE(t.alive());
    world.destroy(o);
    run(0.25);
    EXPECT_FALSE(t.alive());
}

TEST_F(TweenAnimationTest, BadFieldsAreNamedAtLoad) {
    struct Bad { const char* field; const char* value; };
    // Values are pieces of JSON text, which is why names carry their own quotes. The curve is
    // refused because its second key lies before its first.
    const Bad bad[] = {
        {"duration", "-1"},    {"delay", "-0.5"},      {"elasticity", "2"}, {"randomness", "200"},
        {"vibrato", "-3"},     {"ease", "\"Wobbly\""}, {"curve", "[[1, 0], [0, 1]]"},
        {"animationType", "\"Explode\""},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.field);
        std::string text = std::string(R"([{"name": "A", "components": [{"type": "TweenAnimation", ")") + b.field +
                           "\": " + b.value + "}]}]";
        // A load that fails must leave no half-built object in the world; the count is compared
        // after the error.
        size_t before = world.objects().size();
        try {
            buildObjects(world, world.assets(), json::parse(text), "scenes/anim.json");
            ADD_FAILURE() << "accepted";
        } catch (const ContentError& e) {
            EXPECT_EQ(e.object, "A");
            // The field is reported with its component in front, as in "TweenAnimation.duration".
            EXPECT_EQ(e.field, std::string("TweenAnimation.") + b.field) << e.what();
        }
        EXPECT_EQ(world.objects().size(), before);
    }
}

}  // namespace
}  // namespace clamber
