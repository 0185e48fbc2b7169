/*
 * Describes colliders as simple local shapes and ties them to the physics world. Enabling a
 * collider queues it for attachment, and shapes() lists its circles, convex polygons and segments
 * around the local origin. Point and bounds queries read the resulting fixtures, so they find
 * nothing while the collider is unattached. refresh() rebuilds the fixtures after a change of
 * shape. The registrations at the end check content values before storing them.
 */
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/polygon.h"

namespace clamber {

// --- Collider ---

void Collider::onEnable() {
    world_ = PhysicsWorld::of(world());
    // Only queued here, so there may be no fixtures yet when this returns.
    if (world_) world_->queueAttach(*this);
}

void Collider::onDisable() {
    if (world_) world_->detach(*this);
}

void Collider::onDestroy() {
    if (world_) world_->detach(*this);
}

Collider::~Collider() {
    // Skipped when the collider is neither attached nor waiting, as after an earlier detach.
    if (world_ && (inWorld_ || pending_)) world_->detach(*this, false);
}

void Collider::refresh() {
    // A collider not yet in the world has no fixtures to rebuild; its current shape is read when
    // it is attached.
    if (!world_ || !inWorld_) return;
    world_->detach(*this);
    // The old fixtures are gone by now, so a collider that may not stand in the world simply stays
    // out. If attaching is not possible at this moment, it goes back in the queue.
    if (isActiveAndEnabled() && standing(*this) && !world_->attach(*this)) world_->queueAttach(*this);
}

// The nearest body wins: the search starts at the collider's own object and climbs through its
// parents. Null means that no object in the chain has a body.
Rigidbody2D* Collider::findBody() const {
    for (Object* o = &object(); o; o = o->parentObject())
        if (auto* rb = o->getComponent<Rigidbody2D>()) return rb;
    return nullptr;
}

bool Collider::overlapPoint(Vec2 p) const {
    for (b2Fixture* f : fixtures_)
        if (f->TestPoint(toB2(p))) return true;
    return false;
}

Rect Collider::worldBounds() const {
    // A b2AABB starts with uninitialised corners, so the first box must be assigned; combining
    // with the empty one would mix in garbage.
    bool any = false;
    b2AABB box;
    for (b2Fixture* f : fixtures_) {
        const b2Shape* s = f->GetShape();
        for (int32 i = 0; i < s->GetChildCount(); ++i) {
            b2AABB a;
            s->ComputeAABB(&a, f->GetBody()->GetTransform(), i);
            if (any) box.Combine(a);
            else box = a;
            any = true;
        }
    }
    // With no fixtures the result is a rectangle of zero size at the object's position, without
    // the collider's offset.
    if (!any) {
        Vec2 p = transform().position().xy();
        return {p.x, p.y, 0, 0};
    }
    // Turns corners into origin and size: (1, 2) to (4, 3) gives {1, 2, 3, 1}.
    return {box.lowerBound.x, box.lowerBound.y, box.upperBound.x - box.lowerBound.x,
            box.upperBound.y - box.lowerBound.y};
}

// --- shapes ---

namespace {

LocalShape circle(Vec2 centre, float r) {
    LocalShape s;
    s.kind = LocalShape::Circle;
    s.points[0] = centre;
    s.count = 1;
    s.radius = r;
    return s;
}

LocalShape box(Vec2 centre, Vec2 half) {
    LocalShape s;
    s.kind = LocalShape::Polygon;
    // Corners run counter-clockwise from the lower left, so half (1, 0.5) around the origin starts
    // at (-1, -0.5), then (1, -0.5).
    s.points = {Vec2{centre.x - half.x, centre.y - half.y}, Vec2{centre.x + half.x, centre.y - half.y},
                Vec2{centre.x + half.x, centre.y + half.y}, Vec2{centre.x - half.x, centre.y + half.y}};
    s.count = 4;
    return s;
}

}  // namespace

// size is the full extent, so half of it reaches each side. The offset field is not applied here,
// nor in the other shapes() methods.
void BoxCollider2D::shapes(std::vector<LocalShape>& out) const { out.push_back(box({}, size * 0.5f)); }

void CircleCollider2D::shapes(std::vector<LocalShape>& out) const { out.push_back(circle({}, radius)); }

void CapsuleCollider2D::shapes(std::vector<LocalShape>& out) const {
    const bool vertical = direction == CapsuleDirection::Vertical;
    const float across = vertical ? size.x : size.y;
    const float along = vertical ? size.y : size.x;
    const float r = across * 0.5f;
    // With no straight part left, the capsule is one circle. A vertical size of (2, 1) gives
    // radius 1, so the wider side decides and the result is taller than size.y.
    if (along <= across) {
        out.push_back(circle({}, std::max(across, along) * 0.5f));
        return;
    }
    // A vertical size of (1, 3) gives r 0.5 and half 1: a box 1 wide and 2 high, with circles at
    // (0, 1) and (0, -1). The ends reach 1.5 from the centre, for a full height of 3.
    const float half = (along - across) * 0.5f;  // from the centre to each end's circle
    Vec2 axis = vertical ? Vec2{0, 1} : Vec2{1, 0};
    out.push_back(box({}, vertical ? Vec2{r, half} : Vec2{half, r}));
    out.push_back(circle(axis * half, r));
    out.push_back(circle(axis * -half, r));
}

bool PolygonCollider2D::setPoints(std::vector<Vec2> pts, std::string* why) {
    // A rejected outline leaves the old points and pieces in place. why may be null when the
    // caller does not need the reason.
    std::string fault = checkSimplePolygon(pts);
    if (!fault.empty()) {
        if (why) *why = fault;
        return false;
    }
    // Box2D polygons must be convex and have a limited number of vertices, so the outline is cut
    // up once here. This must come before pts is moved away and before refresh(), because shapes()
    // reads the pieces.
    pieces_ = convexPieces(pts, b2_maxPolygonVertices);
    points_ = std::move(pts);
    refresh();
    return true;
}

void PolygonCollider2D::shapes(std::vector<LocalShape>& out) const {
    for (const auto& piece : pieces_) {
        LocalShape s;
        s.kind = LocalShape::Polygon;
        // Keeps the copy within the fixed array of LocalShape.
        s.count = static_cast<int>(std::min(piece.size(), s.points.size()));
        for (size_t i = 0; i < static_cast<size_t>(s.count); ++i) s.points[i] = piece[i];
        out.push_back(s);
    }
}

void EdgeCollider2D::shapes(std::vector<LocalShape>& out) const {
    // Three points give two segments, and the last point is not joined to the first. Writing i + 1
    // < size() also keeps an empty list from wrapping around, as size() - 1 would.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        LocalShape s;
        s.kind = LocalShape::Segment;
        s.points[0] = points[i];
        s.points[1] = points[i + 1];
        s.count = 2;
        out.push_back(s);
    }
}

// --- content ---

namespace {

void notNegative(const char* what, float v) {
    // The negated test rejects NaN too; zero is allowed.
    if (!(v >= 0)) throw FieldError(std::string(what) + " must not be negative");
}

template <class T>
void describeCollider(TypeBuilder<T>& type) {
    type.template field<Vec2>("offset", &T::offset)
        .template field<bool>("isTrigger", &T::isTrigger)
        .template field<int>("group", &T::group)
        .template setter<int>("layer",
                              [](T& c, int v) {
                                  if (v < 0 || v > 15) throw FieldError("layer must be 0 to 15");
                                  c.layer = v;
                              })
        .template setter<std::vector<int>>("ignoreLayers",
                                           [](T& c, const std::vector<int>& layers) {
                                               // One bit for each layer: {0, 3} gives 1 | 8 = 9,
                                               // and a repeated layer changes nothing. The mask is
                                               // stored only after the loop, so a bad entry leaves
                                               // the old one, while an empty list clears it.
                                               uint16_t bits = 0;
                                               for (int v : layers) {
                                                   if (v < 0 || v > 15)
                                                       throw FieldError("ignoreLayers: layers are 0 to 15");
                                                   bits = static_cast<uint16_t>(bits | (1u << v));
                                               }
                                               c.ignoreLayers = bits;
                                           })
        .template setter<float>("friction",
                                [](T& c, float v) {
                                    notNegative("friction", v);
                                    c.friction = v;
                                })
        .template setter<float>("bounciness",
                                [](T& c, float v) {
                                    notNegative("bounciness", v);
                                    c.bounciness = v;
                                })
        .template setter<float>("density", [](T& c, float v) {
            notNegative("density", v);
            c.density = v;
        });
}

}  // namespace

CLAMBER_COMPONENT(BoxCollider2D, "BoxCollider2D") {
    describeCollider(type);
    type.setter<Vec2>("size", [](BoxCollider2D& c, Vec2 s) {
        // Both sides must be positive, since a box without area is no valid polygon. NaN fails
        // this test as well.
        if (!(s.x > 0 && s.y > 0)) throw FieldError("size must be greater than 0 in x and y");
        c.size = s;
    });
}

CLAMBER_COMPONENT(CircleCollider2D, "CircleCollider2D") {
    describeCollider(type);
    type.setter<float>("radius", [](CircleCollider2D& c, float r) {
        if (!(r > 0)) throw FieldError("radius must be greater than 0");
        c.radius = r;
    });
}

CLAMBER_COMPONENT(CapsuleCollider2D, "CapsuleCollider2D") {
    describeCollider(type);
    type.setter<Vec2>("size",
                      [](CapsuleCollider2D& c, Vec2 s) {
                          if (!(s.x > 0 && s.y > 0)) throw FieldError("size must be greater than 0 in x and y");
                          c.size = s;
                      })
        .field("direction", &CapsuleCollider2D::direction);
}

CLAMBER_COMPONENT(PolygonCollider2D, "PolygonCollider2D") {
    describeCollider(type);
    type.setter<std::vector<Vec2>>("points", [](PolygonCollider2D& c, std::vector<Vec2> pts) {
        // Carries the reason out of setPoints(), so the content error tells which rule the outline
        // broke.
        std::string why;
        if (!c.setPoints(std::move(pts), &why)) throw FieldError(why);
    });
}

CLAMBER_COMPONENT(EdgeCollider2D, "EdgeCollider2D") {
    describeCollider(type);
    type.setter<std::vector<Vec2>>("points", [](EdgeCollider2D& c, std::vector<Vec2> pts) {
        // Two points make the shortest possible edge, a single segment. All points are checked
        // before the list is stored, so a bad one leaves the old edge, and the index in the
        // message counts from 0.
        if (pts.size() < 2) throw FieldError("an edge needs at least 2 points");
        for (size_t i = 0; i < pts.size(); ++i)
            if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y))
                throw FieldError("point " + std::to_string(i) + " is not a finite number");
        c.points = std::move(pts);
    });
}

}  // namespace clamber
