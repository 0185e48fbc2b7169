#include "game/play/climb_props.h"

#include <algorithm>

#include "engine/render/camera_follow.h"

namespace clamber {

bool LevelBoundsCtr::levelBox(World& world, Rect& out) {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto& o : world.objects()) {
        if (!o->activeInHierarchy()) continue;
        for (Collider* c : o->getComponents<Collider>()) {
            if (c->isTrigger || !c->inWorld() || c->attachedRigidbody()) continue;
            const Rect r = c->worldBounds();
            if (!any) {
                x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
                any = true;
            } else {
                x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
                x1 = std::max(x1, r.x + r.width), y1 = std::max(y1, r.y + r.height);
            }
        }
    }
    if (any) out = {x0, y0, x1 - x0, y1 - y0};
    return any;
}

void LevelBoundsCtr::onUpdate() {
    // The map's colliders enter the world at the first physics step.
    if (done_ || PhysicsWorld::of(world())->stepCount() == 0) return;
    done_ = true;
    Rect box;
    CameraFollow* follow = object().getComponent<CameraFollow>();
    if (!follow) follow = CameraFollow::find(world());
    if (!follow || !levelBox(world(), box)) return;
    box.height += skyMargin;
    follow->bounds = box;
    follow->useBounds = true;
}

CLAMBER_COMPONENT(LevelBoundsCtr, "LevelBoundsCtr") { type.field("skyMargin", &LevelBoundsCtr::skyMargin); }

}  // namespace clamber
