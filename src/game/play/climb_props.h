// What a climbing level adds around its holds: the camera kept inside the
// level. (The holds themselves are content: templates under
// templates/props/, see docs/tiled.md.)
#pragma once

#include "engine/physics/physics.h"
#include "engine/scene/world.h"

namespace clamber {

// Keeps the follow camera inside the level: once the level's geometry is in
// the physics world, the camera's bounds become the box around every static
// collider that is not a trigger (ground, walls, ledges, holds), with
// `skyMargin` more room above the highest.
class LevelBoundsCtr : public Component {
public:
    float skyMargin = 4;  // world units of sky above the highest geometry

    // The box around the level's static geometry; false when it has none.
    static bool levelBox(World& world, Rect& out);

    void onUpdate() override;

private:
    bool done_ = false;
};

}  // namespace clamber
