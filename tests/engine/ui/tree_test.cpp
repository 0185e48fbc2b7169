/*
 * Compares a UiTree that is rebuilt after change upon change with one built from nothing, for both
 * drawing order and layout. The kept tree can reuse what it learned in earlier builds, and the
 * fresh one serves as the reference. Whenever both are built, the kept one goes first, because
 * building also updates the layout and a fresh build beforehand could hide what the kept tree
 * missed.
 */
#include <functional>

#include "ui_fixture.h"

namespace clamber::test {
namespace {

class UiTreeTest : public UiFixture {};

// The drawn objects in drawing order, each with its clip.
std::vector<std::string> listed(const UiTree& t) {
    std::vector<std::string> out;
    for (const UiElement& e : t.elements) {
        std::string s = e.component->object().name();
        // A negative index means the element is not clipped; otherwise it points into the tree's
        // clips.
        if (e.clip >= 0) {
            // The clip's numbers are cut to whole units, so differences within one unit do not
            // show in the list.
            const Rect& c = t.clips[size_t(e.clip)];
            s += " in " + std::to_string(int(c.x)) + "," + std::to_string(int(c.y)) + " " +
                 std::to_string(int(c.width)) + "x" + std::to_string(int(c.height));
        }
        out.push_back(s);
    }
    return out;
}

// A tree kept from frame to frame lists what a tree built from nothing lists,
// whatever changed in between.
TEST_F(UiTreeTest, AKeptTreeFollowsEveryChangeOfTheHierarchy) {
    Object* cv = canvas();
    Object* a = image("A", cv, {-200, 0}, {300, 300});
    Object* b = image("B", cv, {200, 0}, {100, 100});
    Object* other = canvas("Other");
    image("C", other, {0, 300}, {100, 100});
    // The changes run in order on the same objects and build on each other: the mask can move
    // because the step before added it. Steps that use b must stay ahead of its destruction.
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"nothing", [] {}},
        {"an image added", [&] { image("D", a, {0, 0}, {50, 50}); }},
        {"an object deactivated", [&] { b->setActive(false); }},
        {"and activated again", [&] { b->setActive(true); }},
        {"a graphic disabled", [&] { a->getComponent<Image>()->setEnabled(false); }},
        {"moved under another parent", [&] { b->transform().setParent(&a->transform(), false); }},
        {"moved before its sibling", [&] { b->transform().setAsFirstSibling(); }},
        {"a mask added", [&] { a->addComponent<RectMask>(); }},
        {"the mask moves", [&] { a->transform().translate({40, -30, 0}); }},
        {"the other canvas sorted below", [&] { other->getComponent<Canvas>()->sortingOrder = -1; }},
        {"an object destroyed", [&] { world.destroy(b); }},
        {"the end of that frame", [&] { frame(); }},
        {"a canvas disabled", [&] { other->getComponent<Canvas>()->setEnabled(false); }},
    };
    UiTree kept;
    // Built before the first change, so that the kept tree has an earlier state to bring up to
    // date.
    kept.build(world);
    for (const Change& ch : changes) {
        ch.apply();
        kept.build(world);
        UiTree fresh;
        fresh.build(world);
        // Runs once between destroy(b) and the end of the frame and once after it, so both states
        // of a destroyed object are compared.
        EXPECT_EQ(listed(kept), listed(fresh)) << ch.what;
        EXPECT_EQ(kept.canvases, fresh.canvases) << ch.what;
    }
}

TEST_F(UiTreeTest, AKeptTreeKeepsTheLayoutCurrent) {
    Object* cv = canvas();
    Object* panel = rect("Panel", cv, {0, 0}, {400, 200});
    // Pinned 10 units inside the panel's right edge.
    Object* tag = rect("Tag", panel, {-10, 0}, {20, 20}, {1, 0.5f}, {1, 0.5f}, {1, 0.5f});
    tag->addComponent<Image>();
    UiTree kept;
    kept.build(world);
    const float before = tag->transform().position().x;
    // The panel is centred, so growing from 400 to 600 moves its right edge from 200 to 300. The
    // tag itself is not touched, and no world frame runs in this test.
    panel->getComponent<RectTransform>()->setSizeDelta({600, 200});
    kept.build(world);
    EXPECT_NEAR(tag->transform().position().x - before, 100, 1e-3) << "the right edge moved by 100";
    input().setScreenSize({960, 540});
    kept.build(world);
    EXPECT_NEAR(cv->transform().position().x, 480, 1e-3) << "the canvas fits the new screen";
}

// Rects stretched inside stretched rects: the kept tree's top-down pass
// leaves each where a rect laid out on its own would be.
TEST_F(UiTreeTest, AKeptTreeLaysOutNestedStretchesAsEachRectAlone) {
    Object* cv = canvas();
    Object* panel = rect("Panel", cv, {0, 0}, {400, 200});
    Object* inner = rect("Inner", panel, {0, 0}, {-40, -40}, {0, 0}, {1, 1});
    Object* corner = rect("Corner", inner, {-5, -5}, {10, 10}, {1, 1}, {1, 1}, {1, 1});
    corner->addComponent<Image>();
    UiTree kept;
    kept.build(world);
    panel->getComponent<RectTransform>()->setSizeDelta({600, 300});
    kept.build(world);
    // Taken before the fresh build, which lays the rects out again. The comparison below is exact,
    // so both ways of layout must give the same floats.
    const Vec3 at = corner->transform().position();
    UiTree fresh;
    fresh.build(world);  // layout through each rect's own sync
    EXPECT_EQ(corner->transform().position(), at);
    // Half the panel's width is 300, the inner rect is 40 narrower and so loses 20 on each side,
    // and the corner sits 5 further in. The height works alike: 150 - 20 - 5 = 125.
    EXPECT_NEAR(at.x - cv->transform().position().x, 300 - 20 - 5, 1e-3);
    EXPECT_NEAR(at.y - cv->transform().position().y, 150 - 20 - 5, 1e-3);
}

}  // namespace
}  // namespace clamber::test
