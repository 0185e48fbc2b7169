#include "engine/ui/navigation.h"

#include <map>

#include "ui_fixture.h"

namespace clamber::test {
namespace {

// A screen of buttons as the menus lay them out: a row of three, one below
// the middle, a slider under it, and a panel that can cover them all with
// a button of its own.
class NavigationTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        Object* cv = canvas();
        for (auto [name, pos] : {std::pair{"Left", Vec2{-500, 200}},
                                 {"Middle", Vec2{0, 200}},
                                 {"Right", Vec2{500, 200}},
                                 {"Below", Vec2{40, -50}}})
            add(button(name, cv, pos));
        Object* s = image("Volume", cv, {0, -250}, {400, 60});
        slider = s->addComponent<Slider>();
        slider->setValueWithoutNotify(0.5f);
        cover = image("Cover", cv, {0, 0}, {1920, 1080});
        add(button("Close", cover, {0, -300}));
        cover->setActive(false);
        frame();
        nav = world.system<UiNavigation>();
        ASSERT_TRUE(nav);
    }
    Button* button(const std::string& name, Object* parent, Vec2 pos) {
        Button* b = image(name, parent, pos, {300, 120})->addComponent<Button>();
        b->onClick.addListener([this, name] { log.push_back(name); });
        return b;
    }
    void add(Button* b) { buttons[b->object().name()] = b; }
    void key(Key k) {
        input().keyDown(k);
        frame();
        input().keyUp(k);
        frame();
    }
    std::string focused() const {
        Selectable* s = nav->focused();
        return s && nav->shown() ? s->object().name() : "";
    }

    UiNavigation* nav = nullptr;
    Slider* slider = nullptr;
    Object* cover = nullptr;
    std::map<std::string, Button*> buttons;
};

TEST_F(NavigationTest, ArrowsWalkTheButtonsAndEnterPressesTheFocusedOne) {
    EXPECT_EQ(focused(), "");
    key(Key::Right);  // the first press shows the focus, nearest the centre
    EXPECT_EQ(focused(), "Below");
    struct Step {
        Key key;
        const char* then;
    };
    for (Step s : {Step{Key::Up, "Middle"},
                   {Key::Left, "Left"},
                   {Key::Left, "Left"},
                   {Key::Right, "Middle"},
                   {Key::PadRight, "Right"},
                   {Key::Down, "Below"},
                   {Key::Down, "Volume"},
                   {Key::PadUp, "Below"}}) {
        key(s.key);
        EXPECT_EQ(focused(), s.then) << keyName(s.key);
    }
    EXPECT_TRUE(log.empty());
    key(Key::Enter);
    key(Key::Up);
    key(Key::PadA);
    EXPECT_EQ(take(), (std::vector<std::string>{"Below", "Middle"}));

    // A focused slider takes left and right as steps of its value.
    key(Key::Down), key(Key::Down);
    EXPECT_EQ(focused(), "Volume");
    key(Key::Right);
    EXPECT_FLOAT_EQ(slider->value(), 0.6f);
    key(Key::PadLeft), key(Key::Left);
    EXPECT_FLOAT_EQ(slider->value(), 0.4f);

    // A pointer press hides the focus; the next key brings it back where it was.
    down({100, 100});
    up({100, 100});
    EXPECT_EQ(focused(), "");
    key(Key::Up);
    EXPECT_EQ(focused(), "Volume");
}

TEST_F(NavigationTest, OnlyWhatIsOnTopAndUsableTakesTheFocus) {
    key(Key::Up);
    key(Key::Up);
    EXPECT_EQ(focused(), "Middle");
    // A panel over everything takes the focus to its own button at once.
    cover->setActive(true);
    frame();
    EXPECT_EQ(focused(), "Close");
    key(Key::Up), key(Key::Left);
    EXPECT_EQ(focused(), "Close");
    key(Key::Enter);
    cover->setActive(false);
    frame();
    EXPECT_EQ(focused(), "Below");
    // Switched off, not interactable or not navigable: passed over.
    buttons["Middle"]->setEnabled(false);
    buttons["Left"]->setInteractable(false);
    buttons["Right"]->navigable = false;
    key(Key::Up);
    EXPECT_EQ(focused(), "Below");
    EXPECT_EQ(take(), std::vector<std::string>{"Close"});
}

TEST_F(NavigationTest, AButtonsOwnKeysPressItWhileItIsReachable) {
    Button* pause = buttons["Right"];
    pause->navigable = false;
    pause->keys = {Key::Escape, Key::PadStart};
    buttons["Close"]->keys = {Key::Escape};
    key(Key::Escape);
    key(Key::PadStart);
    EXPECT_EQ(take(), (std::vector<std::string>{"Right", "Right"}));
    EXPECT_EQ(focused(), "");  // pressed without showing a focus
    cover->setActive(true);
    frame();
    key(Key::Escape);  // the panel's button, not the covered one
    key(Key::PadStart);
    EXPECT_EQ(take(), std::vector<std::string>{"Close"});
}

TEST_F(NavigationTest, ButtonKeysComeFromContentByName) {
    json defs = json::parse(R"([{"name": "Pause", "components": [
        {"type": "Button", "keys": ["Escape", "PadStart"], "navigable": false}]}])");
    BuiltObjects built = buildObjects(world, world.assets(), defs, "scene.json");
    Button* b = built.roots[0]->getComponent<Button>();
    EXPECT_EQ(b->keys, (std::vector<Key>{Key::Escape, Key::PadStart}));
    EXPECT_FALSE(b->navigable);
    json bad = json::parse(R"([{"name": "Pause", "components": [{"type": "Button", "keys": ["Esc"]}]}])");
    try {
        buildObjects(world, world.assets(), bad, "scene.json");
        ADD_FAILURE() << "accepted a key with no name";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("Button.keys"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("unknown key 'Esc'"), std::string::npos) << e.what();
        EXPECT_EQ(e.object, "Pause");
    }
}

TEST_F(NavigationTest, HeldNavigationReadsNoKeys) {
    nav->hold(true);
    key(Key::Up), key(Key::Enter);
    EXPECT_EQ(focused(), "");
    nav->hold(false);
    key(Key::Up), key(Key::Enter);
    EXPECT_EQ(take(), std::vector<std::string>{"Below"});
}

// Buttons scrolled out of a scroll view are reached, and brought into sight.
TEST_F(NavigationTest, AFocusedButtonOutOfTheScrollViewScrollsIntoSight) {
    for (auto& [name, b] : buttons) b->object().setActive(false);
    slider->object().setActive(false);
    Object* view = image("View", world.findByPath("Canvas"), {-100, 0}, {800, 200});
    view->addComponent<RectMask>();
    Object* content = rect("Content", view, {0, 0}, {2400, 200}, {0, 0.5f}, {0, 0.5f}, {0, 0.5f});
    auto* scroll = view->addComponent<ScrollRect>();
    scroll->content = content->getComponent<RectTransform>()->ref<RectTransform>();
    for (int i = 0; i < 6; ++i)
        button("Item" + std::to_string(i), content, {-1000.0f + 400 * i, 0});
    frame();
    key(Key::Right);
    EXPECT_EQ(focused(), "Item1");  // nearest the centre of the screen
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0);
    for (int i = 0; i < 4; ++i) key(Key::Right);
    EXPECT_EQ(focused(), "Item5");
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 1);
    key(Key::Enter);
    EXPECT_EQ(take(), std::vector<std::string>{"Item5"});
}

}  // namespace
}  // namespace clamber::test
