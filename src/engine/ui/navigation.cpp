/*
 * Turns key and pad presses into focus moves, clicks and slider steps without a stored navigation
 * graph: targets are worked out anew from screen rectangles and hit tests. input() drives it:
 * gather() fills candidates_, nearestCentre() or nearestToward() picks from that list, and focus()
 * stores the choice. Both pickers read whatever gather() left behind, so it must run first in the
 * same step. The draw hook at the end takes the focus and its shown flag from here and paints the
 * frame.
 */
#include "engine/ui/navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace clamber {

namespace {

const Camera* cameraOf(const Object& o) {
    const Canvas* c = rectOf(const_cast<Object&>(o)).canvas();
    return c ? c->eventCamera() : nullptr;
}

// The object of the first live control at or above o.
const Object* controlAbove(const Object* o) {
    // A hit on a button's label climbs to the button, and a control nested in another answers for
    // itself, not for the outer one.
    for (; o; o = o->parentObject())
        for (auto& c : o->components())
            if (c->alive() && c->isActiveAndEnabled() && dynamic_cast<Selectable*>(c.get()))
                return o;
    return nullptr;
}

// True for the ancestor itself too, and false when o is null.
bool within(const Object* o, const Object& ancestor) {
    for (; o; o = o->parentObject())
        if (o == &ancestor) return true;
    return false;
}

// The scroll view whose content holds o, or null.
ScrollRect* scrollViewOf(const Object& o) {
    for (const Object* p = o.parentObject(); p; p = p->parentObject()) {
        ScrollRect* s = const_cast<Object*>(p)->getComponent<ScrollRect>();
        // Being under the view is not enough: a control beside the content fails within(), and the
        // climb goes on to an outer scroll view.
        if (s && s->isActiveAndEnabled() && s->content && within(&o, s->content->object()))
            return s;
    }
    return nullptr;
}

bool isMoveKey(Key k) {
    return k == Key::Up || k == Key::Down || k == Key::Left || k == Key::Right || k == Key::PadUp ||
           k == Key::PadDown || k == Key::PadLeft || k == Key::PadRight;
}

}  // namespace

Rect UiNavigation::screenRect(const Selectable& s) {
    Object& o = const_cast<Selectable&>(s).object();
    return screenBounds(rectOf(o), cameraOf(o));
}

bool UiNavigation::reachable(World& world, const Selectable& s) const {
    if (!s.alive() || !s.isActiveAndEnabled() || !s.interactable()) return false;
    UiInput* ui = world.system<UiInput>();
    if (!ui) return false;
    const Object& o = const_cast<Selectable&>(s).object();
    const Graphic* g = ui->hitTest(screenRect(s).center(), nullptr);
    if (g && controlAbove(&g->object()) == &o) return true;
    // Scrolled out of sight: reachable while its scroll view is.
    if (ScrollRect* view = scrollViewOf(o)) {
        RectTransform* vr = view->viewport ? view->viewport.get() : &rectOf(view->object());
        const Graphic* v =
            ui->hitTest(screenBounds(*vr, cameraOf(view->object())).center(), nullptr);
        // The hit may land on anything inside the view, since the control itself can lie far
        // outside the visible part.
        return v && within(&v->object(), view->object());
    }
    return false;
}

void UiNavigation::gather(World& world) {
    candidates_.clear();
    UiInput* ui = world.system<UiInput>();
    if (!ui) return;
    for (Selectable* s : ui->tree().selectables())
        if (s->navigable && reachable(world, *s)) candidates_.push_back(s);
}

Selectable* UiNavigation::nearestCentre(World&) const {
    const Vec2 mid = clamber::input().screenSize() * 0.5f;
    Selectable* best = nullptr;
    float bestD = std::numeric_limits<float>::max();
    for (Selectable* s : candidates_) {
        const float d = (screenRect(*s).center() - mid).sqrLength();
        if (d < bestD) bestD = d, best = s;
    }
    return best;
}

// The nearest control on the side of dir: distance along the way counts
// once, distance across it twice, so the next one in a row or column wins
// over a nearer one off to the side.
Selectable* UiNavigation::nearestToward(Vec2 dir) const {
    Selectable* from = focus_.get();
    if (!from) return nullptr;
    const Vec2 c = screenRect(*from).center();
    Selectable* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Selectable* s : candidates_) {
        if (s == from) continue;
        const Vec2 v = screenRect(*s).center() - c;
        const float along = v.x * dir.x + v.y * dir.y;
        // Controls less than a pixel further along dir do not count as lying on that side.
        if (along < 1) continue;
        const float across = std::fabs(v.x * dir.y - v.y * dir.x);
        // Going right, an offset of (100, 0) scores 100, while (60, 30) scores 60 + 2 * 30 = 120
        // and loses although it is nearer.
        const float score = along + 2 * across;
        if (score < bestScore) bestScore = score, best = s;
    }
    return best;
}

void UiNavigation::scrollIntoView(Selectable& s) const {
    ScrollRect* view = scrollViewOf(s.object());
    if (!view) return;
    RectTransform* vr = view->viewport ? view->viewport.get() : &rectOf(view->object());
    const Rect box = screenBounds(*vr, cameraOf(view->object()));
    const Rect item = screenRect(s);
    // Only the horizontal extent is looked at; an item already wholly inside leaves the scroll
    // position alone.
    if (item.x >= box.x && item.x + item.width <= box.x + box.width) return;
    const float hidden = view->hiddenWidth();
    const float units = vr->rect().width;
    // The divisions below need hidden and box.width above zero.
    if (hidden <= 1e-4f || units <= 0 || box.width <= 0) return;
    // Centre it: pixels of the screen into units of the viewport.
    const float shift = (item.center().x - box.center().x) * units / box.width;
    view->setHorizontalNormalizedPosition(
        clamp01(view->horizontalNormalizedPosition() + shift / hidden));
}

void UiNavigation::focus(Selectable* s) {
    focus_ = s ? s->ref<Selectable>() : Ref<Selectable>();
    shown_ = s != nullptr;
    if (s) scrollIntoView(*s);
}

void UiNavigation::input(World& world) {
    Input& in = clamber::input();
    for (const PointerEvent& e : in.pointerEvents())
        if (e.phase == PointerPhase::Down) shown_ = false;
    if (held_ || !in.anyInputThisFrame()) {
        // A panel that opens or closes by itself takes the shown focus along.
        if (shown_ && !held_ && (!focus_ || !focus_->navigable || !reachable(world, *focus_))) {
            gather(world);
            // focus_ is set directly, not through focus(), so shown_ stays on even when there is
            // no candidate; a later frame without input then picks up a control that has become
            // reachable.
            focus_ = Ref<Selectable>();
            if (Selectable* s = nearestCentre(world)) focus_ = s->ref<Selectable>();
        }
        return;
    }
    UiInput* ui = world.system<UiInput>();
    if (!ui) return;

    // A button's own keys come first: Escape on a pause button.
    for (Selectable* s : ui->tree().selectables()) {
        auto* b = dynamic_cast<Button*>(s);
        if (!b || b->keys.empty()) continue;
        for (Key k : b->keys) {
            if (!in.getKeyDown(k) || isMoveKey(k)) continue;
            // Reachability is the same for all keys of one button, so its other keys are skipped
            // and the next button gets its turn.
            if (!reachable(world, *b)) break;
            b->click();
            // One click ends the step, so the same key cannot also press the focused control or a
            // second button.
            return;
        }
    }

    Vec2 dir;
    if (in.getKeyDown(Key::Up) || in.getKeyDown(Key::PadUp))
        dir = {0, 1};
    else if (in.getKeyDown(Key::Down) || in.getKeyDown(Key::PadDown))
        dir = {0, -1};
    else if (in.getKeyDown(Key::Left) || in.getKeyDown(Key::PadLeft))
        dir = {-1, 0};
    else if (in.getKeyDown(Key::Right) || in.getKeyDown(Key::PadRight))
        dir = {1, 0};
    const bool press = in.getKeyDown(Key::Enter) || in.getKeyDown(Key::PadA);
    if (dir == Vec2{} && !press) return;

    gather(world);
    Selectable* current = focus_.get();
    const bool onScreen =
        current && std::find(candidates_.begin(), candidates_.end(), current) != candidates_.end();
    // An old focus that is still a candidate is shown again; otherwise the search restarts from
    // the centre. The press is used up either way.
    if (!shown_ || !onScreen) {
        // The first press shows where the focus is.
        focus(onScreen ? current : nearestCentre(world));
        return;
    }
    if (press) {
        if (auto* b = dynamic_cast<Button*>(current)) b->click();
        return;
    }
    // Left and right stay with a slider; up and down fall through, so the focus can leave it.
    if (auto* slider = dynamic_cast<Slider*>(current); slider && dir.y == 0) {
        slider->setValue(slider->value() + dir.x * kSliderStep);
        return;
    }
    if (Selectable* next = nearestToward(dir)) focus(next);
}

CLAMBER_SYSTEM(UiNavigation, 1, [](World& w) { return std::make_unique<UiNavigation>(w); });

// The focus frame, over the canvases: a light band with a dark edge, so it
// reads on light and dark buttons alike.
CLAMBER_DRAW_HOOK(UiFocus, kLayerUi + 1) {
    const UiNavigation* nav = world.system<UiNavigation>();
    Selectable* s = nav ? nav->focused() : nullptr;
    if (device.headless() || !s || !nav->shown() || !s->alive() || !s->isActiveAndEnabled()) return;
    const Canvas* canvas = rectOf(s->object()).canvas();
    const float k = canvas ? canvas->scaleFactor() : 1.0f;
    const float pad = 8 * k, band = std::max(3.0f, 9 * k), edge = std::max(1.0f, 3 * k);
    const Rect r = UiNavigation::screenRect(*s);
    auto frame = [&](float out, float width, Color c) {
        const float x0 = r.x - out, y0 = r.y - out, w = r.width + 2 * out, h = r.height + 2 * out;
        device.fillRect({x0, y0, w, width}, c);
        device.fillRect({x0, y0 + h - width, w, width}, c);
        device.fillRect({x0, y0 + width, width, h - 2 * width}, c);
        device.fillRect({x0 + w - width, y0 + width, width, h - 2 * width}, c);
    };
    // The dark frame goes first and the light one covers its middle. At scale 1 the dark one runs
    // from 11 pixels outside the control to 4 inside, the light one from 8 outside to 1 inside,
    // which leaves 3 dark pixels on either side.
    frame(pad + edge, band + 2 * edge, Color{0.04f, 0.12f, 0.23f, 1});
    frame(pad, band, Color{1, 0.84f, 0.31f, 1});
}

}  // namespace clamber
