// Cameras, sprite renderers, visibility and the render step.
#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/render.h"

namespace clamber {
namespace {

// Live cameras and renderers of every world, in the order they were
// enabled. Components enter in onEnable and leave in onDisable or their
// destructor, so a world torn down without notifications leaves nothing.
std::vector<Camera*>& liveCameras() {
    // A local static is built on its first call, so the list exists whatever order the program's
    // translation units are initialised in. Disabling a camera and enabling it again moves it to
    // the end, which can change the one Camera::main finds first.
    static std::vector<Camera*> v;
    return v;
}
std::vector<SpriteRenderer*>& liveRenderers() {
    static std::vector<SpriteRenderer*> v;
    return v;
}
// Objects whose visible renderer was disabled; they hear onBecameInvisible
// at the next render step if they are still active.
std::vector<Ref<Object>>& hiddenByDisable() {
    static std::vector<Ref<Object>> v;
    return v;
}
// Shared by cameras and renderers and never reset, so no two enablings get the same number.
// Renderers of equal sortingOrder and z are drawn in this order.
uint64_t nextSerial = 1;

template <class T>
void removeFrom(std::vector<T*>& v, T* p) {
    // A pointer that is not in the list is ignored, because the destructor calls this again after
    // onDisable has already removed it. erase keeps the order of the rest, which Camera::main
    // relies on.
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end()) v.erase(it);
}

// Direction of an object's x axis in the plane: (cos, sin) of its z angle.
Vec2 planeRight(const Transform& t) {
    Vec3 r = t.right();
    Vec2 v{r.x, r.y};
    float l = v.length();
    // An x axis pointing along z has no direction in the plane, and dividing by its near-zero
    // length would give garbage, so it counts as unturned.
    return l > 1e-6f ? v / l : Vec2{1, 0};
}

// Turns v by the angle whose (cos, sin) is cs: with cs = (0, 1), a quarter turn, (1, 0) becomes
// (0, 1). Callers pass {cs.x, -cs.y} to turn back by the same angle.
Vec2 rotate(Vec2 v, Vec2 cs) { return {v.x * cs.x - v.y * cs.y, v.x * cs.y + v.y * cs.x}; }

bool overlaps(const Rect& a, const Bounds& b) {
    // Boxes that merely touch count as overlapping, and a box of zero extents inside the view does
    // too.
    return b.center.x + b.extents.x >= a.x && b.center.x - b.extents.x <= a.x + a.width &&
           b.center.y + b.extents.y >= a.y && b.center.y - b.extents.y <= a.y + a.height;
}

bool drawable(const SpriteRenderer& r) {
    return r.sprite && r.sprite->rect.width > 0 && r.sprite->rect.height > 0 && r.sprite->pixelsPerUnit > 0;
}

// --- draw hooks ---

struct HookSlot {
    int layer;
    DrawHookId id;
    DrawHook fn;
    // Only a mark while hooks run; the slot stays in place until settleHooks erases it.
    bool removed = false;
};
struct Hooks {
    std::vector<HookSlot> slots;    // sorted by layer, then id
    std::vector<HookSlot> pending;  // added while hooks run
    bool running = false;
    DrawHookId nextId = 1;
};
Hooks& hooks() {
    // CLAMBER_DRAW_HOOK adds hooks from static initialisers in other translation units, so the
    // table has to be created on first use.
    static Hooks h;
    return h;
}
void insertHook(HookSlot s) {
    auto& v = hooks().slots;
    auto at = std::upper_bound(v.begin(), v.end(), s, [](const HookSlot& a, const HookSlot& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.id < b.id;
    });
    v.insert(at, std::move(s));
}
void settleHooks() {
    auto& h = hooks();
    // Must not run while runHooks is looping, since both the erasing and the inserting shift the
    // slots it is indexing.
    std::erase_if(h.slots, [](const HookSlot& s) { return s.removed; });
    for (auto& s : h.pending) insertHook(std::move(s));
    h.pending.clear();
}
// Runs the hooks whose layer is in [from, to).
void runHooks(RenderDevice& device, World& world, int from, int to) {
    auto& h = hooks();
    h.running = true;
    // The reference to the slot stays valid during the call because additions go to pending and
    // removals only set a flag. A hook removed by an earlier one in the same pass is skipped at
    // once.
    for (size_t i = 0; i < h.slots.size(); ++i) {
        HookSlot& s = h.slots[i];
        if (s.removed || s.layer < from || s.layer >= to) continue;
        s.fn(device, world);
    }
    h.running = false;
}

}  // namespace

DrawHookId addDrawHook(int layer, DrawHook hook) {
    auto& h = hooks();
    HookSlot s{layer, h.nextId++, std::move(hook)};
    DrawHookId id = s.id;
    if (h.running) h.pending.push_back(std::move(s));
    else insertHook(std::move(s));
    return id;
}

void removeDrawHook(DrawHookId id) {
    auto& h = hooks();
    for (auto& s : h.slots)
        if (s.id == id) s.removed = true;
    std::erase_if(h.pending, [id](const HookSlot& s) { return s.id == id; });
    if (!h.running) settleHooks();
}

// --- Camera ---

Camera* Camera::main(World& world) {
    for (Camera* c : liveCameras())
        if (&c->world() == &world && c->isActiveAndEnabled() && c->object().compareTag(kMainTag)) return c;
    return nullptr;
}

void Camera::allCameras(const World& world, std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : liveCameras())
        if (&c->world() == &world && c->isActiveAndEnabled()) out.push_back(c);
}

Vec2 Camera::screenSize() const { return input().screenSize(); }

float Camera::aspect() const {
    Vec2 s = screenSize();
    return s.y > 0 ? s.x / s.y : 1.0f;
}

float Camera::pixelsPerUnit() const {
    // A 600 pixel high screen at orthographicSize 5 shows 10 units, so 60 pixels per unit. A size
    // of zero or less gives 0, which screenToWorldPoint tests before dividing.
    return orthographicSize > 0 ? screenSize().y / (2 * orthographicSize) : 0.0f;
}

Vec3 Camera::worldToScreenPoint(Vec3 p) const {
    const Transform& t = transform();
    const Vec3 c = t.position();
    const Vec2 cs = planeRight(t);
    // Turning the offset by the opposite of the camera's angle gives it in camera axes. An
    // unturned camera at (2, 0) with 60 pixels per unit on an 800x600 screen puts world (3, 1) at
    // (460, 360).
    const Vec2 d = rotate({p.x - c.x, p.y - c.y}, {cs.x, -cs.y});
    const Vec2 s = screenSize();
    const float k = pixelsPerUnit();
    return {s.x * 0.5f + d.x * k, s.y * 0.5f + d.y * k, p.z - c.z};
}

Vec3 Camera::screenToWorldPoint(Vec3 p) const {
    const Transform& t = transform();
    const Vec3 c = t.position();
    const Vec2 s = screenSize();
    const float k = pixelsPerUnit();
    // With no scale every screen point falls on the camera's centre; only the depth is carried
    // over.
    if (k <= 0) return {c.x, c.y, c.z + p.z};
    const Vec2 d = rotate({(p.x - s.x * 0.5f) / k, (p.y - s.y * 0.5f) / k}, planeRight(t));
    return {c.x + d.x, c.y + d.y, c.z + p.z};
}

Rect Camera::viewRect() const {
    const Transform& t = transform();
    const Vec3 c = t.position();
    const Vec2 cs = planeRight(t);
    const float hh = std::max(orthographicSize, 0.0f), hw = hh * aspect();
    // Half extents of the box around the turned view. At a quarter turn cs is (0, 1), so width and
    // height swap; at angles between, the box is larger than the view, so a sprite near a corner
    // may count as seen while just outside it.
    const float ex = std::abs(cs.x) * hw + std::abs(cs.y) * hh;
    const float ey = std::abs(cs.y) * hw + std::abs(cs.x) * hh;
    return {c.x - ex, c.y - ey, 2 * ex, 2 * ey};
}

void Camera::onEnable() {
    serial_ = nextSerial++;
    liveCameras().push_back(this);
}
void Camera::onDisable() { removeFrom(liveCameras(), this); }
Camera::~Camera() { removeFrom(liveCameras(), this); }

// --- SpriteRenderer ---

Bounds SpriteRenderer::bounds() const {
    const Transform& t = transform();
    if (!drawable(*this)) return {t.position(), {}};
    const Vec2 size = sprite->worldSize();
    // Flipping mirrors about the pivot, which stays on the object's position while the box changes
    // sides. A sprite 4 units wide with pivot.x 0.25 spans -1 to 3, and flipped -3 to 1.
    const float px = flipX ? 1 - sprite->pivot.x : sprite->pivot.x;
    const float py = flipY ? 1 - sprite->pivot.y : sprite->pivot.y;
    const float x0 = -px * size.x, x1 = (1 - px) * size.x;
    const float y0 = -py * size.y, y1 = (1 - py) * size.y;
    Vec3 lo{1e30f, 1e30f, 0}, hi{-1e30f, -1e30f, 0};
    // Rotation or negative scale can make any corner the extreme one, so all four are transformed
    // before taking the minimum and maximum.
    for (Vec3 corner : {Vec3{x0, y0, 0}, Vec3{x1, y0, 0}, Vec3{x0, y1, 0}, Vec3{x1, y1, 0}}) {
        Vec3 w = t.transformPoint(corner);
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), 0};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), 0};
    }
    const float z = t.position().z;
    return {{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, z}, {(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, 0}};
}

void SpriteRenderer::onEnable() {
    serial_ = nextSerial++;
    liveRenderers().push_back(this);
}

void SpriteRenderer::onDisable() {
    removeFrom(liveRenderers(), this);
    // Queues the object rather than this component, which may be gone by the next render step.
    // Clearing visible_ afterwards makes a re-enabled renderer start unseen, so it is announced
    // again if a camera sees it.
    if (visible_) hiddenByDisable().push_back(object().ref());
    visible_ = false;
}

SpriteRenderer::~SpriteRenderer() { removeFrom(liveRenderers(), this); }

// --- the render step ---

size_t RenderSystem::updateVisibility(World& world) {
    Camera::allCameras(world, cameras_);
    views_.clear();
    for (Camera* c : cameras_) views_.push_back(c->viewRect());

    changes_.clear();
    auto& hidden = hiddenByDisable();
    for (size_t i = 0; i < hidden.size();) {
        Object* o = hidden[i].get();
        // Entries of destroyed objects are dropped whichever world is being rendered; those of
        // other live worlds wait for their own step. These go into changes_ before the scan, so an
        // object disabled and re-enabled between steps hears invisible first, then visible.
        if (!o || &o->world() == &world) {
            if (o) changes_.emplace_back(std::move(hidden[i]), false);
            hidden.erase(hidden.begin() + long(i));
        } else {
            ++i;
        }
    }

    for (SpriteRenderer* r : liveRenderers()) {
        if (&r->world() != &world || !r->isActiveAndEnabled()) continue;
        bool seen = false;
        if (drawable(*r)) {
            const Bounds b = r->bounds();
            r->frameBounds_ = b;
            for (const Rect& v : views_)
                if (overlaps(v, b)) { seen = true; break; }
        }
        // Only a change is reported, and visible_ is updated before delivery, so handlers already
        // read the new state from isVisible. A renderer with nothing drawable counts as unseen.
        if (seen != r->visible_) {
            r->visible_ = seen;
            changes_.emplace_back(r->object().ref(), seen);
        }
    }

    // Deliver after the scan: a handler may move, disable or destroy things.
    for (auto& [ref, nowVisible] : changes_) {
        Object* o = ref.get();
        if (!o) continue;
        // Handlers may add or remove components, so the list is copied as refs first and each is
        // resolved and checked again just before its call.
        receivers_.clear();
        for (auto& c : o->components()) receivers_.push_back(c->ref());
        for (auto& rc : receivers_) {
            Component* c = rc.get();
            if (!c || !c->isActiveAndEnabled()) continue;
            if (nowVisible) c->onBecameVisible();
            else c->onBecameInvisible();
        }
    }
    receivers_.clear();
    // Counts entries even if their object died before delivery. render() only needs zero to mean
    // that no handler ran.
    const size_t delivered = changes_.size();
    changes_.clear();
    return delivered;
}

void RenderSystem::render(World& world) {
    // Boxes from the visibility scan serve the culling below unless a
    // handler ran in between and may have moved something.
    const bool boundsStillValid = updateVisibility(world) == 0;
    // A render started from inside a hook leaves the slots alone, because the outer runHooks is
    // still indexing them.
    if (!hooks().running) settleHooks();

    RenderDevice& device = renderDevice();
    // The scan listed the cameras; a handler it called may have changed them.
    if (!boundsStillValid) Camera::allCameras(world, cameras_);
    // In the fallback the strict comparison lets the earlier enabled camera win a tie: depths 3,
    // -1, -1 pick the second.
    Camera* cam = Camera::main(world);
    if (!cam)
        for (Camera* c : cameras_)
            if (!cam || c->depth < cam->depth) cam = c;

    device.clear(cam ? cam->backgroundColor : Color::black());
    runHooks(device, world, INT32_MIN, 0);

    // Cleared before the headless test, so without a camera or a drawing device drawnLastFrame()
    // is empty rather than stale.
    drawn_.clear();
    if (cam && !device.headless()) {
        const Rect view = cam->viewRect();
        for (SpriteRenderer* r : liveRenderers())
            if (&r->world() == &world && r->isActiveAndEnabled() && drawable(*r) &&
                overlaps(view, boundsStillValid ? r->frameBounds_ : r->bounds()))
                drawn_.push_back(r);
        // Serials are unique, so the order is total and std::sort is stable enough.
        std::sort(drawn_.begin(), drawn_.end(), [](const SpriteRenderer* a, const SpriteRenderer* b) {
            // Ascending sortingOrder puts higher values on top. The camera looks along +z, so the
            // larger z is farther away and is drawn first.
            if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
            const float za = a->transform().position().z, zb = b->transform().position().z;
            if (za != zb) return za > zb;
            return a->serial_ < b->serial_;
        });

        const Vec2 camRight = planeRight(cam->transform());
        const float camAngle = std::atan2(camRight.y, camRight.x) * kRad2Deg;
        const float k = cam->pixelsPerUnit();
        // worldToScreenPoint, with the camera's part worked out once.
        const Vec3 camAt = cam->transform().position();
        const Vec2 half = cam->screenSize() * 0.5f;
        for (SpriteRenderer* r : drawn_) {
            const Transform& t = r->transform();
            const Sprite& s = *r->sprite;
            const Vec3 scale = t.lossyScale();
            const Vec2 right = planeRight(t);
            const Vec3 p = t.position();
            const Vec2 d = rotate({p.x - camAt.x, p.y - camAt.y}, {camRight.x, -camRight.y});
            Quad q;
            q.position = {half.x + d.x * k, half.y + d.y * k};
            q.size = s.worldSize() * k;
            q.size = {q.size.x * std::abs(scale.x), q.size.y * std::abs(scale.y)};
            // Passed unflipped, unlike in bounds(), because the device itself mirrors the picture
            // about the pivot.
            q.pivot = s.pivot;
            q.angle = std::atan2(right.y, right.x) * kRad2Deg - camAngle;
            q.color = r->color;
            // A negative scale mirrors as well, so two mirrorings cancel: flipX with scale.x of -1
            // draws unflipped. The size above therefore uses the absolute scale.
            q.flipX = r->flipX != (scale.x < 0);
            q.flipY = r->flipY != (scale.y < 0);
            // Compared exactly, and before the stored values are overwritten. Position is left
            // out, so a sprite that only moves remains steady, while zooming or turning the camera
            // ends it.
            q.steady = q.angle == r->lastAngle_ && q.size == r->lastSize_;
            r->lastAngle_ = q.angle;
            r->lastSize_ = q.size;
            device.drawSprite(s, q);
        }
    }

    runHooks(device, world, 0, INT32_MAX);
}

CLAMBER_SYSTEM(Render, 1000, [](World&) { return std::make_unique<RenderSystem>(); });

CLAMBER_COMPONENT(Camera, "Camera") {
    type.field("orthographicSize", &Camera::orthographicSize)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("depth", &Camera::depth);
}

CLAMBER_COMPONENT(SpriteRenderer, "SpriteRenderer") {
    // Only the settings are registered; serial_, visible_ and the values remembered between frames
    // are run-time state.
    type.field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .field("sortingOrder", &SpriteRenderer::sortingOrder);
}

}  // namespace clamber
