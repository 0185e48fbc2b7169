// Tween helpers that the tweening library does not offer itself.
//
//   Tween t = TweenExt::DOPathExt(*body, {{0, 0, 0}, {4, 2, 0}, {8, 0, 0}}, 3,
//                                 PathType::CatmullRom);
//   t.setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo);
//
// DOPathExt moves a 2D rigid body along waypoints in the physics step: the
// path starts where the body is (its 2D position, z = 0) and every step sets
// the body's position to the x and y of the path's value. The tween's target
// is the body, so it ends when the body is destroyed; it follows the game's
// time scale. A resolution of 1 or less samples each curved segment once.
// The caller adds any further options to the returned handle.
#pragma once

#include <optional>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/tween/tween.h"

namespace clamber {

struct TweenExt {
    static Tween DOPathExt(Rigidbody2D& target, std::vector<Vec3> path, float duration,
                           PathType pathType = PathType::Linear, PathMode pathMode = PathMode::Full3D,
                           int resolution = 10, std::optional<Color> gizmoColor = std::nullopt);
};

}  // namespace clamber
