/*
 * Turns routed pointer events into widget state, looks and content events. A selectable keeps its
 * pressed and interactable state and copies it to a Graphic through applyLook, which has to run
 * again after a state change. A slider stores a value in 0..1 and writes it into the anchors of
 * its fill and handle. A scroll area stores no position: it works it out from where the content
 * lies in the viewport, and a drag starts from that value. The registrations at the end give
 * content access to the same setters.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

namespace clamber {

// --- Selectable ---

Graphic* Selectable::target() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return object().getComponent<Graphic>();
}

// Disabled wins over pressed. When the component itself is off, the tint goes back to white and
// the override is cleared, so the graphic shows its own colour and sprite.
void Selectable::applyLook() {
    Graphic* g = target();
    if (!g) return;
    bool live = isActiveAndEnabled();
    Color c = !live ? Color::white() : !interactable_ ? disabledColor : pressed_ ? pressedColor : normalColor;
    g->setTint(c);
    if (auto* img = dynamic_cast<Image*>(g)) {
        const std::shared_ptr<Sprite>* swap = nullptr;
        if (live && !interactable_ && disabledSprite) swap = &disabledSprite;
        else if (live && interactable_ && pressed_ && pressedSprite) swap = &pressedSprite;
        // A null override makes activeSprite() fall back to the image's own sprite, so a swap is
        // undone here too.
        img->setOverrideSprite(swap ? *swap : nullptr);
    }
}

void Selectable::onDisable() {
    // Cleared before applyLook, which reads it; a widget switched off in mid-press would otherwise
    // still count as pressed when switched on again.
    pressed_ = false;
    applyLook();
}

// --- Button ---

bool Button::click() {
    // Pointer clicks and the content op "Click" both come through here, so one test covers them;
    // false means onClick was not invoked.
    if (!alive() || !isActiveAndEnabled() || !interactable_) return false;
    onClick.invoke();
    return true;
}

void Button::onPointerDown(const PointerEventData&) {
    pressed_ = interactable_;
    applyLook();
}

void Button::onPointerUp(const PointerEventData&) {
    pressed_ = false;
    applyLook();
}

void Button::onPointerClick(const PointerEventData&) { click(); }

// --- Slider ---

void Slider::setValueWithoutNotify(float v) {
    // NaN becomes 0, since it would otherwise end up in the anchors and compare unequal to itself
    // in setValue.
    value_ = clamp01(std::isnan(v) ? 0.0f : v);
    updateVisuals();
}

void Slider::setValue(float v) {
    float before = value_;
    setValueWithoutNotify(v);
    // Compared after clamping: setting 1.5 on a slider already at 1 stays silent.
    if (value_ != before) onValueChanged.invoke();
}

void Slider::onEnable() {
    Selectable::onEnable();
    updateVisuals();
}

// The fill stretches from 0 to the value and the handle has both x anchors on it, so it keeps its
// width. In a parent 200 wide, 0.25 gives the fill an anchor span of 50 and puts the handle's
// reference 50 from the left. The y anchors are kept.
void Slider::updateVisuals() {
    if (RectTransform* f = fillRect.get()) {
        Vec2 lo = f->anchorMin(), hi = f->anchorMax();
        if (lo.x != 0 || hi.x != value_) f->setAnchors({0, lo.y}, {value_, hi.y});
    }
    if (RectTransform* h = handleRect.get()) {
        Vec2 lo = h->anchorMin(), hi = h->anchorMax();
        if (lo.x != value_ || hi.x != value_) h->setAnchors({value_, lo.y}, {value_, hi.y});
    }
}

void Slider::setValueFromScreen(Vec2 screen, const Camera* cam) {
    // The value runs along the area the fill (or the handle) moves in.
    RectTransform* area = nullptr;
    // The parent is measured because the fill's own width changes with the value.
    if (RectTransform* f = fillRect.get()) area = f->parentRect();
    if (!area)
        if (RectTransform* h = handleRect.get()) area = h->parentRect();
    if (!area) area = &rectOf(object());
    Vec2 local;
    if (!screenPointToLocalPointInRectangle(*area, screen, cam, local)) return;
    Rect r = area->rect();
    if (r.width <= 0) return;
    // r.x is the left edge relative to the pivot: with width 200 and a centred pivot it is -100,
    // so local.x = 50 gives 0.75. Points beyond the ends are clamped by setValue.
    setValue((local.x - r.x) / r.width);
}

void Slider::onPointerDown(const PointerEventData& e) {
    if (interactable_) setValueFromScreen(e.position, e.pressEventCamera);
}

void Slider::onDrag(const PointerEventData& e) {
    if (interactable_) setValueFromScreen(e.position, e.pressEventCamera);
}

// --- ScrollRect ---

RectTransform* ScrollRect::view() const {
    if (RectTransform* v = viewport.get()) return v;
    return object().getComponent<RectTransform>();
}

// Left and right edges of the content in the viewport's local x. Taking all four corners through
// world space accounts for scale and rotation between the two. On false, lo and hi are left unset.
bool ScrollRect::contentSpan(float& lo, float& hi) const {
    RectTransform* c = content.get();
    RectTransform* v = view();
    if (!c || !v) return false;
    std::array<Vec3, 4> corners;
    c->worldCorners(corners);
    lo = 1e30f;
    hi = -1e30f;
    for (const Vec3& w : corners) {
        float x = v->transform().inverseTransformPoint(w).x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    return true;
}

// Negative when the content is narrower than the viewport, so callers test it before dividing.
float ScrollRect::hiddenWidth() const {
    float lo, hi;
    RectTransform* v = view();
    if (!v || !contentSpan(lo, hi)) return 0;
    return (hi - lo) - v->rect().width;
}

float ScrollRect::horizontalNormalizedPosition() const {
    float lo, hi;
    RectTransform* v = view();
    if (!v || !contentSpan(lo, hi)) return 0;
    Rect vr = v->rect();
    float hidden = (hi - lo) - vr.width;
    if (hidden <= 1e-4f) return vr.x > lo ? 1.0f : 0.0f;
    // 0 when the left edges meet, 1 when the right ones do. With a viewport from -200 to 200 and
    // content 1000 wide starting at -350, 600 is hidden and the result is 150 / 600 = 0.25.
    // Content pulled past an end gives a value outside 0..1.
    return (vr.x - lo) / hidden;
}

void ScrollRect::setHorizontalNormalizedPosition(float value) {
    float lo, hi;
    RectTransform* v = view();
    RectTransform* c = content.get();
    if (!v || !c || !contentSpan(lo, hi)) return;
    Rect vr = v->rect();
    float hidden = (hi - lo) - vr.width;
    if (hidden <= 1e-4f) return;
    float before = (vr.x - lo) / hidden;
    float target = clamp01(std::isnan(value) ? 0.0f : value);
    // The inverse of the getter: in its example, a target of 0.5 wants the left edge at -500, a
    // shift of -150.
    float shift = (vr.x - target * hidden) - lo;  // viewport units
    if (shift == 0) return;
    // The shift is along the viewport's x; move the content in its parent's space.
    const Transform& vt = v->transform();
    // Two points are converted and subtracted so that the translations cancel and a pure
    // displacement remains.
    Vec3 a = vt.transformPoint({0, 0, 0}), b = vt.transformPoint({shift, 0, 0});
    Transform& ct = c->transform();
    Vec3 d = ct.parent() ? ct.parent()->inverseTransformPoint(b) - ct.parent()->inverseTransformPoint(a) : b - a;
    ct.setLocalPosition(ct.localPosition() + d);
    // Invoked after the move, so handlers read the new position.
    if (std::fabs(target - before) > 1e-6f) onValueChanged.invoke();
}

void ScrollRect::onBeginDrag(const PointerEventData& e) {
    RectTransform* v = view();
    Vec2 local;
    // From the press, not from where the drag threshold was passed, so the
    // content stays under the finger.
    if (!v || !screenPointToLocalPointInRectangle(*v, e.pressPosition, e.pressEventCamera, local)) return;
    // Set once the press point has been mapped; without it onDrag and onEndDrag do nothing, which
    // keeps begin and end events paired.
    dragging_ = true;
    startPointer_ = local.x;
    startValue_ = horizontalNormalizedPosition();
    onBeginDragEvent.invoke();
}

void ScrollRect::onDrag(const PointerEventData& e) {
    RectTransform* v = view();
    Vec2 local;
    if (!dragging_ || !v || !screenPointToLocalPointInRectangle(*v, e.position, e.pressEventCamera, local)) return;
    // Measured on each move, so content that changes size during a drag is followed. With 600
    // hidden, 150 units to the right lower the value by 0.25, counted from the start of the drag,
    // so clamping at an end adds up no error.
    float hidden = hiddenWidth();
    if (hidden <= 1e-4f) return;
    // The content follows the finger: moving right shows more of the left.
    setHorizontalNormalizedPosition(startValue_ - (local.x - startPointer_) / hidden);
}

void ScrollRect::onEndDrag(const PointerEventData&) {
    if (!dragging_) return;
    dragging_ = false;
    onEndDragEvent.invoke();
}

// --- registration ---

template <class T>
static void describeSelectable(TypeBuilder<T>& type) {
    // The fields belong to the base class, so inherited() recasts their pointers to T for the
    // builder.
    type.field("targetGraphic", inherited<T>(&T::targetGraphic))
        .field("normalColor", inherited<T>(&T::normalColor))
        .field("pressedColor", inherited<T>(&T::pressedColor))
        .field("disabledColor", inherited<T>(&T::disabledColor))
        .field("pressedSprite", inherited<T>(&T::pressedSprite))
        .field("disabledSprite", inherited<T>(&T::disabledSprite))
        .field("navigable", inherited<T>(&T::navigable))
        .template setter<bool>("interactable", [](T& s, bool on) { s.setInteractable(on); })
        .op("SetInteractable", ArgType::Bool, [](T& s, const json& a) { s.setInteractable(a.get<bool>()); });
}

CLAMBER_COMPONENT(Button, "Button") {
    describeSelectable(type);
    type.field("onClick", &Button::onClick)
        .setter<std::vector<std::string>>("keys",
                                          [](Button& b, const std::vector<std::string>& names) {
                                              // The list replaces the earlier keys; an unknown
                                              // name throws, with the names before it already
                                              // added.
                                              b.keys.clear();
                                              for (const std::string& n : names) {
                                                  const Key k = keyFromName(n);
                                                  if (k == Key::None) throw FieldError("unknown key '" + n + "'");
                                                  b.keys.push_back(k);
                                              }
                                          })
        .op("Click", ArgType::None, [](Button& b, const json&) { b.click(); });
}

// Loading "value" is silent, while the op "SetValue" invokes onValueChanged on a change.
CLAMBER_COMPONENT(Slider, "Slider") {
    describeSelectable(type);
    type.field("fillRect", &Slider::fillRect)
        .field("handleRect", &Slider::handleRect)
        .field("onValueChanged", &Slider::onValueChanged)
        .setter<float>("value", [](Slider& s, float v) { s.setValueWithoutNotify(v); })
        .op("SetValue", &Slider::setValue);
}

CLAMBER_COMPONENT(ScrollRect, "ScrollRect") {
    // The drag events take their content names without the "Event" suffix, which the members need
    // because the handler methods have those names.
    type.field("content", &ScrollRect::content)
        .field("viewport", &ScrollRect::viewport)
        .field("onValueChanged", &ScrollRect::onValueChanged)
        .field("onBeginDrag", &ScrollRect::onBeginDragEvent)
        .field("onEndDrag", &ScrollRect::onEndDragEvent)
        .op("SetHorizontalNormalizedPosition", &ScrollRect::setHorizontalNormalizedPosition);
}

}  // namespace clamber
