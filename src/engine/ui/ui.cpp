// Rectangles, canvases, images, the UI tree and pointer routing.
#include "engine/ui/ui.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/services/log.h"
#include "engine/tween/tween_animation.h"
#include "engine/ui/widgets.h"

namespace clamber {

// --- conversions ---

Vec3 uiWorldToScreenPoint(const Camera* cam, Vec3 world) {
    // Without a camera the canvas is laid out in screen pixels, as the overlay branch of
    // Canvas::fit does, so the world point already is the screen point.
    return cam ? cam->worldToScreenPoint(world) : world;
}

// Casts a ray from the screen point onto the plane of the rectangle, which is unbounded here:
// whether the hit lies inside is for the caller to test. On failure world is left as it was.
bool screenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* cam,
                                        Vec3& world) {
    // Cameras are orthographic, so every screen point looks along the
    // camera's forward axis; overlays look along +z.
    Vec3 origin = cam ? cam->screenToWorldPoint({screen.x, screen.y, 0}) : Vec3{screen.x, screen.y, 0};
    Vec3 dir = cam ? cam->transform().rotation() * Vec3{0, 0, 1} : Vec3{0, 0, 1};
    const Transform& t = rect.transform();
    Vec3 normal = t.rotation() * Vec3{0, 0, 1};
    float facing = Vec3::dot(normal, dir);
    // A plane seen edge-on is parallel to the ray, and dividing by a facing near zero would throw
    // the point far away.
    if (std::fabs(facing) < 1e-6f) return false;
    // Distance along the ray to the plane. With normal and dir both +z, the rectangle at z = 10
    // and the origin at z = 0, this is 10 / 1 = 10. A negative distance is accepted too, so a
    // plane behind the origin still gives a point.
    float along = Vec3::dot(normal, t.position() - origin) / facing;
    world = origin + dir * along;
    return true;
}

bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, const Camera* cam,
                                        Vec2& local) {
    Vec3 w;
    if (!screenPointToWorldPointInRectangle(rect, screen, cam, w)) {
        local = {};
        return false;
    }
    // The point lies in the rectangle's own plane, so its local z is about zero and dropping it
    // loses nothing.
    local = rect.transform().inverseTransformPoint(w).xy();
    return true;
}

bool rectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen, const Camera* cam) {
    Vec2 local;
    // The conversion must come first: it fills local, and when it fails the short circuit skips
    // the containment test.
    return screenPointToLocalPointInRectangle(rect, screen, cam, local) && rect.rect().contains(local);
}

// --- RectTransform ---

RectTransform& rectOf(Object& o) {
    if (auto* r = o.getComponent<RectTransform>()) return *r;
    return *o.addComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    if (!p) return nullptr;
    // Layout asks for the parent's rectangle all the way up the tree, many
    // times a frame; the answer holds while the hierarchy does (a detached
    // build changes without a stamp, so it always looks).
    const uint64_t stamp = object().registered() ? world().hierarchyStamp() : 0;
    // The stamp and the parent pointer decide whether the answer holds, not parent_ itself, so "no
    // parent rect" is cached as well. A stamp of 0 stands for "do not cache".
    if (stamp != 0 && stamp == parentStamp_ && p == parentOf_) return parent_;
    parent_ = p->object().getComponent<RectTransform>();
    parentOf_ = p;
    parentStamp_ = stamp;
    return parent_;
}

Rect RectTransform::rect() const {
    Vec2 s = size();
    // The pivot is the local origin. A size of 200 x 100 with pivot (0.5, 0.5) gives {-100, -50,
    // 200, 100}.
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// Asks the parent for its rectangle, which asks its own parent in turn, so the cost grows with
// depth. UiTree::refresh avoids this by passing finished rectangles to syncIn.
Vec2 RectTransform::size() const {
    const RectTransform* p = parentRect();
    if (!p) return sizeDelta_;
    const Rect pr = p->rect();
    return sizeIn(&pr);
}

Vec2 RectTransform::sizeIn(const Rect* pr) const {
    if (!pr) return sizeDelta_;
    // sizeDelta is added to the span between the anchors. In a parent 800 wide, anchors 0.25 and
    // 0.75 with a sizeDelta of -20 give 800 * 0.5 - 20 = 380. When both anchors coincide the span
    // is zero and sizeDelta is the size itself.
    return {pr->width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
            pr->height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
}

void RectTransform::setSize(Vec2 s) {
    Vec2 now = size();
    // The anchor span stays as it is, so the wanted change goes into sizeDelta alone: from 380 to
    // 400, a sizeDelta of -20 becomes 0.
    setSizeDelta(sizeDelta_ + (s - now));
}

Vec2 RectTransform::anchorRef(const Rect* parent) const {
    if (!parent) return {};
    const Rect& pr = *parent;
    Vec2 lo{pr.x + pr.width * anchorMin_.x, pr.y + pr.height * anchorMin_.y};
    Vec2 hi{pr.x + pr.width * anchorMax_.x, pr.y + pr.height * anchorMax_.y};
    return {lerp(lo.x, hi.x, pivot_.x), lerp(lo.y, hi.y, pivot_.y)};
}

void RectTransform::sync() const {
    const RectTransform* p = parentRect();
    if (!p) {
        syncIn(nullptr);
        return;
    }
    const Rect pr = p->rect();
    syncIn(&pr);
}

// The transform's local position is the stored truth; the anchored position is its distance from
// the reference point. This moves the local position along with the reference and returns the
// rectangle, so that a caller walking down the tree can hand it to the children. The parent passed
// must be the current rectangle of parentRect().
Rect RectTransform::syncIn(const Rect* parent) const {
    Transform& t = transform();
    Vec2 ref = anchorRef(parent);
    if (!init_) {
        init_ = true;
        // The first sync places a position that came from content relative to the reference.
        // Without one, the local position stands and only the reference is recorded.
        if (hasPending_) {
            Vec3 p = t.localPosition();
            t.setLocalPosition({ref.x + pending_.x, ref.y + pending_.y, p.z});
        }
    } else if (t.parent() == lastParent_ && !(ref == lastRef_)) {
        // Shifts by as much as the reference moved: if it goes from 100 to 150, a local x of 110
        // becomes 160 and the anchored x stays 10. After a change of parent there is no shift,
        // because the old reference was in another space.
        Vec3 p = t.localPosition();
        t.setLocalPosition({p.x + ref.x - lastRef_.x, p.y + ref.y - lastRef_.y, p.z});
    }
    lastRef_ = ref;
    lastParent_ = t.parent();
    const Vec2 size = sizeIn(parent);
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vec2 RectTransform::anchoredPosition() const {
    sync();
    // Relies on the sync just above, which has set lastRef_ for the current parent and anchors.
    return transform().localPosition().xy() - lastRef_;
}

void RectTransform::setAnchoredPosition(Vec2 v) {
    sync();
    Vec3 p = transform().localPosition();
    transform().setLocalPosition({lastRef_.x + v.x, lastRef_.y + v.y, p.z});
}

// Anchors and pivot move the reference point; syncing before and after the
// change keeps the anchored position.
// Before the first sync (content being loaded) the values are only stored.
void RectTransform::setAnchorMin(Vec2 v) { setAnchors(v, anchorMax_); }
void RectTransform::setAnchorMax(Vec2 v) { setAnchors(anchorMin_, v); }
void RectTransform::setAnchors(Vec2 min, Vec2 max) {
    // This first sync matters after a change of parent: it records the new parent with the old
    // anchors. Otherwise the second sync would see a different parent, record the reference and
    // skip the shift.
    if (init_) sync();
    anchorMin_ = min;
    anchorMax_ = max;
    if (init_) sync();
}
void RectTransform::setPivot(Vec2 v) {
    if (init_) sync();
    pivot_ = v;
    if (init_) sync();
}
// Needs no sync: the reference point does not depend on this rectangle's own size. Children
// anchored to it move when they are next synced.
void RectTransform::setSizeDelta(Vec2 v) { sizeDelta_ = v; }

// The corners go round from the local lower left: lower left, upper left, upper right, lower
// right.
void RectTransform::worldCorners(std::array<Vec3, 4>& out) const {
    Rect r = rect();
    const Transform& t = transform();
    out[0] = t.transformPoint({r.x, r.y, 0});
    out[1] = t.transformPoint({r.x, r.y + r.height, 0});
    out[2] = t.transformPoint({r.x + r.width, r.y + r.height, 0});
    out[3] = t.transformPoint({r.x + r.width, r.y, 0});
}

// The search goes on to the top after a match, so the outermost enabled canvas wins. That is the
// one isRootCanvas accepts, and the one whose scale applies.
Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (const Object* o = &object(); o; o = o->parentObject())
        if (auto* c = o->getComponent<Canvas>(); c && c->enabled()) found = c;
    return found;
}

CLAMBER_COMPONENT(RectTransform, "RectTransform") {
    // Content goes through the setters instead of the bare members, so a change of anchors or
    // pivot after the first sync keeps the anchored position.
    type.setter<Vec2>("anchorMin", [](RectTransform& r, Vec2 v) { r.setAnchorMin(v); })
        .setter<Vec2>("anchorMax", [](RectTransform& r, Vec2 v) { r.setAnchorMax(v); })
        .setter<Vec2>("pivot", [](RectTransform& r, Vec2 v) { r.setPivot(v); })
        .setter<Vec2>("sizeDelta", [](RectTransform& r, Vec2 v) { r.setSizeDelta(v); })
        .setter<Vec2>("anchoredPosition", [](RectTransform& r, Vec2 v) { r.setContentAnchoredPosition(v); });
}

CLAMBER_COMPONENT(RectMask, "RectMask") {}

// --- Canvas ---

namespace {
// Enabled canvases of all worlds, not owned. Canvases add and remove themselves, and rootCanvases
// picks out those of one world.
std::vector<Canvas*>& canvasList() {
    static std::vector<Canvas*> list;
    return list;
}
uint64_t nextSerial = 1;

// Lower ranks are drawn first: world-space canvases lie behind camera canvases, and overlays come
// on top.
int modeRank(RenderMode m) {
    switch (m) {
        case RenderMode::WorldSpace: return 0;
        case RenderMode::ScreenSpaceCamera: return 1;
        case RenderMode::ScreenSpaceOverlay: return 2;
    }
    return 2;
}
}  // namespace

void Canvas::onEnable() {
    // A fresh number at each enabling, so a canvas switched off and on again is drawn after others
    // of equal mode and sortingOrder.
    serial_ = nextSerial++;
    canvasList().push_back(this);
}
void Canvas::onDisable() { std::erase(canvasList(), this); }
// Erasing again after onDisable does nothing; it keeps a dangling pointer out of the list if the
// canvas is destroyed while still listed.
Canvas::~Canvas() { std::erase(canvasList(), this); }

bool Canvas::isRootCanvas() const {
    for (const Object* o = object().parentObject(); o; o = o->parentObject())
        if (auto* c = o->getComponent<Canvas>(); c && c->enabled()) return false;
    return true;
}

float Canvas::scaleFactor(Vec2 screen) const {
    if (!scaleWithScreen || referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 ||
        screen.y <= 0)
        return 1;
    // Mixing in log space treats doubling and halving as equal steps. With a reference of 1920 x
    // 1080 and a screen of 3840 x 1080, lw = 1 and lh = 0: a match of 0 gives 2, a match of 1
    // gives 1, and 0.5 gives 2^0.5, about 1.41.
    float lw = std::log2(screen.x / referenceResolution.x);
    float lh = std::log2(screen.y / referenceResolution.y);
    return std::exp2(lerp(lw, lh, clamp01(matchWidthOrHeight)));
}

const Camera* Canvas::eventCamera() const {
    switch (renderMode) {
        case RenderMode::ScreenSpaceOverlay: return nullptr;
        // May be null when no camera is set. The canvas then behaves as an overlay, just as fit
        // lays it out.
        case RenderMode::ScreenSpaceCamera: return worldCamera.get();
        case RenderMode::WorldSpace:
            if (auto* c = worldCamera.get()) return c;
            return Camera::main(world());
    }
    return nullptr;
}

// Makes a screen-space canvas cover the screen, placed by its pivot, with one canvas unit equal to
// s screen pixels. World-space canvases keep the transform they were given.
void Canvas::fit(Vec2 screen) {
    if (renderMode == RenderMode::WorldSpace || screen.x <= 0 || screen.y <= 0) return;
    RectTransform& rt = rectOf(object());
    Transform& t = transform();
    float s = scaleFactor(screen);
    Vec2 pv = rt.pivot();
    const Camera* cam = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera.get() : nullptr;
    if (cam && cam->pixelsPerUnit() > 0) {
        float ppu = cam->pixelsPerUnit();
        t.setPosition(cam->screenToWorldPoint({screen.x * pv.x, screen.y * pv.y, planeDistance}));
        t.setRotation(cam->transform().rotation());
        // s pixels per canvas unit divided by ppu pixels per world unit: a scale of 2 at 100
        // pixels per unit makes a canvas unit 0.02 world units long.
        t.setLocalScale({s / ppu, s / ppu, 1});
    } else {
        t.setPosition({screen.x * pv.x, screen.y * pv.y, 0});
        t.setRotation(Quat::identity());
        t.setLocalScale({s, s, 1});
    }
    // The size is in canvas units, so the scale has to be divided out: 1280 pixels at a scale of
    // 0.5 are 2560 units.
    rt.setSizeDelta(screen / s);
}

// Fills out in drawing order, back to front. Nested canvases are left out, since UiTree reaches
// their contents through the root above them.
void Canvas::rootCanvases(const World& world, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : canvasList())
        if (&c->world() == &world && c->alive() && c->isActiveAndEnabled() && c->isRootCanvas())
            out.push_back(c);
    // Mode outranks sortingOrder: an overlay with order 0 still comes after a world-space canvas
    // with order 5. The serial settles ties, so the order is the same from frame to frame.
    auto before = [](const Canvas* a, const Canvas* b) {
        int ra = modeRank(a->renderMode), rb = modeRank(b->renderMode);
        if (ra != rb) return ra < rb;
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->serial_ < b->serial_;
    };
    // An insertion sort: a handful of canvases, and no buffer to allocate
    // every frame as std::stable_sort would.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && before(out[j], out[j - 1]); --j) std::swap(out[j], out[j - 1]);
}

CLAMBER_COMPONENT(Canvas, "Canvas") {
    type.field("renderMode", &Canvas::renderMode)
        .field("worldCamera", &Canvas::worldCamera)
        .field("planeDistance", &Canvas::planeDistance)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("scaleWithScreen", &Canvas::scaleWithScreen)
        .field("raycast", &Canvas::raycast);
}

// --- drawing ---

const Texture& whiteTexture() {
    // Made on the first call and kept for the rest of the run. A white texel multiplied by the
    // draw colour gives that colour, which is how an Image without a sprite becomes a plain
    // rectangle.
    static std::shared_ptr<Texture> tex = [] {
        auto t = Texture::create(1, 1);
        SDL_FillRect(t->surface(), nullptr, 0xFFFFFFFFu);
        t->markChanged();
        return t;
    }();
    return *tex;
}

// Three transformed points describe the whole mapping, because with orthographic cameras it is
// affine: an origin and the screen vectors of the two local axes. drawLocalRect can then place
// many pieces without going through the transform again.
ScreenMap UiDrawContext::map(const Transform& t) const {
    Vec2 o = toScreen(t.transformPoint({0, 0, 0}));
    return {o, toScreen(t.transformPoint({1, 0, 0})) - o, toScreen(t.transformPoint({0, 1, 0})) - o};
}

void UiDrawContext::drawLocalRect(const ScreenMap& m, const Rect& local, const Texture& tex, const Rect& src,
                                  Color c) const {
    if (local.width == 0 || local.height == 0 || c.a <= 0) return;
    Vec2 p0 = m.at(local.x, local.y);
    Vec2 p1 = m.at(local.x + local.width, local.y);
    Vec2 p3 = m.at(local.x, local.y + local.height);
    Vec2 ex = p1 - p0, ey = p3 - p0;
    Quad q;
    q.size = {ex.length(), ey.length()};
    if (q.size.x < 0.01f || q.size.y < 0.01f) return;
    // p1 and p3 are opposite corners, so their midpoint is the centre, also when the rectangle is
    // rotated.
    q.position = (p1 + p3) * 0.5f;
    q.angle = std::atan2(ex.y, ex.x) * kRad2Deg;
    // The cross product of the two edges turns negative when one axis is mirrored: (10, 0) and (0,
    // -5) give -50. The angle is taken from the x edge alone and cannot show this.
    q.flipY = ex.x * ey.y - ex.y * ey.x < 0;  // a mirrored transform
    q.color = c;
    if (std::fabs(q.angle) < 0.01f && !q.flipY) {
        // Upright quads get whole-pixel edges, so the pieces of a sliced
        // image meet without seams.
        float x0 = std::round(p0.x), x1 = std::round(p1.x), y0 = std::round(p0.y), y1 = std::round(p3.y);
        // Neighbours share an edge value and so round it alike: pieces from 0 to 10.4 and from
        // 10.4 to 20 meet at 10. A piece that rounds to no width or height is dropped.
        if (x1 <= x0 || y1 <= y0) return;
        q.angle = 0;
        q.size = {x1 - x0, y1 - y0};
        q.position = {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f};
    }
    device.drawTexture(tex, src, q);
}

void Image::setNativeSize() {
    // One canvas unit per sprite pixel. Without a sprite the size is left alone.
    if (const Sprite* s = activeSprite()) rectTransform().setSize(s->pixelSize());
}

void Image::drawUi(const UiDrawContext& ctx) {
    const Sprite* s = activeSprite();
    const Texture* tex = s && s->texture ? s->texture.get() : &whiteTexture();
    Rect src = s && s->texture ? s->rect : Rect{0, 0, 1, 1};
    Rect r = rectTransform().rect();
    Color c = drawColor();
    const ScreenMap t = ctx.map(transform());
    switch (imageType) {
        case ImageType::Simple:
            // A plain white rectangle has no proportions to keep, so a sprite is required. Should
            // the fit come out empty, the full rectangle is used.
            if (preserveAspect && s) {
                Rect fit = aspectFit({src.width, src.height}, {r.width, r.height});
                if (fit.width > 0) r = {r.x + fit.x, r.y + fit.y, fit.width, fit.height};
            }
            ctx.drawLocalRect(t, r, *tex, src, c);
            break;
        case ImageType::Filled: {
            float f = clamp01(fillAmount);
            // The rectangle and the source are cut by the same fraction, so the picture is
            // uncovered from the left instead of squeezed: at 0.25, a rectangle 200 wide draws 50
            // units with the first quarter of the texels.
            ctx.drawLocalRect(t, {r.x, r.y, r.width * f, r.height}, *tex,
                              {src.x, src.y, src.width * f, src.height}, c);
            break;
        }
        case ImageType::Sliced: {
            Vec4 b = s ? s->border : Vec4{};
            // The border is stored as left, bottom, right, top.
            float l = b.x, bo = b.y, ri = b.z, to = b.w;
            // Borders shrink together when the rectangle is smaller than them.
            float kx = l + ri > r.width && l + ri > 0 ? r.width / (l + ri) : 1;
            float ky = bo + to > r.height && bo + to > 0 ? r.height / (bo + to) : 1;
            // Only the cuts in the rectangle shrink; the texel cuts below keep the full borders.
            // With borders of 30 and 30 in a width of 40, kx is 2/3: both sides become 20 wide,
            // and the middle column is empty and skipped by drawLocalRect.
            float xs[4] = {r.x, r.x + l * kx, r.x + r.width - ri * kx, r.x + r.width};
            float ys[4] = {r.y, r.y + bo * ky, r.y + r.height - to * ky, r.y + r.height};
            float us[4] = {src.x, src.x + l, src.x + src.width - ri, src.x + src.width};
            // Texel rows run top-down, local rows bottom-up.
            float vs[4] = {src.y + src.height, src.y + src.height - bo, src.y + to, src.y};
            // Nine pieces from the four cuts on each axis. vs falls as yi rises, so the top texel
            // row of a piece is vs[yi + 1] and its height is vs[yi] - vs[yi + 1].
            for (int yi = 0; yi < 3; ++yi)
                for (int xi = 0; xi < 3; ++xi)
                    ctx.drawLocalRect(t, {xs[xi], ys[yi], xs[xi + 1] - xs[xi], ys[yi + 1] - ys[yi]}, *tex,
                                      {us[xi], vs[yi + 1], us[xi + 1] - us[xi], vs[yi] - vs[yi + 1]}, c);
            break;
        }
    }
}

// Content tweens (TweenAnimation's Color and Fade) reach a graphic's colour.
void registerGraphicColor(const std::string& typeName) {
    // The casts are unchecked: typeName has to name a component derived from Graphic.
    registerColorAccess(typeName, {[](Component& c) { return static_cast<Graphic&>(c).color; },
                                   [](Component& c, Color v) { static_cast<Graphic&>(c).color = v; }});
}

CLAMBER_COMPONENT(Image, "Image") {
    registerGraphicColor("Image");
    type.field("color", inherited<Image>(&Image::color))
        .field("raycastTarget", inherited<Image>(&Image::raycastTarget))
        .field("sprite", &Image::sprite)
        .field("imageType", &Image::imageType)  // "type" names the component itself
        .field("fillAmount", &Image::fillAmount)
        .field("preserveAspect", &Image::preserveAspect)
        .op("SetNativeSize", &Image::setNativeSize);
}

CLAMBER_COMPONENT(EventTrigger, "EventTrigger") {
    type.field("onPointerDown", &EventTrigger::onPointerDownEvent)
        .field("onPointerUp", &EventTrigger::onPointerUpEvent)
        .field("onPointerClick", &EventTrigger::onPointerClickEvent)
        .field("onBeginDrag", &EventTrigger::onBeginDragEvent)
        .field("onDrag", &EventTrigger::onDragEvent)
        .field("onEndDrag", &EventTrigger::onEndDragEvent);
}

// --- the tree ---

Rect screenBounds(const RectTransform& rt, const Camera* cam) {
    std::array<Vec3, 4> c;
    rt.worldCorners(c);
    // The limits start inside out, so the first corner sets both. For a rotated rectangle the
    // result is the upright box around it, larger than the rectangle itself.
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (const Vec3& w : c) {
        Vec2 p = uiWorldToScreenPoint(cam, w).xy();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

namespace {
Rect intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not overlap give a size of zero, not a negative one.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

Rect UiTree::clipOf(const Mask& m) const {
    // The outer clip must be up to date already. It is, because an outer mask is listed before the
    // masks inside it and so has the smaller index.
    Rect r = screenBounds(*m.rect, cameras_[m.canvas]);
    return m.outer >= 0 ? intersect(r, clips[static_cast<size_t>(m.outer)]) : r;
}

// Walks depth first, parents before children, so elements ends up in drawing order, back to front.
// An inactive object leaves out its whole subtree.
void UiTree::visit(Transform& t, size_t canvas, int clip, int parentRect) {
    Object& o = t.object();
    if (!o.activeInHierarchy() || !o.alive()) return;
    RectTransform* rt = o.getComponent<RectTransform>();
    int rectIndex = -1;
    if (rt) {
        rt->sync();
        rectIndex = static_cast<int>(rects_.size());
        rects_.push_back(rt);
        // The parent rect is the parent object's own: listed just before.
        rectParents_.push_back(parentRect >= 0 && rects_[size_t(parentRect)] == rt->parentRect() ? parentRect : -1);
    }
    bool masked = false;
    for (auto& up : o.components()) {
        Component* c = up.get();
        if (!c->alive() || !c->isActiveAndEnabled()) continue;
        if (auto* d = dynamic_cast<UiDrawable*>(c)) {
            elements.push_back({c, d, dynamic_cast<Graphic*>(c), canvases[canvas], cameras_[canvas], clip});
        } else if (auto* s = dynamic_cast<Selectable*>(c)) {
            s->applyLook();
            selectables_.push_back(s);
        } else if (rt && dynamic_cast<RectMask*>(c)) {
            // Only a flag for now: the mask applies to the children, while this object's own
            // graphics keep the outer clip, whatever the order of its components.
            masked = true;
        }
    }
    int childClip = clip;
    if (masked) {
        masks_.push_back({rt, canvas, clip});
        // Pushed right after its mask, so that masks_ and clips share their indices; refresh
        // depends on that.
        clips.push_back(clipOf(masks_.back()));
        childClip = static_cast<int>(clips.size() - 1);
    }
    // Children are visited by index: a sync never changes the hierarchy.
    for (size_t i = 0; i < t.childCount(); ++i) visit(*t.child(i), canvas, childClip, rectIndex);
}

void UiTree::list(World& world, Vec2 screen) {
    elements.clear();
    clips.clear();
    rects_.clear();
    rectParents_.clear();
    rectsEnd_.clear();
    selectables_.clear();
    masks_.clear();
    cameras_.clear();
    for (size_t i = 0; i < canvases.size(); ++i) {
        Canvas* c = canvases[i];
        // Fit comes before the visit, which syncs the children against the canvas's rectangle, and
        // the camera must be in cameras_ because visit reads it by index.
        c->fit(screen);
        cameras_.push_back(c->eventCamera());
        visit(c->transform(), i, -1, -1);
        // Marks where this canvas's rects end, so that refresh can go through the flat list canvas
        // by canvas.
        rectsEnd_.push_back(rects_.size());
    }
    listed_ = canvases;
    // Fitting may have given a canvas its RectTransform: taken after it.
    stamp_ = world.hierarchyStamp();
}

// Brings positions, cameras, looks and clips up to date for an unchanged hierarchy, reusing the
// lists instead of walking the tree.
void UiTree::refresh(Vec2 screen) {
    // Parents come before their children: each rect is laid out in the
    // rectangle just worked out for its parent.
    layout_.resize(rects_.size());
    size_t r = 0;
    for (size_t i = 0; i < canvases.size(); ++i) {
        canvases[i]->fit(screen);
        cameras_[i] = canvases[i]->eventCamera();
        for (; r < rectsEnd_[i]; ++r) {
            const RectTransform& rt = *rects_[r];
            const int p = rectParents_[r];
            if (p >= 0) {
                layout_[r] = rt.syncIn(&layout_[size_t(p)]);
            } else if (!rt.parentRect()) {
                // The top of a chain, such as the canvas itself: no rectangle to anchor in, so its
                // size is its sizeDelta.
                layout_[r] = rt.syncIn(nullptr);
            } else {  // a parent rect outside the canvas
                rt.sync();
                layout_[r] = rt.rect();
            }
        }
    }
    for (Selectable* s : selectables_) s->applyLook();
    // In listing order, so an outer clip is renewed before the inner ones that are cut by it. It
    // follows the layout above, from which the mask corners are taken.
    for (size_t i = 0; i < masks_.size(); ++i) clips[i] = clipOf(masks_[i]);
    // Elements are grouped by canvas in the order of canvases, so one index moving forward finds
    // each camera without a search.
    size_t canvas = 0;
    for (UiElement& e : elements) {
        while (canvases[canvas] != e.canvas) ++canvas;
        e.camera = cameras_[canvas];
    }
}

void UiTree::build(World& world) {
    Canvas::rootCanvases(world, canvases);
    const Vec2 screen = input().screenSize();
    // The list of canvases is compared too, since a new sortingOrder or renderMode can reorder
    // them without a change in the hierarchy.
    if (world.hierarchyStamp() == stamp_ && canvases == listed_) refresh(screen);
    else list(world, screen);
}

void drawCanvases(RenderDevice& device, World& world) {
    // The input step's tree, brought up to date; a world without the UI
    // system (some tests) gets one of its own.
    static UiTree own;  // the render step runs on the main thread only
    UiInput* ui = world.system<UiInput>();
    UiTree& tree = ui ? ui->tree() : own;
    tree.build(world);
    if (device.headless()) return;  // laid out for hit testing, nothing to draw
    int clip = -1;
    for (const UiElement& e : tree.elements) {
        // The clip is set only when it differs from the previous element's. It starts at -1, so
        // unmasked elements cost no call.
        if (e.clip != clip) {
            clip = e.clip;
            device.setClipRect(clip >= 0 ? &tree.clips[static_cast<size_t>(clip)] : nullptr);
        }
        UiDrawContext ctx{device, *e.canvas, e.camera};
        e.drawable->drawUi(ctx);
    }
    // Gives the device back without a clip, so that later drawing is not cut by the last mask.
    if (clip >= 0) device.setClipRect(nullptr);
}

CLAMBER_DRAW_HOOK(UiCanvases, kLayerUi) { drawCanvases(device, world); }

// --- pointer routing ---

namespace {
template <class H>
bool hasHandler(const Object& o) {
    for (auto& c : o.components())
        if (c->alive() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return true;
    return false;
}

// The nearest object, starting with o itself, that has an active handler of at least one of the
// given types; null when there is none up to the root.
template <class... H>
Object* findUp(Object* o) {
    for (; o; o = o->parentObject())
        if ((hasHandler<H>(*o) || ...)) return o;
    return nullptr;
}

// Handlers may add components or change the tree, so the receivers are
// gathered first and checked again before each call.
template <class H, class Fn>
void send(Object* target, Fn fn) {
    if (!target) return;
    // One buffer used as a stack: a nested send appends above base and cuts back to its own start,
    // so the outer call's entries survive and steady routing need not allocate.
    static thread_local std::vector<Ref<Component>> receivers;
    size_t base = receivers.size();  // a handler may route in turn
    for (auto& c : target->components())
        if (c->alive() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) receivers.push_back(c->ref());
    size_t end = receivers.size();
    // Goes by index because a nested send may grow the vector and move its storage. The end is
    // fixed beforehand, so handlers added during the calls wait for the next event.
    for (size_t i = base; i < end; ++i) {
        Component* c = receivers[i].get();
        if (c && c->alive() && c->isActiveAndEnabled()) fn(*dynamic_cast<H*>(c));
    }
    receivers.resize(base);
}

// One enabled handler that declines the threshold is enough to switch it off for the whole object.
bool wantsThreshold(const Object& o) {
    for (auto& c : o.components())
        if (auto* d = dynamic_cast<DragHandler*>(c.get()); d && c->isActiveAndEnabled() && !d->useDragThreshold())
            return false;
    return true;
}
}  // namespace

// Searches from the last drawn element to the first, so the topmost graphic wins. It uses the tree
// as last built, and cam is written only on a hit.
Graphic* UiInput::hitTest(Vec2 screen, const Camera** cam) const {
    for (auto it = tree_.elements.rbegin(); it != tree_.elements.rend(); ++it) {
        Graphic* g = it->graphic;
        if (!g || !g->raycastTarget || !it->canvas->raycast || !g->alive()) continue;
        // The clips are in screen space, so a point outside the mask is ruled out before the
        // transform has to be inverted.
        if (it->clip >= 0 && !tree_.clips[static_cast<size_t>(it->clip)].contains(screen)) continue;
        Vec2 local;
        if (!screenPointToLocalPointInRectangle(g->rectTransform(), screen, it->camera, local)) continue;
        if (g->hitLocal(local)) {
            if (cam) *cam = it->camera;
            return g;
        }
    }
    return nullptr;
}

Graphic* UiInput::raycast(World& world, Vec2 screen, const Camera** cam) {
    tree_.build(world);
    return hitTest(screen, cam);
}

void UiInput::input(World& world) {
    const auto& events = clamber::input().pointerEvents();
    tree_.build(world);  // also keeps the layout current when no pointer moves
    for (const PointerEvent& e : events) route(world, e);
}

void UiInput::route(World&, const PointerEvent& e) {
    // The pointer number indexes slots_ and down_, so one outside the range is ignored.
    if (e.pointer < 0 || e.pointer >= Input::kMaxPointers) return;
    size_t id = static_cast<size_t>(e.pointer);
    PointerEventData& d = slots_[id];
    switch (e.phase) {
        case PointerPhase::Down: {
            down_[id] = true;
            // Starts from a clean slot, so nothing from the previous press carries over.
            d = PointerEventData{};
            d.pointerId = e.pointer;
            d.position = d.pressPosition = e.position;
            d.eligibleForClick = true;
            const Camera* cam = nullptr;
            Graphic* g = hitTest(e.position, &cam);
            d.pressEventCamera = cam;
            if (!g) break;
            d.hit = g->object().ref();
            // The receiver may be an ancestor of the graphic that was hit: pressing an image
            // inside a button presses the button.
            if (Object* press = findUp<PointerDownHandler, PointerUpHandler, PointerClickHandler>(&g->object()))
                d.pointerPress = press->ref();
            // Looked up separately from the press, so one touch can press a button and drag a list
            // that contains it.
            if (Object* drag = findUp<DragHandler, BeginDragHandler, EndDragHandler>(&g->object()))
                d.pointerDrag = drag->ref();
            send<PointerDownHandler>(d.pointerPress.get(), [&](PointerDownHandler& h) { h.onPointerDown(d); });
            break;
        }
        case PointerPhase::Drag: {
            // Moves of a pointer whose press was not routed here are ignored.
            if (!down_[id]) break;
            d.delta = e.position - d.position;
            d.position = e.position;
            Graphic* g = hitTest(e.position, nullptr);
            d.hit = g ? g->object().ref() : Ref<Object>();
            Object* drag = d.pointerDrag.get();
            if (!drag) break;
            if (!d.dragging) {
                float th = wantsThreshold(*drag) ? dragThreshold : 0;
                // Compares squares to save the root. With a threshold of 10, a move of (6, 7)
                // gives 85 < 100 and waits, while (6, 8) gives 100 and starts the drag. A
                // threshold of 0 starts at the first drag event, which also goes on to onDrag
                // below.
                if ((e.position - d.pressPosition).sqrLength() < th * th) break;
                d.dragging = true;
                send<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.onBeginDrag(d); });
                // When the drag belongs to another object, the pressed one is let go with a
                // pointer-up and no click. If one object takes both, the press stays and can still
                // end in a click.
                if (Object* press = d.pointerPress.get(); press && press != drag) {
                    d.eligibleForClick = false;
                    send<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.onPointerUp(d); });
                    d.pointerPress.reset();
                }
            }
            // Fetched again through the reference, because the handlers just called may have
            // destroyed the object.
            if ((drag = d.pointerDrag.get()))
                send<DragHandler>(drag, [&](DragHandler& h) { h.onDrag(d); });
            break;
        }
        case PointerPhase::Up: {
            if (!down_[id]) break;
            down_[id] = false;
            d.delta = e.position - d.position;
            d.position = e.position;
            Graphic* g = hitTest(e.position, nullptr);
            d.hit = g ? g->object().ref() : Ref<Object>();
            if (Object* press = d.pointerPress.get()) {
                send<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.onPointerUp(d); });
                // A click needs the release to lead to the same object as the press. Releasing
                // elsewhere still sends the pointer-up, but no click.
                Object* over = g ? findUp<PointerClickHandler>(&g->object()) : nullptr;
                // The pointer-up handler may have destroyed the pressed object or cleared
                // eligibleForClick, so both are checked after it.
                if (d.eligibleForClick && over == press && press->alive())
                    send<PointerClickHandler>(press, [&](PointerClickHandler& h) { h.onPointerClick(d); });
            }
            // Sent only if the drag really began, so it pairs with an earlier onBeginDrag. It
            // comes after the pointer-up and the click, and dragging is still true while the
            // handlers run.
            if (d.dragging)
                if (Object* drag = d.pointerDrag.get())
                    send<EndDragHandler>(drag, [&](EndDragHandler& h) { h.onEndDrag(d); });
            d.dragging = false;
            d.eligibleForClick = false;
            d.pointerPress.reset();
            d.pointerDrag.reset();
            break;
        }
    }
}

CLAMBER_SYSTEM(UiInput, 0, [](World& w) { return std::make_unique<UiInput>(w); });

}  // namespace clamber
