// The UI toolkit: canvases, rectangle transforms, graphics and pointer
// routing. Widgets are in widgets.h, text in text.h, animators in
// animator.h and particle systems in particles.h; docs/ui.md is the guide.
//
// Spaces
//   screen   pixels, origin at the lower-left corner, y up (Input's space).
//   canvas   units of the reference resolution (1920 x 1080 by default); a
//            root canvas scales them to the screen (see Canvas).
//   local    a RectTransform's own space: its pivot at (0, 0), rect() in it.
//
// RectTransform and Transform
//   The object's Transform stays the one truth for position, rotation and
//   scale; a RectTransform adds anchors, pivot and sizeDelta. The anchored
//   position is derived: localPosition.xy minus the anchor reference point
//   in the parent's rect. When the parent's rect changes (a resize, new
//   anchors or pivot), the UI step moves the transform by the change of the
//   reference point, so the anchored position is kept. Setting localPosition
//   by hand therefore moves the anchored position with it, and reparenting
//   keeps the local values. An anchoredPosition given in content wins over
//   the transform's position given in content.
//
// Canvas render modes
//   ScreenSpaceOverlay  drawn over everything; world positions are screen
//                       pixels (a root at the screen's centre, scaled by
//                       scaleFactor). No camera.
//   ScreenSpaceCamera   fills the view of worldCamera at planeDistance in
//                       front of it; without a worldCamera it behaves as an
//                       overlay.
//   WorldSpace          placed in the world by its own transform and size;
//                       seen through worldCamera, else the main camera.
//
// Frame
//   input step (order 0, UiInput): root canvases are fitted to the screen,
//   rectangles follow their parents, then this frame's pointer events are
//   routed. Draw hook kLayerUi: the same layout, then every canvas draws:
//   world canvases, camera canvases, overlays, each group by sortingOrder,
//   each canvas depth first (children over parents, later siblings over
//   earlier). The topmost element for a pointer is the last drawn under it.
//
// Pointer routing (per pointer; the mouse is 0, each finger its own)
//   down  the topmost raycast target under the point is hit; the press
//         target is the first object from it upwards with a pointer down,
//         up or click handler; its handlers get onPointerDown. The drag
//         target is the first with a drag, begin-drag or end-drag handler.
//   move  once the pointer has moved dragThreshold pixels from the press
//         (at once when a drag handler asks for no threshold): onBeginDrag,
//         then onDrag on every move. If the press and drag targets differ,
//         the press target gets onPointerUp then and no click follows
//         (a drag on a button in a scroll view scrolls, not clicks).
//   up    onPointerUp on the press target, onPointerClick if the pointer is
//         still over it, then onEndDrag if it was dragging.
//   Only active, enabled components receive events.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/scene/content.h"
#include "engine/scene/world.h"

namespace clamber {

class Canvas;
class Graphic;
class RectTransform;
class Selectable;
struct UiDrawContext;

// A base class's field as a field of T, for registering it on T.
template <class T, class B, class M>
constexpr M T::*inherited(M B::*m) {
    return static_cast<M T::*>(m);
}

// --- conversions ---

// The screen point (pixels, z = depth in front of the camera) of a world
// position; no camera: the position itself (overlay canvases).
Vec3 uiWorldToScreenPoint(const Camera* cam, Vec3 world);
// The point of a rectangle's plane under a screen point, seen through cam
// (null for an overlay canvas). False when the plane is edge-on to the view.
bool screenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* cam,
                                        Vec3& world);
// The same point in the rectangle's local space.
bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* cam,
                                        Vec2& local);
bool rectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen, const Camera* cam);
// A rectangle's bounding box on the screen, pixels.
Rect screenBounds(const RectTransform& rect, const Camera* cam);

// --- rectangles ---

class RectTransform : public Component {
public:
    // Normalised points of the parent's rect; equal anchors give a fixed
    // size (sizeDelta), apart ones stretch with the parent.
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    void setAnchorMin(Vec2 v);
    void setAnchorMax(Vec2 v);
    void setAnchors(Vec2 min, Vec2 max);
    // Normalised point of the own rect that sits at the transform's position.
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 v);
    // Size minus the anchors' span (the size itself for equal anchors).
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vec2 v);
    // Pivot position relative to the anchor reference point.
    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 v);
    void setAnchoredPosition(Vec3 v) { setAnchoredPosition(v.xy()); }

    // The rectangle in local space (pivot at the origin).
    Rect rect() const;
    Vec2 size() const;
    // Sets sizeDelta so that the size becomes `s` under the current parent.
    void setSize(Vec2 s);
    // World corners: lower-left, upper-left, upper-right, lower-right.
    void worldCorners(std::array<Vec3, 4>& out) const;

    // The RectTransform of the parent object, or null.
    RectTransform* parentRect() const;
    // The root canvas above (or on) this object, or null.
    Canvas* canvas() const;

    // Applies a change of the parent's rect to the transform (see the top of
    // this file). The UI step calls it top-down every frame; getters call it
    // for themselves.
    void sync() const;
    // The same, given the parent's rectangle (null: no parent rectangle),
    // for a pass that works the tree out from the top down; returns this
    // rectangle.
    Rect syncIn(const Rect* parent) const;

    // Content: "anchoredPosition" is kept until the first sync.
    void setContentAnchoredPosition(Vec2 v) { pending_ = v; hasPending_ = true; }

private:
    Vec2 anchorRef(const Rect* parent) const;
    Vec2 sizeIn(const Rect* parent) const;

    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    mutable Vec2 lastRef_;
    mutable const Transform* lastParent_ = nullptr;
    mutable bool init_ = false;
    mutable RectTransform* parent_ = nullptr;  // parentRect(), for parentOf_ at parentStamp_
    mutable const Transform* parentOf_ = nullptr;
    mutable uint64_t parentStamp_ = 0;
    Vec2 pending_;
    bool hasPending_ = false;
};

// The RectTransform of an object, added if it has none.
RectTransform& rectOf(Object& o);

// Clips the drawing and the pointer hits of its object's descendants to its
// rectangle (its screen bounding box).
class RectMask : public Component {};

// --- canvases ---

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
template <>
struct EnumNames<RenderMode> {
    static constexpr std::array names{"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"};
};

// The root of a UI tree. A canvas under another canvas is a plain rectangle
// of the outer one (its own settings are not used).
class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 10;         // world units in front of the camera (camera mode)
    int sortingOrder = 0;             // higher draws on top within its mode
    Vec2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;  // 0 scales by width, 1 by height, between: blend
    bool scaleWithScreen = true;      // false: one canvas unit per screen pixel
    bool raycast = true;              // takes pointer events

    // Screen pixels per canvas unit for a screen size.
    float scaleFactor(Vec2 screen) const;
    float scaleFactor() const { return scaleFactor(input().screenSize()); }
    // The camera that sees the canvas: null for overlays (and camera canvases
    // without a camera), worldCamera or the main camera for world canvases.
    const Camera* eventCamera() const;
    bool isRootCanvas() const;
    // Places a root canvas for the screen (overlay and camera modes).
    void fit(Vec2 screen);

    void onEnable() override;
    void onDisable() override;
    ~Canvas() override;
    // The enabled root canvases of a world in drawing order.
    static void rootCanvases(const World& world, std::vector<Canvas*>& out);

private:
    uint64_t serial_ = 0;
};

// --- graphics ---

// A transform's local plane on the screen: screen = origin + x * ex + y * ey
// (exact, since canvases and cameras map affinely).
struct ScreenMap {
    Vec2 origin, ex, ey;
    Vec2 at(float x, float y) const { return origin + ex * x + ey * y; }
};

// What a canvas hands to each element it draws.
struct UiDrawContext {
    RenderDevice& device;
    const Canvas& canvas;
    const Camera* camera;  // null: world positions are screen pixels
    Vec2 toScreen(Vec3 world) const { return uiWorldToScreenPoint(camera, world).xy(); }
    ScreenMap map(const Transform& t) const;
    // Draws a region of a texture over a local rectangle.
    void drawLocalRect(const ScreenMap& m, const Rect& local, const Texture& tex, const Rect& src, Color c) const;
    void drawLocalRect(const Transform& t, const Rect& local, const Texture& tex, const Rect& src, Color c) const {
        drawLocalRect(map(t), local, tex, src, c);
    }
};

// Something a canvas draws: graphics and UI particle systems.
class UiDrawable {
public:
    virtual ~UiDrawable() = default;
    virtual void drawUi(const UiDrawContext& ctx) = 0;
};

// A drawn, hittable rectangle.
// Lets content tweens (TweenAnimation's Color and Fade) reach the colour of
// a Graphic type registered under typeName; Image and Text are.
void registerGraphicColor(const std::string& typeName);

class Graphic : public Component, public UiDrawable {
public:
    Color color = Color::white();
    bool raycastTarget = true;  // can be hit by a pointer

    RectTransform& rectTransform() const { return rectOf(object()); }
    // True if the local point counts as a hit.
    virtual bool hitLocal(Vec2 local) const { return rectTransform().rect().contains(local); }
    // Colour multiplied in by a button or slider for its pressed and
    // disabled looks; content colour stays in `color`.
    Color tint() const { return tint_; }
    void setTint(Color c) { tint_ = c; }
    Color drawColor() const {
        return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a};
    }

private:
    Color tint_ = Color::white();
};

enum class ImageType { Simple, Sliced, Filled };
template <>
struct EnumNames<ImageType> {
    static constexpr std::array names{"Simple", "Sliced", "Filled"};
};

// A sprite (or a plain colour without one) stretched over the rectangle.
class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    ImageType imageType = ImageType::Simple;  // "imageType" in content ("type" names the component)
    float fillAmount = 1;         // Filled: the shown share, left to right
    bool preserveAspect = false;  // Simple: fit the sprite inside, centred

    // The sprite drawn: a button's pressed or disabled sprite, else `sprite`.
    const Sprite* activeSprite() const { return override_ ? override_.get() : sprite.get(); }
    void setOverrideSprite(std::shared_ptr<Sprite> s) { override_ = std::move(s); }
    // Sizes the rectangle to the sprite's pixels.
    void setNativeSize();

    void drawUi(const UiDrawContext& ctx) override;

private:
    std::shared_ptr<Sprite> override_;
};

// A 1x1 white texture, for plain colours.
const Texture& whiteTexture();

// --- pointer events ---

struct PointerEventData {
    int pointerId = 0;
    Vec2 position;          // screen pixels
    Vec2 delta;             // since the previous event of this pointer
    Vec2 pressPosition;
    bool dragging = false;
    bool eligibleForClick = false;
    Ref<Object> pointerPress;  // the press target
    Ref<Object> pointerDrag;   // the drag target
    Ref<Object> hit;           // what the pointer is over now (the raycast target)
    const Camera* pressEventCamera = nullptr;  // camera of the canvas pressed (null: overlay)
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void onPointerDown(const PointerEventData& e) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void onPointerUp(const PointerEventData& e) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void onPointerClick(const PointerEventData& e) = 0;
};
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void onBeginDrag(const PointerEventData& e) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onDrag(const PointerEventData& e) = 0;
    // False: drags start with the first move (joysticks, sliders).
    virtual bool useDragThreshold() const { return true; }
};
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void onEndDrag(const PointerEventData& e) = 0;
};

// Pointer events as events bound in content.
class EventTrigger : public Component,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public BeginDragHandler,
                     public DragHandler,
                     public EndDragHandler {
public:
    Event onPointerDownEvent, onPointerUpEvent, onPointerClickEvent;
    Event onBeginDragEvent, onDragEvent, onEndDragEvent;
    void onPointerDown(const PointerEventData&) override { onPointerDownEvent.invoke(); }
    void onPointerUp(const PointerEventData&) override { onPointerUpEvent.invoke(); }
    void onPointerClick(const PointerEventData&) override { onPointerClickEvent.invoke(); }
    void onBeginDrag(const PointerEventData&) override { onBeginDragEvent.invoke(); }
    void onDrag(const PointerEventData&) override { onDragEvent.invoke(); }
    void onEndDrag(const PointerEventData&) override { onEndDragEvent.invoke(); }
};

// --- the UI tree of one frame ---

struct UiElement {
    Component* component;
    UiDrawable* drawable;
    Graphic* graphic;  // null for drawables that take no pointer
    Canvas* canvas;
    const Camera* camera;
    int clip;          // index into UiTree::clips, -1 for none
};

// Every drawable of a world's canvases, in drawing order.
struct UiTree {
    std::vector<UiElement> elements;
    std::vector<Rect> clips;  // screen rectangles
    std::vector<Canvas*> canvases;
    // Fits the canvases, syncs the rectangles and lists the elements. The
    // lists are kept while the world's hierarchy holds still (the same
    // hierarchy stamp and root canvases); then only the layout, the
    // buttons' looks, the clips and the cameras are brought up to date.
    void build(World& world);
    // The buttons and sliders of the canvases as listed (check that each is
    // still active and enabled).
    const std::vector<Selectable*>& selectables() const { return selectables_; }

private:
    struct Mask {
        RectTransform* rect;
        size_t canvas;
        int outer;  // the clip it lies in, -1 for none
    };
    void list(World& world, Vec2 screen);
    void refresh(Vec2 screen);
    void visit(Transform& t, size_t canvas, int clip, int parentRect);
    Rect clipOf(const Mask& m) const;

    std::vector<RectTransform*> rects_;  // in visiting order
    std::vector<int> rectParents_;       // the index of each one's parent rect, -1 for none
    std::vector<Rect> layout_;           // each one's rectangle, worked out by refresh
    std::vector<size_t> rectsEnd_;       // each canvas's rects end here
    std::vector<Selectable*> selectables_;
    std::vector<Mask> masks_;            // clips[i] is masks_[i]'s
    std::vector<const Camera*> cameras_; // each canvas's event camera
    std::vector<Canvas*> listed_;        // the canvases listed
    uint64_t stamp_ = 0;                 // hierarchy stamp listed at
};

// The UI input step: layout, then pointer routing (system order 0).
class UiInput : public System {
public:
    explicit UiInput(World&) {}
    float dragThreshold = 10;  // pixels a press must move before a drag begins

    void input(World& world) override;
    // Routes one event (also used by input()); the tree must be built.
    void route(World& world, const PointerEvent& e);
    // The topmost raycast target under a screen point, or null.
    Graphic* raycast(World& world, Vec2 screen, const Camera** cam = nullptr);
    const PointerEventData& pointerData(int pointer) const { return slots_[clampId(pointer)]; }
    const UiTree& tree() const { return tree_; }
    UiTree& tree() { return tree_; }
    // The topmost raycast target under a screen point in the tree as built.
    Graphic* hitTest(Vec2 screen, const Camera** cam) const;

private:
    static size_t clampId(int p) {
        return static_cast<size_t>(std::clamp(p, 0, Input::kMaxPointers - 1));
    }
    std::array<PointerEventData, Input::kMaxPointers> slots_;
    std::array<bool, Input::kMaxPointers> down_{};
    UiTree tree_;
};

// Draws every canvas of the world (the kLayerUi draw hook).
void drawCanvases(RenderDevice& device, World& world);

}  // namespace clamber
