/*
 * Drives coin bursts frame by frame and checks where the coins are, when they land, what the label
 * says and when coins are credited. PlayPowerEffect turns the burst's fields into an effect under
 * the canvas layer plus a label; CreateEffect is also called directly to time its callbacks.
 * WaitCoinShow is the delayed route, which credits CoinCount and then shows a burst. The tests
 * share one label, while each burst has an effect of its own, so effects from earlier plays stay
 * in the count until they end or are destroyed.
 */
#include "game/menu/coin_effects.h"

#include "../play/play_fixture.h"

namespace clamber {
namespace {

// A canvas with a counter in its top-right corner and a burst set up as the
// scenes set it up, with a one-object coin.
class CoinBurstTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        Object* canvas = world->createObject("Canvas");
        canvas->addComponent<Canvas>();
        layer = &rectOf(*canvas);
        Object* counter = world->createObject("Counter", &canvas->transform());
        counter->transform().setLocalPosition({800, 450, 0});
        Object* label = world->createObject("Plus", &canvas->transform());
        Text* text = label->addComponent<Text>();
        // Starts hidden, so a test that finds it active knows that a burst switched it on.
        label->setActive(false);
        burst = world->createObject("Burst", &canvas->transform())->addComponent<BeanEffectCtr>();
        burst->target = rectOf(*counter).ref<RectTransform>();
        burst->parents = layer->ref<RectTransform>();
        burst->template1 = coin;
        burst->coinPlusText = text->ref<Text>();
        // With these times, coin i, counted from 0, lands 0.3 * (i + 1) + 0.5 s after the burst
        // starts: 0.8, 1.1, 1.4 s. The run lengths in the tests below rest on this, so change them
        // together.
        burst->time1 = 0.5f;
        burst->time2 = 0.5f;
        burst->waitTime1 = burst->waitTime2 = 0.3f;
        world->frame(0.02);
    }
    // The effects made so far under the burst layer.
    std::vector<UIEffectCtr*> effects() const {
        // The layer is the canvas itself, so the counter, the label and the burst are among its
        // children and are passed over for having no UIEffectCtr. Effects already marked for
        // destruction are left out too.
        std::vector<UIEffectCtr*> out;
        for (Transform* t : layer->transform().children())
            if (auto* e = t->object().getComponent<UIEffectCtr>(); e && !t->object().destroying()) out.push_back(e);
        return out;
    }
    Text& label() const { return *burst->coinPlusText; }
    void play(int num, int count) {
        // The amount and the coin count go in before the call, which takes no arguments.
        burst->num = num;
        burst->count = count;
        burst->PlayPowerEffect();
    }

    std::shared_ptr<Template> coin = std::make_shared<Template>(
        Template{"templates/test_coin.json", json{{"name", "Coin"}, {"components", {{{"type", "RectTransform"}}}}}});
    RectTransform* layer = nullptr;
    BeanEffectCtr* burst = nullptr;
};

TEST_F(CoinBurstTest, CountsAndLabels) {
    struct Case {
        int num, count;
        size_t coins;
        const char* text;
    };
    // The label shows num, whatever the number of coins. A count of 0 or below still gives one
    // coin.
    const Case cases[] = {{20, 1, 1, "+20"}, {5, 0, 1, "+5"}, {5, -3, 1, "+5"}, {999, 20, 20, "+999"}, {499, 10, 10, "+499"}};
    for (auto& c : cases) {
        play(c.num, c.count);
        auto made = effects();
        ASSERT_EQ(made.size(), 1u) << c.num;
        EXPECT_EQ(made[0]->coins().size(), c.coins) << c.num;
        EXPECT_EQ(made[0]->object().name(), "Coin");
        EXPECT_TRUE(label().object().activeSelf());
        EXPECT_EQ(label().text(), c.text);
        // No frame has run since the burst, so the coins still sit at the effect's origin.
        for (Object* coinObj : made[0]->coins()) EXPECT_EQ(coinObj->transform().localPosition(), Vec3{});
        // Clears this case's effect, and the frame lets the destruction take place; otherwise the
        // next case would find two.
        world->destroy(&made[0]->object());
        world->frame(0.02);
    }
}

TEST_F(CoinBurstTest, CoinsScatterThenFlyOneByOneAndTheEffectGoes) {
    std::vector<std::pair<char, double>> arrivals;
    // The callbacks capture this t by reference, so the loops below advance it rather than declare
    // their own. A stamp is the time before the frame that fired it, up to 0.02 s early, which the
    // 0.05 tolerance allows for.
    double t = 0;
    auto* e = UIEffectCtr::CreateEffect(&layer->transform(), {-200, 0, 0}, burst->target, coin, 3, 0.5f, 0.5f, 0.3f,
                                        0.3f, {}, {}, 150, [&] { arrivals.emplace_back('f', t); },
                                        [&] { arrivals.emplace_back('a', t); });
    ASSERT_TRUE(e);
    // The effect destroys itself, after which e would dangle; the Ref turns false instead.
    Ref<Object> effect = e->object().ref();
    for (Vec3 p : e->scatterPoints()) EXPECT_LE(p.length(), 150.001f);
    // Stops short of 0.3 s, when the first coin leaves.
    for (; t < 0.25; t += 0.02) world->frame(0.02);
    for (size_t i = 0; i < 3; ++i) {  // scattering, none has left yet
        Vec3 at = e->coins()[i]->transform().localPosition();
        EXPECT_GT(at.length(), 0.0f);
        EXPECT_LT(at.length(), e->scatterPoints()[i].length() + 1e-3f);
    }
    // The last coin lands at 1.4 s and the effect goes at 1.6 s, so 2 s covers the whole run.
    for (; t < 2.0; t += 0.02) world->frame(0.02);
    // Leaving at 0.3, 0.6 and 0.9 s, each 0.5 s in flight; only the last calls onAllFinish.
    ASSERT_EQ(arrivals.size(), 3u);
    const double expected[] = {0.8, 1.1, 1.4};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(arrivals[i].first, i == 2 ? 'a' : 'f');
        EXPECT_NEAR(arrivals[i].second, expected[i], 0.05);
    }
    // Each coin goes 0.2 s after its arrival, the effect 0.2 s after the last.
    EXPECT_FALSE(effect);

    // A single coin is also the last one, so it reports only through onAllFinish. It lands at 0.8
    // s, within the 1 s run.
    arrivals.clear();
    UIEffectCtr::CreateEffect(&layer->transform(), {}, burst->target, coin, 1, 0.5f, 0.5f, 0.3f, 0.3f, {}, {}, 150,
                              [&] { arrivals.emplace_back('f', t); }, [&] { arrivals.emplace_back('a', t); });
    for (t = 0; t < 1.0; t += 0.02) world->frame(0.02);
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0].first, 'a');
}

TEST_F(CoinBurstTest, ACoinLandsOnTheCounterAndPops) {
    play(10, 1);
    UIEffectCtr* e = effects().at(0);
    Ref<Object> c = e->coins().at(0)->ref();
    run(0.3 + 0.5 + 0.02);  // waited, flown
    // World positions, since the coin and the counter have different parents.
    EXPECT_LT((c->transform().position() - burst->target->transform().position()).length(), 0.01f);
    // About 0.92 s in, the landed coin is enlarged; the next run takes it past 1.0 s, when it is
    // gone.
    run(0.1);
    EXPECT_GT(c->transform().localScale().x, 1.0f);
    run(0.2);
    EXPECT_FALSE(c);
}

TEST_F(CoinBurstTest, PausedTheCoinsScatterButWaitToFly) {
    world->time().timeScale = 0;
    play(20, 3);
    UIEffectCtr* e = effects().at(0);
    // On game time the first coin would have landed after 0.8 s; paused, all three only reach
    // their scatter points.
    run(1.0);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_LT((e->coins()[i]->transform().localPosition() - e->scatterPoints()[i]).length(), 1e-3f);
    EXPECT_FLOAT_EQ(label().transform().localPosition().y, 0.0f);  // the label rises on game time
    world->time().timeScale = 1;
    // The wait to fly counts from here, not from the burst: the first coin has landed, while the
    // second, due at 1.1 s, is still in the air.
    run(0.3 + 0.5 + 0.02);
    Vec3 counter = burst->target->transform().position();
    EXPECT_LT((e->coins()[0]->transform().position() - counter).length(), 0.01f);
    EXPECT_GT((e->coins()[1]->transform().position() - counter).length(), 1.0f);
}

TEST_F(CoinBurstTest, TwoBurstsRunSideBySideAndTheLabelShowsTheSecond) {
    play(20, 2);
    // The first burst lands its last coin at 1.1 s, so its effect is still alive when the second
    // starts.
    run(1.0);
    play(30, 3);
    auto made = effects();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->coins().size(), 2u);
    EXPECT_EQ(made[1]->coins().size(), 3u);
    EXPECT_EQ(label().text(), "+30");
    // The first burst's label timer must not hide or reset the label that the second has taken
    // over.
    run(1.0);  // the first label's time is over, the second's is not
    EXPECT_TRUE(label().object().activeSelf());
    EXPECT_GT(label().transform().localPosition().y, 20.0f);
    run(0.6);
    EXPECT_FALSE(label().object().activeSelf());
    // Back at its starting place, so the next rise does not begin where this one ended.
    EXPECT_EQ(label().transform().localPosition(), Vec3{});
}

TEST_F(CoinBurstTest, BurstKinds) {
    // No frame runs in this test, so the effect made here stays, and a count of 1 in the later
    // steps means that no new one was made.
    burst->beanType = BeanType::Sup;  // coins, no label
    play(20, 1);
    EXPECT_EQ(effects().size(), 1u);
    EXPECT_FALSE(label().object().activeSelf());

    burst->beanType = static_cast<BeanType>(2);  // neither: nothing at all
    play(20, 1);
    EXPECT_EQ(effects().size(), 1u);
    EXPECT_FALSE(label().object().activeSelf());

    burst->beanType = BeanType::Coin;  // no coin template: the label only
    burst->template1 = nullptr;
    play(20, 1);
    EXPECT_EQ(effects().size(), 1u);
    EXPECT_TRUE(label().object().activeSelf());
}

TEST_F(CoinBurstTest, WaitCoinShowWaitsThenCreditsAndShows) {
    struct Case {
        int c;
        double wait;
        size_t coins;
        const char* text;
    };
    // 19 and 20 stand on either side of the change in waiting time. The coin counts fit one per
    // twenty, with at least one: 19 gives 1, 100 gives 5.
    const Case cases[] = {{19, 0.1, 1, "+19"}, {20, 2.5, 1, "+20"}, {100, 2.5, 5, "+100"}};
    for (auto& c : cases) {
        data().set("CoinCount", 7);
        burst->startRoutine(burst->WaitCoinShow(c.c));
        // Stops 0.04 s before the wait is over; the next 0.06 s crosses it. For 20 that is 2.46 s,
        // then 2.52 s.
        run(c.wait - 0.04);
        EXPECT_EQ(data().get<int>("CoinCount"), 7) << c.c;
        EXPECT_TRUE(effects().empty());
        run(0.06);
        EXPECT_EQ(data().get<int>("CoinCount"), 7 + c.c) << c.c;
        auto made = effects();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->coins().size(), c.coins);
        EXPECT_EQ(made[0]->object().transform().localPosition(), Vec3{});
        EXPECT_EQ(label().text(), c.text);
        world->destroy(&made[0]->object());
        world->frame(0.02);
    }
}

TEST_F(CoinBurstTest, CoinsOnTheirWayAreCreditedWhenTheirRoutineEndsEarly) {
    // The routine runs on another object than the burst, so that its owner can be destroyed while
    // the burst lives on.
    Component* owner = world->createObject("Graph")->addComponent<Blackboard>();
    data().set("CoinCount", 0);
    owner->startRoutine(burst->WaitCoinShow(50));
    // Well inside the 2.5 s wait for 50 coins, so nothing is credited by the routine's normal
    // course yet.
    run(1.0);
    world->destroy(&owner->object());
    world->frame(0.02);
    // Ending the routine pays the full amount at once, but shows no burst.
    EXPECT_EQ(data().get<int>("CoinCount"), 50);
    EXPECT_TRUE(effects().empty());
}

TEST_F(CoinBurstTest, TheFirstLiveBurstIsTheScenes) {
    EXPECT_EQ(BeanEffectCtr::S(), burst);
    auto* second = world->createObject("Second")->addComponent<BeanEffectCtr>();
    EXPECT_EQ(BeanEffectCtr::S(), burst);
    world->destroy(&burst->object());
    world->frame(0.02);
    // The second burst is alive but does not move up when the first goes: the place stays empty
    // until a new burst is added.
    EXPECT_EQ(BeanEffectCtr::S(), nullptr);
    auto* third = world->createObject("Third")->addComponent<BeanEffectCtr>();
    EXPECT_EQ(BeanEffectCtr::S(), third);
    (void)second;
}

}  // namespace
}  // namespace clamber
