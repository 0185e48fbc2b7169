/*
 * Presses, drags and sets buttons, sliders and scroll views, and checks their values, events and
 * looks. Pointer positions are given from the screen's centre, where the widgets sit, and the
 * fixture's pointer helpers run a frame after each event. Listeners count the events, so a test
 * sees a missing notification as well as one too many.
 */
#include <cmath>

#include "ui_fixture.h"

namespace clamber::test {
namespace {

class WidgetTest : public UiFixture {
protected:
    // The canvas scale is 1 on the 1920x1080 screen, so an offset in canvas units from the centre
    // is the same number of pixels.
    Vec2 at(Vec2 p) { return p + Vec2{960, 540}; }
};

TEST_F(WidgetTest, ButtonClicksOnlyWhileInteractableAndShowsItsState) {
    Object* cv = canvas();
    Object* o = image("Play", cv, {0, 0}, {300, 100});
    auto* b = o->addComponent<Button>();
    auto* img = o->getComponent<Image>();
    auto pressed = Sprite::fromTexture(Texture::create(2, 2));
    // The image has no sprite of its own, so its active sprite is null again once the button is
    // released.
    b->pressedSprite = pressed;
    int clicks = 0;
    b->onClick.addListener([&] { ++clicks; });

    down(at({0, 0}));
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(img->tint(), b->pressedColor);
    EXPECT_EQ(img->activeSprite(), pressed.get());
    up(at({0, 0}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(img->tint(), b->normalColor);
    EXPECT_EQ(img->activeSprite(), nullptr);

    b->setInteractable(false);
    frame();
    EXPECT_EQ(img->tint(), b->disabledColor);
    down(at({0, 0}));
    EXPECT_FALSE(b->isPressed());
    up(at({0, 0}));
    // click() reports whether it pressed the button; a refusal returns false and does not reach
    // the listener.
    EXPECT_FALSE(b->click());
    EXPECT_EQ(clicks, 1);

    // Automation's "Click" operation presses it like a tap.
    b->setInteractable(true);
    std::string why;
    EXPECT_TRUE(callOperation(*b, "Click", json(), &why)) << why;
    EXPECT_EQ(clicks, 2);
    o->setActive(false);
    // The button is interactable again here, so it is the inactive object alone that refuses the
    // press.
    EXPECT_FALSE(b->click());
    EXPECT_EQ(clicks, 2);
}

TEST_F(WidgetTest, SliderValueIsClampedAndMovesItsParts) {
    Object* cv = canvas();
    Object* s = image("Slider", cv, {0, 0}, {400, 40});
    // With a size of zero the fill's width comes entirely from the distance between its anchors.
    Object* fill = image("Fill", s, {0, 0}, {0, 0});
    Object* handle = image("Handle", s, {0, 0}, {20, 40});
    auto* sl = s->addComponent<Slider>();
    sl->fillRect = fill->getComponent<RectTransform>()->ref<RectTransform>();
    sl->handleRect = handle->getComponent<RectTransform>()->ref<RectTransform>();
    int changes = 0;
    sl->onValueChanged.addListener([&] { ++changes; });

    struct Case {
        float in, out;
    };
    // NaN reads as 0. It follows 1, so it counts as a change and gives the fourth event.
    for (Case c : {Case{0.25f, 0.25f}, Case{-0.5f, 0}, Case{2, 1}, Case{NAN, 0}}) {
        sl->setValue(c.in);
        EXPECT_EQ(sl->value(), c.out);
        EXPECT_EQ(fill->getComponent<RectTransform>()->anchorMax().x, c.out);
        EXPECT_EQ(handle->getComponent<RectTransform>()->anchorMin().x, c.out);
    }
    EXPECT_EQ(changes, 4);  // 0.25, 0, 1, 0
    // Setting the value it already has raises no event.
    sl->setValue(0);
    EXPECT_EQ(changes, 4);
    frame();
    EXPECT_NEAR(fill->getComponent<RectTransform>()->size().x, 0, 1e-4f);

    // Pressing and dragging set the value along the slider (no drag threshold).
    down(at({-100, 0}));
    EXPECT_NEAR(sl->value(), 0.25f, 1e-4f);
    move(at({102, 0}));
    EXPECT_NEAR(sl->value(), 0.755f, 1e-4f);
    up(at({102, 0}));
    frame();
    EXPECT_NEAR(fill->getComponent<RectTransform>()->size().x, 302, 1e-2f);

    sl->setInteractable(false);
    // Had the press been accepted, the left end would have set the value to 0.
    down(at({-200, 0}));
    up(at({-200, 0}));
    EXPECT_NEAR(sl->value(), 0.755f, 1e-4f);
}

TEST_F(WidgetTest, ScrollViewPositionsAndDrags) {
    Object* cv = canvas();
    Object* view = image("View", cv, {0, 0}, {800, 400});
    // Anchored and pivoted at the left edge, so x = 0 shows the start and the scroll range is 3200
    // - 800 = 2400 to the left.
    Object* content = rect("Content", view, {0, 0}, {3200, 400}, {0, 0.5f}, {0, 0.5f}, {0, 0.5f});
    auto* item = image("Item", content, {0, 0}, {100, 100})->addComponent<Button>();
    auto* sr = view->addComponent<ScrollRect>();
    sr->content = content->getComponent<RectTransform>()->ref<RectTransform>();
    auto& cr = *content->getComponent<RectTransform>();
    int begins = 0, ends = 0, changes = 0, clicks = 0;
    item->onClick.addListener([&] { ++clicks; });
    sr->onBeginDragEvent.addListener([&] { ++begins; });
    sr->onEndDragEvent.addListener([&] { ++ends; });
    sr->onValueChanged.addListener([&] { ++changes; });
    frame();

    struct Case {
        float set, read, contentX;
    };
    // Half of the range puts the content at -1200. Values outside 0..1 are clamped, and the first
    // 0 and the 2 leave the position where it was, so five calls give three events.
    for (Case c : {Case{0, 0, 0}, Case{0.5f, 0.5f, -1200}, Case{1, 1, -2400}, Case{2, 1, -2400}, Case{-1, 0, 0}}) {
        sr->setHorizontalNormalizedPosition(c.set);
        EXPECT_NEAR(sr->horizontalNormalizedPosition(), c.read, 1e-5f) << c.set;
        EXPECT_NEAR(cr.anchoredPosition().x, c.contentX, 1e-3f) << c.set;
    }
    EXPECT_EQ(changes, 3);  // 0.5, 1, 0

    // The content follows the finger one to one, clamped at the ends, and a
    // press on an item inside still drags the view.
    sr->setHorizontalNormalizedPosition(0.5f);
    // At 0.5 the item's centre is at -400 - 1200 + 1600 = 0, right under the press.
    down(at({0, 0}));
    move(at({-100, 0}));
    EXPECT_TRUE(sr->isDragging());
    move(at({-240, 0}));
    // From -1200 the content has moved by the full 240 to -1440, and 1440 / 2400 = 0.6. The travel
    // before the drag began is not lost.
    EXPECT_NEAR(sr->horizontalNormalizedPosition(), 0.6f, 1e-4f);
    move(at({-5000, 0}));
    EXPECT_NEAR(sr->horizontalNormalizedPosition(), 1, 1e-5f);
    up(at({-5000, 0}));
    EXPECT_FALSE(sr->isDragging());
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    // The press began on the item, but having become a drag it does not click it.
    EXPECT_EQ(clicks, 0);

    // Content no wider than the view stays put.
    cr.setSizeDelta({600, 400});
    sr->setHorizontalNormalizedPosition(0);
    Vec2 before = cr.anchoredPosition();
    // Content of 600 in a view of 800 leaves no range to scroll, so the new position has no
    // effect.
    sr->setHorizontalNormalizedPosition(0.7f);
    EXPECT_EQ(cr.anchoredPosition(), before);
}

}  // namespace
}  // namespace clamber::test
