/*
 * Feeds pointer presses, moves and releases into the UI input system and checks who receives them.
 * Some checks ask the raycast directly for the topmost target; the others attach recorders to
 * objects, send input through the fixture and compare the log it gathers. Taking the log also
 * empties it, so each comparison covers only what happened since the last one. The order of
 * entries matters as much as their presence.
 */
#include "ui_fixture.h"

namespace clamber::test {
namespace {

using Log = std::vector<std::string>;

// Canvas points have their origin at the screen's centre, so both helpers add half of 1920 by 1080
// before asking or sending.
class PointerTest : public UiFixture {
protected:
    // The object of the topmost raycast target at a canvas point (overlay
    // canvas at scale 1: screen = canvas point + screen centre).
    std::string topAt(Vec2 p) {
        // A miss becomes an empty name, so hits and misses are compared the same way.
        Graphic* g = world.system<UiInput>()->raycast(world, p + Vec2{960, 540});
        return g ? g->object().name() : "";
    }
    Vec2 at(Vec2 p) { return p + Vec2{960, 540}; }
};

// Back covers x from -200 to 200 and Front from 0 to 200, so 100 lies in both, -100 in Back alone
// and 500 in neither.
TEST_F(PointerTest, TheTopmostTargetTakesThePointer) {
    Object* cv = canvas();
    Object* back = image("Back", cv, {0, 0}, {400, 400});
    Object* front = image("Front", cv, {100, 0}, {200, 200});
    EXPECT_EQ(topAt({100, 0}), "Front");  // later siblings draw over earlier ones
    EXPECT_EQ(topAt({-100, 0}), "Back");
    EXPECT_EQ(topAt({500, 0}), "");

    front->getComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(topAt({100, 0}), "Back");
    front->getComponent<Image>()->raycastTarget = true;
    front->setActive(false);
    EXPECT_EQ(topAt({100, 0}), "Back");
    front->setActive(true);
    back->transform().setAsLastSibling();
    EXPECT_EQ(topAt({100, 0}), "Back");

    // Canvases by sorting order; overlays above world canvases.
    Object* other = canvas("Other");
    // Top lies over both images at the tested point, so only the canvas order decides. As a world
    // canvas it loses even with order 5.
    image("Top", other, {100, 0}, {50, 50});
    other->getComponent<Canvas>()->sortingOrder = 1;
    EXPECT_EQ(topAt({100, 0}), "Top");
    other->getComponent<Canvas>()->sortingOrder = -1;
    EXPECT_EQ(topAt({100, 0}), "Back");
    other->getComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    other->getComponent<Canvas>()->sortingOrder = 5;
    EXPECT_EQ(topAt({100, 0}), "Back");

    // A mask clips its descendants' hits.
    Object* mask = rect("Mask", cv, {-600, 0}, {100, 100});
    mask->addComponent<RectMask>();
    // Wide reaches far beyond the mask, whose y range is -50 to 50. The point at y 200 is inside
    // Wide, so only the mask can make it miss.
    image("Wide", mask, {0, 0}, {1000, 1000});
    EXPECT_EQ(topAt({-600, 0}), "Wide");
    EXPECT_EQ(topAt({-600, 200}), "");
}

TEST_F(PointerTest, PressesGoToTheFirstHandlerUpwards) {
    Object* cv = canvas();
    Object* button = image("Button", cv, {0, 0}, {300, 100});
    presses(button);
    // The icon is the topmost target at this point, so the press has to climb to its parent to
    // find a handler.
    image("Icon", button, {-100, 0}, {50, 50});  // no handlers of its own
    down(at({-100, 0}));
    up(at({-100, 0}));
    EXPECT_EQ(take(), (Log{"Button.down", "Button.up", "Button.click"}));

    // Released outside: no click.
    down(at({0, 0}));
    // The release still goes to the object that was pressed, though the pointer has left it.
    up(at({600, 0}));
    EXPECT_EQ(take(), (Log{"Button.down", "Button.up"}));

    // A disabled handler is skipped; a destroyed target gets nothing.
    button->getComponent<PressRecorder>()->setEnabled(false);
    down(at({0, 0}));
    up(at({0, 0}));
    EXPECT_TRUE(take().empty());
    button->getComponent<PressRecorder>()->setEnabled(true);
    down(at({0, 0}));
    // The button goes while the pointer is still down, and a frame passes before the release,
    // which then leaves no entry.
    world.destroy(button);
    frame();
    up(at({0, 0}));
    EXPECT_EQ(take(), (Log{"Button.down"}));
}

TEST_F(PointerTest, DragsBeginPastTheThreshold) {
    Object* cv = canvas();
    Object* pad = image("Pad", cv, {0, 0}, {400, 400});
    presses(pad);
    drags(pad);
    down(at({0, 0}));
    move(at({5, 0}));  // under 10 pixels
    EXPECT_EQ(take(), (Log{"Pad.down"}));
    // 15 pixels from the press passes the threshold, and this one move yields both the begin and
    // the first drag.
    move(at({15, 0}));
    move(at({30, 10}));
    up(at({30, 10}));
    // The press and drag target are the same object, so the click stands.
    EXPECT_EQ(take(), (Log{"Pad.begin", "Pad.drag", "Pad.drag", "Pad.up", "Pad.click", "Pad.end"}));
    // The release came at the position of the last move, so the pointer's delta is back to zero.
    EXPECT_EQ(world.system<UiInput>()->pointerData(0).delta, Vec2{});

    // With the threshold off, a single pixel is enough to begin.
    pad->getComponent<DragRecorder>()->threshold = false;
    down(at({0, 0}));
    move(at({1, 0}));
    EXPECT_EQ(take(), (Log{"Pad.down", "Pad.begin", "Pad.drag"}));
    EXPECT_EQ(world.system<UiInput>()->pointerData(0).delta, (Vec2{1, 0}));
    up(at({1, 0}));
}

TEST_F(PointerTest, ADragFromAButtonGoesToTheScrollViewAndCancelsTheClick) {
    Object* cv = canvas();
    Object* view = image("View", cv, {0, 0}, {800, 400});
    drags(view);
    Object* item = image("Item", view, {0, 0}, {100, 100});
    presses(item);
    down(at({0, 0}));
    // The item handles presses but not drags, so the drag climbs to the view. As the two differ,
    // the item gets its up as soon as the drag begins, and the final release brings only the
    // view's end.
    move(at({-20, 0}));
    move(at({-40, 0}));
    up(at({-40, 0}));
    EXPECT_EQ(take(), (Log{"Item.down", "View.begin", "Item.up", "View.drag", "View.drag", "View.end"}));
}

TEST_F(PointerTest, EachPointerIsRoutedOnItsOwn) {
    Object* cv = canvas();
    Object* left = image("Left", cv, {-400, 0}, {200, 200});
    Object* right = image("Right", cv, {400, 0}, {200, 200});
    presses(left);
    presses(right);
    drags(left)->threshold = false;
    // Both presses are handed in before one frame runs, and the log keeps the order in which they
    // were sent.
    input().pointerDown(1, at({-400, 0}));
    input().pointerDown(2, at({400, 0}));
    frame();
    // One frame carries a drag for pointer 1 and a release for pointer 2. Right still gets its
    // click, as the other pointer's drag doesn't touch its press.
    input().pointerMove(1, at({-380, 0}));
    input().pointerUp(2, at({400, 0}));
    frame();
    up(at({-380, 0}), 1);
    EXPECT_EQ(take(), (Log{"Left.down", "Right.down", "Left.begin", "Left.drag", "Right.up", "Right.click",
                           "Left.up", "Left.click", "Left.end"}));
}

TEST_F(PointerTest, EventTriggerRaisesContentEvents) {
    Object* cv = canvas();
    Object* area = image("Area", cv, {0, 0}, {200, 200});
    auto* t = area->addComponent<EventTrigger>();
    // The listeners write to the same log as the recorders. None listens for drag moves or clicks,
    // so the 50 pixel move shows up only as "begin".
    t->onPointerDownEvent.addListener([&] { log.push_back("down"); });
    t->onPointerUpEvent.addListener([&] { log.push_back("up"); });
    t->onBeginDragEvent.addListener([&] { log.push_back("begin"); });
    t->onEndDragEvent.addListener([&] { log.push_back("end"); });
    down(at({0, 0}));
    move(at({50, 0}));
    up(at({50, 0}));
    EXPECT_EQ(take(), (Log{"down", "begin", "up", "end"}));
}

}  // namespace
}  // namespace clamber::test
