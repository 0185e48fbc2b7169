/*
 * Moves camera rigs after their targets. Enabled components sit in one static list, which
 * FollowSystem walks on update, stepping those that belong to the world it was given. A step
 * refreshes the lead first, because desiredPosition adds it to the target's position and offset
 * before clamping to the bounds, then eases the rig towards that goal.
 */
#include "engine/render/camera_follow.h"

#include <algorithm>
#include <cmath>

#include "engine/render/render.h"

namespace clamber {
namespace {

// Holds bare pointers shared by all worlds, so readers must compare the world, and a component
// must leave the list before it dies.
std::vector<CameraFollow*>& liveFollows() {
    static std::vector<CameraFollow*> v;
    return v;
}

// Does nothing when f is absent, so the destructor can call it again after onDisable.
void removeFollow(CameraFollow* f) {
    auto& v = liveFollows();
    v.erase(std::remove(v.begin(), v.end(), f), v.end());
}

class FollowSystem : public System {
public:
    void update(World& world) override {
        // A step only moves its own transform, so the live list holds still.
        const float dt = world.time().deltaTime;
        for (CameraFollow* f : liveFollows())
            if (&f->world() == &world && f->isActiveAndEnabled()) f->step(dt);
    }
};

}  // namespace

CameraFollow* CameraFollow::find(World& world) {
    // Entries stand in the order they were enabled, so re-enabling a rig puts it behind the
    // others.
    for (CameraFollow* f : liveFollows())
        if (&f->world() == &world && f->isActiveAndEnabled() && f->object().compareTag(kTag)) return f;
    return nullptr;
}

Camera* CameraFollow::viewCamera() const { return object().getComponentInChildren<Camera>(); }

Vec2 CameraFollow::clampToBounds(Vec2 p) const {
    if (!useBounds) return p;
    Vec2 half;
    if (Camera* c = viewCamera()) half = {c->orthographicSize * c->aspect(), c->orthographicSize};
    auto axis = [](float v, float lo, float size, float h) {
        // A view wider than the bounds sits at their middle.
        if (size <= 2 * h) return lo + size * 0.5f;
        // With lo 0, size 20 and h 8 the centre stays within 8 to 12. The test above also keeps
        // clamp's lower limit below its upper one.
        return std::clamp(v, lo + h, lo + size - h);
    };
    return {axis(p.x, bounds.x, bounds.width, half.x), axis(p.y, bounds.y, bounds.height, half.y)};
}

Vec2 CameraFollow::desiredPosition() const {
    Vec3 here = transform().position();
    Vec2 p{here.x, here.y};
    // Without a target the goal is the rig's own position, which the bounds may still shift.
    if (Object* t = target.get()) {
        Vec3 tp = t->transform().position();
        p = Vec2{tp.x, tp.y} + offset + lead_;
    }
    return clampToBounds(p);
}

// The lead follows the target's speed, measured from its moves.
void CameraFollow::updateLead(float dt) {
    Object* t = target.get();
    if (!t || lookAheadTime <= 0 || dt <= 0) return;
    const Vec2 at = t->transform().position().xy();
    // The first sample only records a position. follow() clears hasLast_, so the gap between two
    // targets is not taken for speed.
    if (hasLast_) {
        const Vec2 v = (at - last_) / dt;
        // At 10 units per second and a lookAheadTime of 0.5, x wants 5 but is held to the default
        // 3.
        const Vec2 want{std::clamp(v.x * lookAheadTime, -lookAhead.x, lookAhead.x),
                        std::clamp(v.y * lookAheadTime, -lookAhead.y, lookAhead.y)};
        const float k = lookAheadDamping > 0 ? 1.0f - std::exp(-dt / lookAheadDamping) : 1.0f;
        lead_ += (want - lead_) * k;
    }
    last_ = at;
    hasLast_ = true;
}

void CameraFollow::step(float dt) {
    updateLead(dt);
    const Vec3 here = transform().position();
    const Vec2 goal = desiredPosition();
    Vec2 next = goal;
    // A step of ten damping times or more lands on the goal, as only about 0.005% of the distance
    // would remain.
    if (damping > 0 && dt < 10 * damping) {
        // Exponential approach: the same path whatever the frame rate.
        const float k = 1.0f - std::exp(-std::max(dt, 0.0f) / damping);
        next = Vec2{here.x, here.y} + (goal - Vec2{here.x, here.y}) * k;
    }
    if (next.x != here.x || next.y != here.y) transform().setPosition({next.x, next.y, here.z});
}

void CameraFollow::snapToTarget() {
    const Vec3 here = transform().position();
    const Vec2 goal = desiredPosition();
    transform().setPosition({goal.x, goal.y, here.z});
}

void CameraFollow::onEnable() { liveFollows().push_back(this); }
void CameraFollow::onDisable() { removeFollow(this); }
CameraFollow::~CameraFollow() { removeFollow(this); }

CLAMBER_SYSTEM(CameraFollow, 400, [](World&) { return std::make_unique<FollowSystem>(); });

CLAMBER_COMPONENT(CameraFollow, "CameraFollow") {
    type.field("target", &CameraFollow::target)
        .field("offset", &CameraFollow::offset)
        .field("damping", &CameraFollow::damping)
        .field("useBounds", &CameraFollow::useBounds)
        .field("bounds", &CameraFollow::bounds)
        .field("lookAheadTime", &CameraFollow::lookAheadTime)
        .field("lookAhead", &CameraFollow::lookAhead)
        .field("lookAheadDamping", &CameraFollow::lookAheadDamping)
        .op("SnapToTarget", &CameraFollow::snapToTarget);
}

}  // namespace clamber
