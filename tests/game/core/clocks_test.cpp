// Energy regeneration and the online reward through the real manager, with
// the restore's "now" fixed.
#include <chrono>

#include "engine/services/log.h"
#include "game/core/date_time_ext.h"
#include "engine/ui/text.h"
#include "game/core/online_coin_ctr.h"
#include "game/core/player_data_text.h"
#include "game/menu/coin_effects.h"
#include "data_fixture.h"

namespace clamber {
namespace {

using namespace std::chrono_literals;
using Clock = DateTimeExt::Clock;

// The tests share one fixed `now`, so the time closed and the calendar day come out as exact
// numbers. `gd` belongs to the current world: after a `world.reset()` it points nowhere until
// `create()` is called again.
class ClockTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // Set before any frame runs, because the restore that reads it happens in the manager's
        // first frame.
        DateTimeExt::SetNow(now);
        gd = create();
    }
    void TearDown() override {
        // The override is static and would outlive this test, so later tests in the same process
        // would run on the fixed time.
        DateTimeExt::SetNow(std::nullopt);
        DataTest::TearDown();
    }
    // A new run of the game on an empty data folder.
    void freshStart() {
        // The old world has to go before the preferences are cleared: its manager saves once more
        // when destroyed, and that record would otherwise be loaded by the next `create()`.
        world.reset();
        prefs().deleteAll();
        world = newWorld();
        gd = create();
    }
    // The record as the last lifecycle save left it, `closed` before now.
    void closedFor(Clock::duration closed, int energy, int coldTotal) {
        // A negative `closed` puts the stored time after `now`, which is how a clock that was set
        // back is played.
        board().set("DateTime", std::to_string(DateTimeExt::ToBinary(now - closed)));
        board().set("Energy", energy);
        board().set("ColdTotalSec", coldTotal);
    }
    std::string day(int offset) const {
        return DateTimeExt::ShortDate(DateTimeExt::LocalDate(now) + std::chrono::days(offset));
    }
    // Runs whole frames of `dt` until `seconds` have passed; 0.6 s at 0.02 gives 30 frames. The
    // 1e-9 absorbs the rounding of the summed `t`, which could otherwise end just under the limit
    // and add a frame.
    void frames(double seconds, double dt = 0.02) {
        for (double t = 0; t < seconds - 1e-9; t += dt) world->frame(dt);
    }
    int energy() { return board().get<int>("Energy"); }

    const Clock::time_point now = Clock::time_point{} + 1'780'000'000s;  // mid-2026
    GameDataManager* gd = nullptr;
};

// The values are put on the board after the manager has been created, which works because the
// restore reads them only in the first frame. The cap is 5 and a point takes 30 s.
TEST_F(ClockTest, RestoreCreditsTheTimeClosed) {
    struct Case {
        const char* what;
        const char* dateTime;  // "" or "bad"; otherwise `closed` before now
        Clock::duration closed;
        int energy, coldTotal;
        int energyAfter;  // after the first frame
        float timerAfter;
        bool error;
    };
    // A countdown that is not over yet just loses the time closed: 20 s left and 10 s closed leave
    // 10 s and no point. With the clock set back by 50 s the 20 s stay as they were, neither
    // lengthened nor credited. Energy of 7, above the cap, is not cut down to 5.
    const Case cases[] = {
        {"95 s closed", nullptr, 95s, 2, 0, 5, 0, false},
        {"cut at the cap", nullptr, 95s, 4, 0, 5, 0, false},
        {"at the cap", nullptr, 95s, 5, 0, 5, 0, false},
        {"above the cap", nullptr, 95s, 7, 20, 7, 0, false},
        {"resumes the countdown", nullptr, 10s, 2, 20, 2, 10, false},
        {"countdown over: one more point at once", nullptr, 100s, 0, 20, 4, 0, false},
        {"clock set back", nullptr, -50s, 2, 20, 2, 20, false},
        {"first start: armed in the first frame", "", 0s, 2, 0, 2, 30, false},
        {"unreadable: as a first start", "yesterday", 0s, 2, 20, 2, 30, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshStart();
        closedFor(c.closed, c.energy, c.coldTotal);
        // Has to follow `closedFor`, which writes a readable time that this replaces.
        if (c.dateTime) board().set("DateTime", std::string(c.dateTime));
        LogCapture cap;
        // A frame of no length runs the restore without taking anything off the countdown, so the
        // timer can be compared exactly.
        world->frame(0);
        EXPECT_EQ(energy(), c.energyAfter);
        EXPECT_FLOAT_EQ(gd->timer, c.timerAfter);
        // The record has to agree with the board right after the first frame, with no pause or
        // quit in between.
        EXPECT_EQ(saved()->get<int>("Energy"), c.energyAfter);
        EXPECT_EQ(cap.contains(LogLevel::Error, "DateTime 'yesterday'"), c.error);
    }
}

TEST_F(ClockTest, EnergyCountdownGrantsAPointEveryColdTime) {
    closedFor(0s, 3, 0);
    world->frame(0);
    // Energy is below the cap and no countdown was left over, so the first frame arms a full 30 s.
    EXPECT_FLOAT_EQ(gd->NextEnergySeconds(), 30);
    frames(29.9);
    EXPECT_EQ(energy(), 3);
    // The tolerance covers one frame of 0.02 s and the float rounding of nearly 1500 subtractions.
    EXPECT_NEAR(gd->NextEnergySeconds(), 0.1f, 0.03f);
    // 29.9 s and 0.2 s together pass the 30 s mark, which grants one point and starts the next
    // countdown.
    frames(0.2);
    EXPECT_EQ(energy(), 4);
    EXPECT_EQ(saved()->get<int>("Energy"), 4);
    frames(30.1);
    EXPECT_EQ(energy(), 5);
    EXPECT_FLOAT_EQ(gd->NextEnergySeconds(), -1);  // at the cap nothing is coming
    // Two more full cold times at the cap must add nothing.
    frames(60);
    EXPECT_EQ(energy(), 5);

    // Spent again: a full countdown starts.
    board().set("Energy", 4);
    world->frame(0.02);
    // The frame that starts the countdown may already take its own 0.02 s off, hence the
    // tolerance.
    EXPECT_NEAR(gd->timer, 30, 0.03f);
}

// A countdown that runs out above the cap stays expired instead of starting over, and it pays as
// soon as energy drops below the cap. That differs from the test before, where the last countdown
// ended in a grant and spending energy starts a full one.
TEST_F(ClockTest, EnergyBoughtAboveTheCapWaitsUntilItFallsBelow) {
    closedFor(0s, 4, 20);
    world->frame(0);
    EXPECT_FLOAT_EQ(gd->timer, 20);
    // The change is not limited by the cap: 4 and 3 make 7.
    gd->ChangeEnergyCount(3);  // bought in the shop
    frames(21);
    EXPECT_EQ(energy(), 7);  // the countdown ran out without a grant
    board().set("Energy", 4);
    world->frame(0.02);
    EXPECT_EQ(energy(), 5);  // granted at once, without a new countdown
}

TEST_F(ClockTest, TimeScaleZeroFreezesBothClocks) {
    closedFor(0s, 2, 20);
    world->frame(0);
    // Read after the first frame, since that frame sets both timers from the board.
    float energyLeft = gd->timer, onlineLeft = gd->onlineTimer;
    world->time().timeScale = 0;
    // Five seconds of frames go by, but at scale 0 none of that time may reach either timer.
    frames(5);
    EXPECT_FLOAT_EQ(gd->timer, energyLeft);
    EXPECT_FLOAT_EQ(gd->onlineTimer, onlineLeft);
    world->time().timeScale = 1;
    frames(1);
    EXPECT_NEAR(gd->timer, energyLeft - 1, 0.03f);
    EXPECT_NEAR(gd->onlineTimer, onlineLeft - 1, 0.03f);
}

TEST_F(ClockTest, OnlineDayCheck) {
    struct Case {
        const char* what;
        std::string date;
        int index;
        float timer;
        int indexAfter;
        float timerAfter;
        bool newDay;
    };
    // Step 0 lasts 30 s and step 2 lasts 120 s. A stored timer of -1 stands for the full time of
    // the stored step, so step 2 comes back with 120. A new day drops both the stored step and its
    // timer.
    const Case cases[] = {
        {"a later day starts again", day(-1), 3, 12.5f, 0, 30, true},
        {"same day, timer -1: the step's full time", day(0), 2, -1, 2, 120, false},
        {"same day, 12.5 s left", day(0), 2, 12.5f, 2, 12.5f, false},
        {"a saved day in the future stays on its step", day(2), 3, 7, 3, 7, false},
        {"an unreadable date: a new day", "01/02/2026", 3, 7, 0, 30, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshStart();
        board().set("OnlineDate", c.date);
        board().set("OnlineIndex", c.index);
        board().set("OnlineTimer", c.timer);
        LogCapture cap;
        world->frame(0);
        EXPECT_EQ(gd->onlineIndex, c.indexAfter);
        EXPECT_FLOAT_EQ(gd->onlineTimer, c.timerAfter);
        EXPECT_TRUE(gd->onlineFlag);
        // `freshStart` leaves no record behind, so an empty one after the frame proves that
        // nothing was saved in it.
        if (c.newDay) EXPECT_EQ(saved()->get<std::string>("OnlineDate"), day(0)) << "saved at once";
        else EXPECT_EQ(record(), "") << "nothing to save";
        EXPECT_EQ(cap.contains(LogLevel::Error, "OnlineDate '01/02/2026'"), c.date == "01/02/2026");
    }
}

// The timer must stop at exactly 0 and not run below it, as a stored -1 has a meaning of its own
// in the day check.
TEST_F(ClockTest, OnlineTimerRunsOutAndStops) {
    board().set("OnlineDate", day(0));
    board().set("OnlineIndex", 0);
    board().set("OnlineTimer", 0.5f);
    world->frame(0);
    frames(0.6);
    EXPECT_FLOAT_EQ(gd->onlineTimer, 0);
    EXPECT_FALSE(gd->onlineFlag);
    frames(1);
    EXPECT_FLOAT_EQ(gd->onlineTimer, 0);
}

TEST_F(ClockTest, NextEnergyLabel) {
    Object* o = world->createObject("Label");
    Text* text = o->addComponent<Text>();
    o->addComponent<NextEnergyText>();
    closedFor(0s, 4, 20);
    world->frame(0);
    // The first frame only restored the 20 s, so this one brings the countdown to 19.5 s.
    world->frame(0.5);
    EXPECT_EQ(text->text(), "+1 in 00:20");  // 19.5 s left, rounded up
    board().set("Energy", 5);
    world->frame(0.02);
    EXPECT_EQ(text->text(), "");
    // At the cap the label shows `fullText`, and a change to it is picked up in the next frame.
    o->getComponent<NextEnergyText>()->fullText = "full";
    world->frame(0.02);
    EXPECT_EQ(text->text(), "full");
}

TEST_F(ClockTest, ResourceValuesTheClocksCannotRunOn) {
    // A resource of its own, with a bad coldTime and too few coins.
    json res = world->loadResource("GlobalInitialize/GameDataManager")->root;
    for (auto& c : res["components"])
        if (c["type"] == "GameDataManager") {
            // Zero cannot serve as a cold time, so the manager reports it and falls back to 30.
            c["coldTime"] = 0;
            c["onlineCoins"] = {10, 20};
        }
    // `res` is a copy and outlives the old world. That world has to be gone first, because a
    // second manager beside a living one destroys itself.
    world.reset();
    world = newWorld();
    // Opened before `instantiate`, as the fields are checked and reported while the object is
    // being made.
    LogCapture cap;
    Object* o = world->instantiate(Template{"resources/Test/Data.json", res});
    GameDataManager* m = o->getComponent<GameDataManager>();
    EXPECT_TRUE(cap.contains(LogLevel::Error, "resources/Test/Data.json: object 'GameDataManager', field "
                                              "'GameDataManager.coldTime': 0 is not a positive"));
    EXPECT_TRUE(cap.contains(LogLevel::Error, "field 'GameDataManager.onlineCoins': 2 entries for the 6 steps"));
    EXPECT_EQ(m->coldTime, 30);
    EXPECT_EQ(m->onlineCoinAt(1), 20);
    // Index 1 is still in the short list and gives 20; index 4 is past its end and gives 0 coins.
    EXPECT_EQ(m->onlineCoinAt(4), 0);
    board().set("DateTime", std::to_string(DateTimeExt::ToBinary(now - 95s)));
    board().set("Energy", 2);
    world->frame(0);
    EXPECT_EQ(board().get<int>("Energy"), 5);  // credited at 30 s a point
}

// The widget on a screen with a gift button and a coin burst.
class OnlineCoinTest : public ClockTest {
protected:
    // The board is filled before the closing `frame(0)`. Today's date makes that frame keep step 0
    // with its 0.5 s, and its zero length leaves the timer untouched for the tests.
    void SetUp() override {
        ClockTest::SetUp();
        board().set("OnlineDate", day(0));
        board().set("OnlineIndex", 0);
        board().set("OnlineTimer", 0.5f);
        board().set("CoinCount", 100);
        Object* screen = world->createObject("Screen");
        screen->addComponent<Canvas>();
        Object* w = world->createObject("Online", &screen->transform());
        // This position comes back as the burst's `vec3` when the coins are collected.
        w->transform().setLocalPosition({-600, 300, 0});
        widget = w->addComponent<OnlineCoinCtr>();
        auto label = [&](const char* name) { return world->createObject(name, &w->transform())->addComponent<Text>()->ref<Text>(); };
        widget->coinText = label("Coins");
        widget->timetext = label("Time");
        widget->timeImg = world->createObject("Clock", &w->transform())->ref();
        widget->onlineButton = world->createObject("Collect", &w->transform())->ref();
        widget->onlineGO = rectOf(*w).ref<RectTransform>();
        gift = world->createObject("Gift", &screen->transform());
        widget->giftButton = gift->ref();
        burst = world->createObject("Burst", &screen->transform())->addComponent<BeanEffectCtr>();
        burst->parents = rectOf(*screen).ref<RectTransform>();
        burst->template1 = std::make_shared<Template>(Template{"templates/t.json", json{{"name", "Coin"}}});
        world->frame(0);
    }
    OnlineCoinCtr* widget = nullptr;
    Object* gift = nullptr;
    BeanEffectCtr* burst = nullptr;
};

TEST_F(OnlineCoinTest, ShowsTheStepAndCollectsOnceItIsReady) {
    world->frame(0.02);
    EXPECT_EQ(widget->coinText->text(), "10");
    EXPECT_EQ(widget->timetext->text(), "00:00");  // 0.48 s, truncated
    EXPECT_TRUE(widget->timeImg->activeSelf());
    EXPECT_TRUE(widget->onlineButton->activeSelf());

    widget->OnOnlineCoinClick();  // still running: nothing
    EXPECT_EQ(board().get<int>("CoinCount"), 100);
    EXPECT_EQ(gd->onlineIndex, 0);

    // Only 0.48 s were left, so 0.6 s of frames finish the step.
    frames(0.6);
    EXPECT_FALSE(widget->timeImg->activeSelf());
    widget->OnOnlineCoinClick();
    EXPECT_EQ(board().get<int>("CoinCount"), 110);
    EXPECT_EQ(saved()->get<int>("CoinCount"), 110);
    EXPECT_EQ(gd->onlineIndex, 1);
    // Step 1 starts with its own 60 s; one frame later 59.98 s is shown as 00:59, because this
    // label cuts the fraction off while the energy label rounds up.
    EXPECT_FLOAT_EQ(gd->onlineTimer, 60);
    EXPECT_TRUE(gd->onlineFlag);
    EXPECT_EQ(saved()->get<int>("OnlineIndex"), 0) << "the step is saved by the next lifecycle save";
    EXPECT_EQ(burst->num, 10);
    EXPECT_EQ(burst->count, 1);
    EXPECT_EQ(burst->vec3, (Vec3{-600, 300, 0}));
    EXPECT_TRUE(burst->parents->object().getComponentInChildren<UIEffectCtr>());
    world->frame(0.02);
    EXPECT_EQ(widget->coinText->text(), "20");
    EXPECT_EQ(widget->timetext->text(), "00:59");
}

TEST_F(OnlineCoinTest, TheLastStepNeverPaysAndHidesTheButton) {
    // Set on the manager and not on the board, since the restore has already run in `SetUp`. The
    // steps count from 0 to 5.
    gd->onlineIndex = 5;  // the end of the day: 0 s, 0 coins
    gd->onlineTimer = 0;
    frames(0.1);
    EXPECT_FALSE(gd->onlineFlag);
    EXPECT_FALSE(widget->onlineButton->activeSelf());
    // The countdown is over here, which on an earlier step would pay, yet the click must change
    // neither coins nor step.
    widget->OnOnlineCoinClick();
    EXPECT_EQ(board().get<int>("CoinCount"), 100);
    EXPECT_EQ(gd->onlineIndex, 5);
}

TEST_F(OnlineCoinTest, AHiddenGiftButtonMovesTheWidget) {
    RectTransform& r = *widget->onlineGO;
    // Taken while the gift button is still active, to show that the widget moves only after the
    // button is hidden.
    Vec2 placed = r.anchoredPosition();
    world->frame(0.02);
    EXPECT_EQ(r.anchoredPosition(), placed);
    gift->setActive(false);
    world->frame(0.02);
    EXPECT_EQ(r.anchoredPosition(), (Vec2{-100, 100}));
}

}  // namespace
}  // namespace clamber
