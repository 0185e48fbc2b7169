/*
 * Builds a path tween that reads and writes a 2D body's position, and sets it to the physics step
 * before handing it back.
 */
#include "game/nodes/tween_ext.h"

#include <algorithm>

namespace clamber {

Tween TweenExt::DOPathExt(Rigidbody2D& target, std::vector<Vec3> path, float duration, PathType pathType,
                          PathMode pathMode, int resolution, std::optional<Color> gizmoColor) {
    Path p{pathType, std::move(path), std::max(resolution, 1), gizmoColor};
    // Both lambdas test this Ref, so once the body is gone the getter yields the origin and the
    // setter does nothing.
    Ref<Rigidbody2D> body = target.ref<Rigidbody2D>();
    Tween t = Tweens::of(target.world())
                  .path([body] { return body ? Vec3(body->position()) : Vec3{}; },
                        [body](Vec3 v) {
                            if (body) body->setPosition(v.xy());
                        },
                        std::move(p), duration, pathMode);
    t.setTarget(target).setUpdate(UpdateType::Fixed).setPathOptions(pathMode, true);
    return t;
}

}  // namespace clamber
