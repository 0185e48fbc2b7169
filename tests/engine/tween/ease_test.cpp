/*
 * Checks easing functions, which map a time from 0 to 1 to a progress value, and curves built from
 * keys. Every named ease is tested at its ends, then selected ones against known values in
 * between. Curves are tested both for evaluation and for parsing from JSON, where a bad key must
 * give a FieldError that says which key is wrong.
 */
#include <gtest/gtest.h>

#include "engine/tween/ease.h"

namespace clamber {
namespace {

TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOne) {
    // Casting the index works only while the enum's values run from 0 without gaps, in the order
    // of the names. An ease added to both is covered here without further work.
    for (size_t i = 0; i < EnumNames<Ease>::names.size(); ++i) {
        Ease e = static_cast<Ease>(i);
        SCOPED_TRACE(EnumNames<Ease>::names[i]);
        EXPECT_EQ(easeValue(e, 0), 0.0f);
        EXPECT_EQ(easeValue(e, 1), 1.0f);
        // Times outside 0 to 1 are held at the nearest end, so a tween that runs slightly over
        // does not shoot past its target.
        EXPECT_EQ(easeValue(e, -0.5f), 0.0f);
        EXPECT_EQ(easeValue(e, 1.5f), 1.0f);
        // Continuous near both ends: no ease jumps at the boundary.
        EXPECT_NEAR(easeValue(e, 1e-4f), 0.0f, 0.02f);
        EXPECT_NEAR(easeValue(e, 1 - 1e-4f), 1.0f, 0.02f);
    }
}

TEST(Ease, ShapesInTheMiddle) {
    struct Case { Ease ease; float t, expected; };
    // The plain shapes can be worked out by hand: InOutQuad at 0.25 is 2 x 0.25 squared, or 0.125.
    // Flash uses two flashes by default, which makes three swings of a third each: the top at 1/3,
    // the bottom at 2/3.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},      {Ease::InQuad, 0.5f, 0.25f},   {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InCubic, 0.5f, 0.125f}, {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.5f, 0.5f},  {Ease::InQuart, 0.5f, 0.0625f}, {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InSine, 0.5f, 1 - std::cos(kPi / 4)}, {Ease::OutSine, 0.5f, std::sin(kPi / 4)},
        {Ease::InOutSine, 0.5f, 0.5f},   {Ease::InExpo, 0.5f, std::pow(2.0f, -5.0f)},
        {Ease::InOutExpo, 0.5f, 0.5f},   {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InOutBounce, 0.5f, 0.5f},
        // Back in-out overshoots by a tenth on each side (overshoot 1.70158 x 1.525).
        {Ease::InOutBack, 0.25f, -0.0996818f}, {Ease::InOutBack, 0.75f, 1.0996818f},
        // Two flashes: up, back down, up again.
        {Ease::Flash, 1.0f / 3, 1.0f},   {Ease::Flash, 2.0f / 3, 0.0f}, {Ease::Flash, 1.0f / 6, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumNames<Ease>::names[static_cast<size_t>(c.ease)]);
        EXPECT_NEAR(easeValue(c.ease, c.t), c.expected, 1e-5f);
    }
}

TEST(Ease, BackAndElasticOvershootAndTheirParameterCounts) {
    // The starting values lie inside the normal range, so only samples beyond it can satisfy the
    // limits below.
    float minIn = 1, maxOut = 0, maxElastic = 0;
    for (float t = 0; t <= 1; t += 0.01f) {
        minIn = std::min(minIn, easeValue(Ease::InBack, t));
        maxOut = std::max(maxOut, easeValue(Ease::OutBack, t));
        maxElastic = std::max(maxElastic, easeValue(Ease::OutElastic, t));
    }
    EXPECT_LT(minIn, -0.05f);
    EXPECT_GT(maxOut, 1.05f);
    EXPECT_GT(maxElastic, 1.1f);
    // A larger overshoot goes further; no overshoot is a plain cubic.
    EXPECT_LT(easeValue(Ease::InBack, 0.3f, 4), easeValue(Ease::InBack, 0.3f));
    EXPECT_NEAR(easeValue(Ease::InBack, 0.5f, 0), 0.125f, 1e-6f);
    // Three flashes: five swings.
    EXPECT_NEAR(easeValue(Ease::Flash, 0.2f, 3), 1.0f, 1e-5f);
    // With five swings each takes a fifth of the time, so 0.2 is the first top and 0.4 the return
    // to zero.
    EXPECT_NEAR(easeValue(Ease::Flash, 0.4f, 3), 0.0f, 1e-5f);
}

TEST(EaseCurve, HermiteBetweenKeysAndHeldOutside) {
    // Each key is time, value, incoming and outgoing tangent. The last value is 0.5 and not 1,
    // which tells holding the last key apart from clamping to 1.
    EaseCurve c{{{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0.5f, 0, 0}}};
    EXPECT_EQ(c.evaluate(-1), 0.0f);
    EXPECT_EQ(c.evaluate(0.5f), 1.0f);
    EXPECT_EQ(c.evaluate(2), 0.5f);
    EXPECT_NEAR(c.evaluate(0.25f), 0.5f, 1e-6f);  // flat tangents: smoothstep halfway
    EXPECT_NEAR(EaseCurve::linear().evaluate(0.3f), 0.3f, 1e-6f);
}

TEST(EaseCurve, ParsesBothKeyFormsAndNamesTheFault) {
    EaseCurve c = parseEaseCurve(json::parse(R"([[0, 0], {"time": 1, "value": 1, "inTangent": 2}])"));
    ASSERT_EQ(c.keys.size(), 2u);
    // Tangents that the text leaves out become 0, as the next check shows for the outgoing one.
    EXPECT_EQ(c.keys[1].inTangent, 2.0f);
    EXPECT_EQ(c.keys[1].outTangent, 0.0f);
    EXPECT_TRUE(parseEaseCurve(json::array()).empty());

    struct Bad { const char* text; const char* message; };
    // Keys are counted from 0 in the messages. Two keys at the same time are refused, since no
    // slope can be formed over a span of zero, and an unknown field is an error instead of being
    // ignored.
    const Bad bad[] = {
        {R"({"time": 0})", "expected a list"},
        {R"([[0, 0], [0, 1]])", "key 1: time"},
        {R"([[0, 0], [1]])", "key 1: expected [time, value]"},
        {R"([{"time": 0}])", "key 0: missing 'value'"},
        {R"([{"time": 0, "value": 1, "slope": 3}])", "key 0: unknown field 'slope'"},
        {R"([[0, "a"]])", "key 0: value: expected a number"},
        {R"([3])", "key 0: expected a key object or list"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        try {
            parseEaseCurve(json::parse(b.text));
            ADD_FAILURE() << "accepted";
        } catch (const FieldError& e) {
            // Looks for the message as a part of the text, so wording around it may change without
            // breaking the test.
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace clamber
