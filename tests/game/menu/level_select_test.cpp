// The pager and the level buttons on small scenes of their own.
#include "game/menu/level_select.h"

#include "engine/audio/audio.h"
#include "engine/tween/tween_animation.h"
#include "game/audio/audio_manager.h"
#include "game/menu/full_screen_mask.h"
#include "../play/play_fixture.h"

namespace clamber {
namespace {

// Page i of a pager gets picture i % 8, so picture() may be asked for pages 0 to 7 only.
const char* kPictures[] = {"sprites/sky.json",      "sprites/ground.json",   "sprites/rock.json",
                           "sprites/box.json",      "sprites/ring.json",     "sprites/circle.json",
                           "sprites/ui/panel.json", "sprites/ui/row.json"};

// A silent clip, for counting the click sounds.
std::shared_ptr<AudioClip> silentClip() {
    std::vector<uint8_t> b;
    // WAV fields are little-endian, so the lowest byte goes in first.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    // The RIFF size leaves out its own first 8 bytes: 4 for the WAVE tag, 24 for the format chunk
    // and 8 for the data header make 36, plus 800 of samples.
    tag("RIFF"); u32(36 + 800); tag("WAVE");
    // One channel of 16-bit PCM at 8000 Hz gives 2 bytes a sample and 16000 bytes a second, so the
    // 800 bytes of silence last 0.05 seconds.
    tag("fmt "); u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    tag("data"); u32(800);
    b.resize(b.size() + 800, 0);
    return AudioClip::fromBytes("click", std::move(b));
}

// Writes a pager scene as JSON for each call of openPager() and loads it in the place of the menu.
// Every later openPager() or openScene() destroys the pager before it, so a test must take the new
// pointer and not use the old one.
class LevelSelectTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // Levels 1 to 8 and the menu; 9 is not built yet.
        json scenes = json::array();
        for (int i = 0; i < 66; ++i) scenes.push_back(i <= 8 || i == 65 ? json("scenes/empty.json") : json(nullptr));
        std::ofstream(dir_ / "content/build.json") << json{{"scenes", scenes}}.dump();
        world->loadBuildList();
        audio = world->createObject("Audio")->addComponent<AudioManager>();
        // The audio member is used across scene changes, so its object has to outlive them.
        world->keepAlive(&audio->object());
    }

    // A pager of `pages` pages, 1000 units wide each, in a 1000-unit view,
    // with page buttons and a background; opened as the menu scene.
    MenuManager* openPager(int pages, int mode) {
        json content = json::array();
        for (int i = 0; i < pages; ++i)
            content.push_back({{"name", "Page" + std::to_string(i)},
                               {"components", {{{"type", "RectTransform"}, {"sizeDelta", {1000, 600}}}}}});
        json sprites = json::array();
        for (int i = 0; i < pages; ++i) sprites.push_back(kPictures[i % 8]);
        json button = {{"components", {{{"type", "RectTransform"}, {"sizeDelta", {100, 100}}},
                                        {{"type", "Image"}, {"raycastTarget", true}},
                                        {{"type", "Button"}}}}};
        json next = button, pre = button;
        next["name"] = "Next";
        pre["name"] = "Pre";
        json bg = {{"name", "BG"},
                   {"components", {{{"type", "RectTransform"}, {"sizeDelta", {1920, 1080}}},
                                   {{"type", "Image"}},
                                   {{"type", "TweenAnimation"}, {"animationType", "Fade"}, {"from", true},
                                    {"endAlpha", 0}, {"duration", 0.3}}}}};
        // The component fields refer to other objects by path, such as Canvas/Pager/Content.
        // Renaming an object or moving it in the tree means changing these strings and the lookups
        // in the helpers and tests as well.
        json pager = {
            {"name", "Pager"},
            {"components",
             {{{"type", "RectTransform"}, {"sizeDelta", {1000, 600}}},
              {{"type", "Image"}, {"raycastTarget", true}},
              {{"type", "ScrollRect"}, {"content", "Canvas/Pager/Content"}},
              {{"type", "MenuManager"}, {"listItem", "Canvas/Pager/Content"}, {"changeBG", mode},
               {"nextPage", "Canvas/Next"}, {"prePage", "Canvas/Pre"}, {"listBG", "Canvas/BG"},
               {"bgSprites", sprites}}}},
            {"children",
             {{{"name", "Content"},
               {"components",
                {{{"type", "RectTransform"}, {"anchorMin", {0, 0.5}}, {"anchorMax", {0, 0.5}}, {"pivot", {0, 0.5}},
                  {"sizeDelta", {1000 * pages, 600}}}}},
               {"children", content}}}}};
        json scene = {{"objects",
                       {{{"name", "Canvas"},
                         {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}}}},
                         {"children", {bg, pager, next, pre}}}}}};
        std::ofstream(dir_ / "content/scenes/pager.json") << scene.dump();
        // Loaded under index 65, so the world takes this file for the menu although the build list
        // names an empty scene there.
        world->loadSceneFileNow("scenes/pager.json", 65);
        // One frame lets the components start; the page positions and the saved page are read by
        // the tests straight after this call.
        world->frame(0.02);
        return world->findByPath("Canvas/Pager")->getComponent<MenuManager>();
    }
    // Looked up anew on each call, so it belongs to the pager that is open now.
    ScrollRect& scroll() { return *world->findByPath("Canvas/Pager")->getComponent<ScrollRect>(); }
    bool shown(const char* path) { return world->findByPath(path)->activeSelf(); }
    const Sprite* background() { return world->findByPath("Canvas/BG")->getComponent<Image>()->sprite.get(); }
    // Tests compare sprites by pointer, which relies on loading the same path twice giving the
    // same sprite.
    const Sprite* picture(int page) { return world->assets().load<Sprite>(kPictures[page]).get(); }
    // A drag from the view's position `from` released at `to`.
    void drag(MenuManager* m, float from, float to) {
        // The pager gets empty event data, so what it learns of the drag is where the view stands
        // at the begin and at the end. Each position must therefore be set before its handler is
        // called.
        scroll().setHorizontalNormalizedPosition(from);
        m->onBeginDrag({});
        scroll().setHorizontalNormalizedPosition(to);
        m->onEndDrag({});
    }
    void settle() { run(3); }

    AudioManager* audio = nullptr;
};

// Eight pages of 1000 units in a 1000-unit view leave 7000 units to scroll, so page 3 sits at 3000
// / 7000 = 3 / 7. pageIndex holds the last index, 7, and not the number of pages.
TEST_F(LevelSelectTest, EightPagesSitAtSevenths) {
    MenuManager* m = openPager(8, 0);
    ASSERT_EQ(m->listPageValue.size(), 8u);
    EXPECT_EQ(m->pageIndex, 7);
    for (int b = 0; b < 8; ++b) EXPECT_FLOAT_EQ(m->listPageValue[static_cast<size_t>(b)], b / 7.0f);
    EXPECT_EQ(m->listPageValue.front(), 0.0f);
    EXPECT_EQ(m->listPageValue.back(), 1.0f);
    EXPECT_EQ(m->smooting, m->normalSpeed);
}

TEST_F(LevelSelectTest, AnyDragTurnsOnePageInItsDirection) {
    struct Case {
        int page;
        float by;   // how far the finger moved the view
        int ends;
    };
    const float step = 1 / 7.0f;
    // The expected pages follow from taking the page nearest the release point and going one
    // further in the drag's direction. From page 2 by 1.8 steps the view is at 3.8, nearest to 4,
    // so it ends on 5; from page 3 by -0.4 it is at 2.6, nearest to 3, so it ends on 2.
    const Case cases[] = {
        {3, +0.001f, 4}, {3, -0.001f, 2}, {3, +0.4f * step, 4}, {3, -0.4f * step, 2},
        {3, 0, 2},             // released where it began: one page back
        {0, 0, 0},             // ... but not before the first
        {0, -0.001f, 0}, {0, +0.001f, 1}, {7, -0.001f, 6},
        {7, +0.001f, 6},       // the view cannot pass its end: as a release where it began
        {2, +1.8f * step, 5},  // a long drag goes on one page from where the finger left it
    };
    MenuManager* m = openPager(8, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " by " + std::to_string(c.by));
        // One pager serves all cases, so both the page and the target are put back by hand;
        // otherwise a case would start from where the last one ended.
        m->nowindex = static_cast<float>(c.page);
        m->m_targetPos = m->listPageValue[static_cast<size_t>(c.page)];
        const float start = c.page * step;
        drag(m, start, start + c.by);
        EXPECT_EQ(m->nowindex, c.ends);
        EXPECT_EQ(m->m_targetPos, m->listPageValue[static_cast<size_t>(c.ends)]);
        settle();
        EXPECT_NEAR(scroll().horizontalNormalizedPosition(), m->m_targetPos, 1e-3);
    }
}

TEST_F(LevelSelectTest, TheViewEasesWithoutOvershootAndStandsStillWhilePausedOrDragged) {
    MenuManager* m = openPager(8, 0);
    m->BtnRightGo();
    float last = scroll().horizontalNormalizedPosition();
    // Sixty frames of 0.02 seconds give the easing 1.2 seconds. Each frame may only bring the view
    // nearer to the target, with 1e-6 allowed for rounding.
    for (int i = 0; i < 60; ++i) {
        world->frame(0.02);
        const float p = scroll().horizontalNormalizedPosition();
        EXPECT_GE(p, last);
        EXPECT_LE(p, m->m_targetPos + 1e-6f);
        last = p;
    }
    EXPECT_NEAR(last, 1 / 7.0f, 1e-3);
    // Moves the target on to 2 / 7 while the view is still at 1 / 7, so there is a distance to
    // cover and standing still proves something.
    m->BtnRightGo();
    world->time().timeScale = 0;
    run(0.5);
    EXPECT_NEAR(scroll().horizontalNormalizedPosition(), 1 / 7.0f, 1e-3);
    world->time().timeScale = 1;
    // Time runs again here, so the drag that has begun and not ended is all that holds the view
    // back.
    m->onBeginDrag({});
    run(0.5);
    EXPECT_NEAR(scroll().horizontalNormalizedPosition(), 1 / 7.0f, 1e-3);
}

TEST_F(LevelSelectTest, PageButtonsShowExceptAtTheEnds) {
    struct Case {
        int pages;
        int page;  // after the presses
        bool pre, next;
    };
    // Previous hides on page 0 and next on the last page, but a lone page, which is both, still
    // shows next.
    const Case cases[] = {{8, 0, false, true}, {8, 3, true, true}, {8, 7, true, false}, {1, 0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, page " + std::to_string(c.page));
        MenuManager* m = openPager(c.pages, 0);
        // Clicks the real button. The scene file gives it no listener, so a page turn also shows
        // that the pager has connected it.
        for (int i = 0; i < c.page; ++i) world->findByPath("Canvas/Next")->getComponent<Button>()->click();
        world->frame(0.02);
        EXPECT_EQ(m->nowindex, c.page);
        EXPECT_EQ(shown("Canvas/Pre"), c.pre);
        EXPECT_EQ(shown("Canvas/Next"), c.next);
    }
    // A single page: next keeps it, and so does previous.
    MenuManager* m = openPager(1, 0);
    // With one page, dividing by the number of gaps would be 0 / 0. Comparing the target with 0
    // also rules out a value that is not a number.
    m->BtnRightGo();
    m->BtnLeftGo();
    EXPECT_EQ(m->nowindex, 0);
    EXPECT_EQ(m->m_targetPos, 0.0f);
    // Past either end the buttons stay on the end page.
    m = openPager(8, 0);
    // Ten presses are more than the seven steps between the ends, so the surplus ones must be held
    // at the end page.
    for (int i = 0; i < 10; ++i) m->BtnRightGo();
    EXPECT_EQ(m->nowindex, 7);
    for (int i = 0; i < 10; ++i) m->BtnLeftGo();
    EXPECT_EQ(m->nowindex, 0);
}

TEST_F(LevelSelectTest, TheSavedPageOpensAtOnce) {
    // The mode picks the variable: 0 reads ScrollIndex, 1 reads FashionPosX and 2 reads neither. A
    // saved value out of range goes to the nearest page there is, so 40 among 11 pages opens page
    // 10 and -2 opens page 0.
    struct Case {
        int mode;
        int pages;
        const char* variable;
        int saved;
        int opens;
    };
    const Case cases[] = {
        {0, 8, "ScrollIndex", 3, 3},
        {0, 8, "ScrollIndex", 9, 7},    // past the last level page
        {0, 8, "ScrollIndex", -2, 0},   // an edited record
        {0, 2, "ScrollIndex", 5, 1},    // fewer pages than groups
        {1, 11, "FashionPosX", 9, 9},   // the skin pager has no limit of 7
        {1, 11, "FashionPosX", 40, 10},
        {2, 8, "ScrollIndex", 3, 0},    // neither pager
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + " " + std::to_string(c.saved) + " in mode " + std::to_string(c.mode));
        openScene(3);  // the last pager has saved its page as it went
        data().set(c.variable, c.saved);
        MenuManager* m = openPager(c.pages, c.mode);
        EXPECT_EQ(m->nowindex, c.opens);
        // No easing from the left end: the view is there on the first frame.
        EXPECT_NEAR(scroll().horizontalNormalizedPosition(), m->listPageValue[static_cast<size_t>(c.opens)], 1e-4);
    }
}

TEST_F(LevelSelectTest, OnlyTheLevelPagerSwapsTheBackground) {
    // Must be set before the pager opens, since the saved page is read at the start.
    data().set("ScrollIndex", 2);
    MenuManager* m = openPager(8, 0);
    EXPECT_EQ(background(), picture(2));
    auto* fade = world->findByPath("Canvas/BG")->getComponent<TweenAnimation>();
    EXPECT_TRUE(fade->isPlaying());
    m->BtnRightGo();
    EXPECT_EQ(background(), picture(3));
    // Starts at page 3, where the press has taken the pager, and moves slightly right, so page 4
    // and its picture follow.
    drag(m, 3 / 7.0f, 3 / 7.0f + 0.01f);
    EXPECT_EQ(background(), picture(4));

    // Set while the level pager is still open. What that pager saves on its way out leaves
    // FashionPosX alone, so the new one opens on page 2.
    data().set("FashionPosX", 2);
    m = openPager(8, 1);
    EXPECT_EQ(background(), nullptr);
    m->BtnRightGo();
    EXPECT_EQ(background(), nullptr);
    // ListBGOn sets it in any mode and fades it in to opaque white.
    world->findByPath("Canvas/BG")->getComponent<Image>()->color = {1, 1, 1, 0};
    // The press above has moved the skin pager from page 2 to 3, so picture 3 is expected.
    m->ListBGOn();
    EXPECT_EQ(background(), picture(3));
    // The alpha was set to 0 and still reaches 1 with time stopped, so this fade must run on
    // unscaled time.
    world->time().timeScale = 0;
    run(0.6);
    EXPECT_FLOAT_EQ(world->findByPath("Canvas/BG")->getComponent<Image>()->color.a, 1.0f);
}

TEST_F(LevelSelectTest, ThePageIsSavedWhenTheMenuGoesOrPausesButNotOnResume) {
    MenuManager* m = openPager(8, 0);
    m->BtnRightGo();
    m->BtnRightGo();
    // The whole stored string is compared, so a resume that wrote even one changed value would
    // show.
    const std::string before = prefs().getString("PlayerDataSlot1");
    m->onApplicationPause(false);
    EXPECT_EQ(prefs().getString("PlayerDataSlot1"), before);
    m->onApplicationPause(true);
    // Reading the record back replaces the values in memory, so the checks see what was stored.
    GameDataManager::S()->LoadPlayerData();
    EXPECT_EQ(data().get<int>("ScrollIndex"), 2);
    // No frame has run since the two presses, so the view has not eased to page 2 yet; the
    // position saved is that of the target.
    EXPECT_FLOAT_EQ(data().get<float>("ScrollPosX"), 2 / 7.0f);

    m->BtnRightGo();
    openScene(3);  // leaving the menu destroys the pager
    GameDataManager::S()->LoadPlayerData();
    EXPECT_EQ(data().get<int>("ScrollIndex"), 3);

    m = openPager(11, 1);
    m->BtnRightGo();
    // The skin pager must leave the level pager's position alone, so it is noted here to be
    // compared after the save.
    const float posX = data().get<float>("ScrollPosX");
    m->onApplicationQuit();
    GameDataManager::S()->LoadPlayerData();
    EXPECT_EQ(data().get<int>("FashionPosX"), 1);
    EXPECT_EQ(data().get<float>("ScrollPosX"), posX);

    m = openPager(8, 2);
    m->BtnRightGo();
    // Taken after openPager(), because opening this pager destroys the skin pager, which saves on
    // its way out. From here neither a pause nor leaving the scene may change the record in mode
    // 2.
    const std::string last = prefs().getString("PlayerDataSlot1");
    m->onApplicationPause(true);
    openScene(3);
    EXPECT_EQ(prefs().getString("PlayerDataSlot1"), last);
}

TEST_F(LevelSelectTest, TheMenuRecountsTheStarsWhenItOpens) {
    records()[1] = "111";
    records()[2] = "101";
    data().set("CurStarIndex", 1);
    data().set("NeedStarCount", 0);
    openPager(8, 0);
    // Each 1 in a record is a star: "111" gives 3 and "101" gives 2. The stars needed come from
    // the table entry at CurStarIndex, here 1.
    EXPECT_EQ(data().get<int>("StarCount"), 5);
    EXPECT_EQ(data().get<int>("NeedStarCount"), GameDataManager::S()->starCounts[1]);
}

// --- level buttons ---

class LevelButtonTest : public LevelSelectTest {
protected:
    // Returns a started level button in a freshly opened menu scene. The caller must set the
    // level's record first, because the look is decided during the frame that runs at the end.
    LevelItemCtr* levelButton(int sceneIndex) {
        openScene(65);
        Object* b = world->createObject("Level" + std::to_string(sceneIndex));
        b->addComponent<Image>();
        b->addComponent<Button>();
        Object* label = world->createObject("Text", &b->transform());
        Object* stars = world->createObject("Stars", &b->transform());
        Object* icons[3];
        for (int k = 0; k < 3; ++k) icons[k] = world->createObject("Star" + std::to_string(k + 1), &stars->transform());
        auto* item = b->addComponent<LevelItemCtr>();
        item->sceneIndex = sceneIndex;
        item->levelText = label->addComponent<Text>()->ref<Text>();
        // A text that is neither empty nor a number, so the button has to replace it in the locked
        // case as well as the unlocked one.
        item->levelText->setText("?");
        item->stars = stars->ref();
        item->star1 = icons[0]->ref();
        item->star2 = icons[1]->ref();
        item->star3 = icons[2]->ref();
        item->lockedImg = world->assets().load<Sprite>("sprites/ui/star_slot.json");
        item->unlockedImg = world->assets().load<Sprite>("sprites/ui/button_orange.json");
        item->inter2 = click;
        // Runs only after all the fields are filled, as the button uses them when it starts.
        world->frame(0.02);
        return item;
    }
    // The order of the names matters: the energy panel has to be child 1, where the click test
    // looks for it. All start hidden, so a panel that shows has been opened by the click.
    Object* shopCanvas() {
        Object* shop = world->createObject("IAPCanvas");
        for (const char* p : {"MenuBar", "EnergyPanel", "CoinPanel"})
            world->createObject(p, &shop->transform())->setActive(false);
        return shop;
    }
    std::shared_ptr<AudioClip> click = silentClip();
};

TEST_F(LevelButtonTest, TheRecordSetsTheLook) {
    struct Case {
        int scene;
        const char* record;
        bool locked;
        bool s1, s2, s3;
    };
    // A lone "0" means locked, while "000" is an open level without stars. Otherwise each position
    // stands for its own star, so "101" lights the first and third. Scene 9 has a null entry in
    // the build list and stays locked whatever its record says.
    const Case cases[] = {
        {2, "0", true, false, false, false},    {2, "000", false, false, false, false},
        {2, "101", false, true, false, true},   {2, "111", false, true, true, true},
        {2, "1", false, true, false, false},    // a short record shows what it has
        {9, "111", true, false, false, false},  // no scene in the build yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("level ") + std::to_string(c.scene) + " record " + c.record);
        records()[static_cast<size_t>(c.scene)] = c.record;
        LevelItemCtr* item = levelButton(c.scene);
        EXPECT_EQ(item->levelRecord, c.record);
        EXPECT_EQ(item->levelText->text(), c.locked ? "" : std::to_string(c.scene));
        EXPECT_EQ(item->stars->activeSelf(), !c.locked);
        EXPECT_EQ(item->image->sprite, c.locked ? item->lockedImg : item->unlockedImg);
        EXPECT_EQ(item->button->interactable(), !c.locked);
        // A locked button hides the parent of the three stars, so their own state is not checked.
        if (c.locked) continue;
        EXPECT_EQ(item->star1->activeSelf(), c.s1);
        EXPECT_EQ(item->star2->activeSelf(), c.s2);
        EXPECT_EQ(item->star3->activeSelf(), c.s3);
    }
}

TEST_F(LevelButtonTest, ALockedButtonTakesNoTap) {
    records()[4] = "0";
    LevelItemCtr* item = levelButton(4);
    data().set("Energy", 3);
    // The listener is connected by hand, so only the button being not interactable keeps the click
    // from reaching the handler.
    item->button->onClick.addListener([item] { item->OnLevelItemClick(); });
    EXPECT_FALSE(item->button->click());
    // Longer than the wait of about one second before a level opens, so a load that was started
    // would have happened by now.
    run(1.5);
    EXPECT_EQ(world->activeSceneIndex(), 65);
    EXPECT_EQ(data().get<int>("Energy"), 3);
}

TEST_F(LevelButtonTest, AClickSpendsOneEnergyOrOpensTheEnergyPanel) {
    struct Case {
        int energy;
        int energyAfter;
        bool panel;
        int scene;  // 1.5 s later
    };
    // Zero and a negative count both open the panel, and the count stays as it was: -2 is not
    // reset to 0.
    const Case cases[] = {{1, 0, false, 3}, {4, 3, false, 3}, {0, 0, true, 65}, {-2, -2, true, 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE("energy " + std::to_string(c.energy));
        records()[3] = "100";
        data().set("Energy", c.energy);
        // The data is reloaded after the click. Without this save, a case that spends nothing
        // could read back an older energy value.
        GameDataManager::S()->SavePlayerData();
        LevelItemCtr* item = levelButton(3);
        Object* shop = shopCanvas();
        // A level that opens takes the menu scene and this canvas with it.
        const Ref<Object> shopAlive = shop->ref();
        auto channel = SignalChannel::create("levelItem");
        item->animationSignal = channel;
        std::vector<bool> raised;
        channel->add([&](const SignalEvent& e) {
            // Only a global signal sent by this button's own transform counts, and a click that
            // pays must raise exactly one, with true.
            if (e.global && e.sender == &item->transform()) raised.push_back(e.arg(0).as<bool>());
        });
        // The audio manager outlives the cases, so the click is counted as a difference and not as
        // a total. It sounds even when the energy is lacking.
        const size_t sounds = audio->soundSource()->oneShotsPlaying();
        item->OnLevelItemClick();
        EXPECT_EQ(audio->soundSource()->oneShotsPlaying(), sounds + 1);
        // Spent and saved before the wait begins.
        GameDataManager::S()->LoadPlayerData();
        EXPECT_EQ(data().get<int>("Energy"), c.energyAfter);
        EXPECT_EQ(shop->transform().child(1)->object().activeSelf(), c.panel);
        EXPECT_EQ(raised, c.panel ? std::vector<bool>{} : std::vector<bool>{true});
        // A second tap while the level loads costs nothing more.
        item->OnLevelItemClick();
        EXPECT_EQ(data().get<int>("Energy"), c.energyAfter);
        // The menu is still active at 0.9 seconds and the level is open by 1.5, so the wait ends
        // between the two.
        run(0.9);
        EXPECT_EQ(world->activeSceneIndex(), 65);
        run(0.6);
        EXPECT_EQ(world->activeSceneIndex(), c.scene);
        // When no level has opened the canvas is still there; removing it leaves the next case
        // with only its own shop to find.
        if (Object* left = shopAlive.get()) world->destroyImmediate(left);
    }
}

TEST_F(LevelButtonTest, EnteringFadesTheMaskInOverTheWait) {
    Object* canvas = world->createObject("LoadIngCanvas");
    auto* mask = canvas->addComponent<FullScreenMask>();
    mask->image = world->createObject("Mask", &canvas->transform())->addComponent<Image>()->ref<Image>();
    // Hidden to begin with, so the check after the click shows that entering a level turns the
    // mask on.
    mask->image->setEnabled(false);
    records()[2] = "100";
    data().set("Energy", 2);
    LevelItemCtr* item = levelButton(2);
    item->OnLevelItemClick();
    EXPECT_TRUE(mask->image->enabled());
    // Brackets the wait: at 0.98 seconds the mask is almost opaque over the menu, and by 1.08 the
    // level is active.
    run(0.98);
    EXPECT_GT(mask->image->color.a, 0.9f);
    EXPECT_EQ(world->activeSceneIndex(), 65);
    run(0.1);
    EXPECT_EQ(world->activeSceneIndex(), 2);
}

}  // namespace
}  // namespace clamber
