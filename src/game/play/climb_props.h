// The behaviours of the climbing props: ropes and chains built of hinged
// links, holds that crumble a moment after a grab, wind zones, and the
// camera kept inside the level. The props themselves are content
// (templates/props/, placed in Tiled: docs/tiled.md).
#pragma once

#include <memory>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/scene/routine.h"
#include "engine/scene/world.h"
#include "engine/ui/particles.h"

namespace clamber {

// A rope or chain hanging from its object: when it starts, `links` copies of
// the `link` template are hung one below the other, `linkLength` apart,
// each on its own HingeJoint2D to the link above and the first to the world
// at the rope's top. A link template carries a dynamic Rigidbody2D, a
// collider and a HingeJoint2D (its anchor is set here).
class RopeCtr : public Component {
public:
    std::shared_ptr<Template> link;
    int links = 6;
    float linkLength = 0.5f;  // world units from one hinge to the next

    void onStart() override;
};

// A hold that gives way: `delay` seconds after a hand takes it (shaking its
// `look` meanwhile), the hands holding it let go, its colliders and `look`
// go, `particle` plays; after `respawnTime` seconds it is back (0: never).
// The hold needs a Rigidbody2D (kinematic), so that a grab can name it.
class CrumbleCtr : public Component {
public:
    float delay = 0.7f;
    float respawnTime = 3;
    Ref<Object> look;  // what shakes and disappears; none: nothing shown
    Ref<ParticleSystem> particle;

    bool crumbling() const { return busy_; }
    bool gone() const { return gone_; }

    void onFixedUpdate() override;

private:
    Routine giveWay();
    void setPresent(bool on);
    bool busy_ = false;
    bool gone_ = false;
};

// A wind zone: every body with a collider inside its trigger is pushed at
// each physics step by `force` newtons for each of its kilograms, so the
// character's light hands and heavy head drift alike. A body is pushed once
// per collider inside. Its gusts (`particle`) blow the way of the force.
class WindZoneCtr : public Component {
public:
    Vec2 force{0, 12};  // newtons per kilogram (an acceleration, m/s^2)
    Ref<ParticleSystem> particle;

    void onStart() override;
    void onTriggerStay(Collider& other) override;
};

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
