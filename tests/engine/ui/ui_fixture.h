// A world with the shipped content, a 1920x1080 screen and helpers that
// build UI trees in code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "engine/ui/widgets.h"

namespace clamber::test {

// An absolute path when the build defines the source directory as one, so the tests need not start
// in a particular working directory.
const std::filesystem::path kContent = std::filesystem::path(CLAMBER_SOURCE_DIR) / "content";

// Record the pointer events they receive as "name.kind".
class PressRecorder : public Component, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
public:
    // Borrowed, and null until presses() sets it; note() uses it unchecked, so it must be set
    // before an event arrives.
    std::vector<std::string>* log = nullptr;
    void note(const char* kind) { log->push_back(object().name() + "." + kind); }
    void onPointerDown(const PointerEventData&) override { note("down"); }
    void onPointerUp(const PointerEventData&) override { note("up"); }
    void onPointerClick(const PointerEventData&) override { note("click"); }
};
class DragRecorder : public Component, public BeginDragHandler, public DragHandler, public EndDragHandler {
public:
    std::vector<std::string>* log = nullptr;
    // Set to false to make drags begin without the minimum travel.
    bool threshold = true;
    void note(const char* kind) { log->push_back(object().name() + "." + kind); }
    void onBeginDrag(const PointerEventData&) override { note("begin"); }
    void onDrag(const PointerEventData&) override { note("drag"); }
    void onEndDrag(const PointerEventData&) override { note("end"); }
    bool useDragThreshold() const override { return threshold; }
};

class UiFixture : public ::testing::Test {
protected:
    // The input state and screen size outlive a single test, so they are reset both before and
    // after. A derived fixture with its own SetUp has to call this one first.
    void SetUp() override {
        input().releaseAll();
        input().endFrame();
        input().setScreenSize({1920, 1080});
    }
    void TearDown() override {
        input().releaseAll();
        input().endFrame();
        input().setScreenSize({1920, 1080});
    }

    // Creates a root object; the world keeps it, and the pointer returned is for building under
    // it.
    Object* canvas(const std::string& name = "Canvas", RenderMode mode = RenderMode::ScreenSpaceOverlay) {
        Object* o = world.createObject(name);
        rectOf(*o);
        o->addComponent<Canvas>()->renderMode = mode;
        return o;
    }
    // A rectangle under `parent`: anchors, pivot, anchored position, size.
    Object* rect(const std::string& name, Object* parent, Vec2 pos, Vec2 size, Vec2 amin = {0.5f, 0.5f},
                 Vec2 amax = {0.5f, 0.5f}, Vec2 pivot = {0.5f, 0.5f}) {
        // A null parent makes a root, which lets a test lay out rectangles without a canvas.
        Object* o = world.createObject(name, parent ? &parent->transform() : nullptr);
        RectTransform& r = rectOf(*o);
        // Size and position are measured against the anchors and the pivot, so those come first.
        // Since the transform holds the actual place, changing anchors afterwards could alter what
        // the anchored position reads.
        r.setAnchors(amin, amax);
        r.setPivot(pivot);
        r.setSizeDelta(size);
        r.setAnchoredPosition(pos);
        return o;
    }
    Object* image(const std::string& name, Object* parent, Vec2 pos, Vec2 size) {
        Object* o = rect(name, parent, pos, size);
        o->addComponent<Image>();
        return o;
    }
    PressRecorder* presses(Object* o) {
        auto* r = o->addComponent<PressRecorder>();
        r->log = &log;
        return r;
    }
    DragRecorder* drags(Object* o) {
        auto* r = o->addComponent<DragRecorder>();
        r->log = &log;
        return r;
    }
    // The log so far, cleared.
    std::vector<std::string> take() { return std::exchange(log, {}); }
    void frame() { world.frame(1.0 / 60); }
    // The pointer helpers run a frame after their event, so its effects are there on return and
    // two calls in a row never share a frame. Different ids stand for separate pointers.
    void down(Vec2 p, int id = 0) { input().pointerDown(id, p); frame(); }
    void move(Vec2 p, int id = 0) { input().pointerMove(id, p); frame(); }
    void up(Vec2 p, int id = 0) { input().pointerUp(id, p); frame(); }

    // A new world for each test, as googletest constructs the fixture anew every time.
    World world{{kContent}};
    std::vector<std::string> log;
};

}  // namespace clamber::test
