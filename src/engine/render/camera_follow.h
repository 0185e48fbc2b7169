// The follow camera: a behaviour that moves its own object after a target
// transform, smoothly, optionally kept inside world bounds.
//
// Put it on a rig object tagged "FollowCamera" with the main camera as a
// child (tagged "MainCamera"). With lookAheadTime the view leads the target
// in the direction it travels: by its speed times lookAheadTime, at most
// lookAhead on each axis, turning over lookAheadDamping seconds, so the way
// ahead is on screen before the target gets there. The rig follows; the camera's own local
// position and rotation stay free, so a camera shake adds on top of the
// following instead of fighting it.
//
//   if (auto* f = CameraFollow::find(world)) f->follow(&body->transform());
//
// Follow cameras move in the follow step (system order 400): after physics,
// tweens and animators, before the render step. z is never changed.
#pragma once

#include "engine/scene/math.h"
#include "engine/scene/object.h"
#include "engine/scene/world.h"

namespace clamber {

class Camera;

class CameraFollow : public Component {
public:
    static constexpr const char* kTag = "FollowCamera";

    Ref<Object> target;        // whose transform is followed; none: stand still
    Vec2 offset;               // world units added to the target's position
    float damping = 0.15f;     // seconds to cover about 63% of the distance; 0 snaps
    bool useBounds = false;
    Rect bounds;               // world rectangle the view stays inside (centred when smaller)
    float lookAheadTime = 0;   // seconds of the target's speed to lead by; 0: none
    Vec2 lookAhead{3, 2};      // the longest lead on each axis, world units
    float lookAheadDamping = 0.6f;  // seconds to cover about 63% of a change of lead

    // The follow camera of the world: the first live one on an object with
    // the tag "FollowCamera".
    static CameraFollow* find(World& world);

    // A new target starts without a lead.
    void follow(Object* o) {
        target = o ? o->ref() : Ref<Object>();
        hasLast_ = false;
        lead_ = {};
    }
    void follow(Transform* t) { follow(t ? &t->object() : nullptr); }
    // Jumps to the target at once (after a respawn far away, say).
    void snapToTarget();
    // One step of dt seconds; the follow step calls it with the frame's delta.
    void step(float dt);
    // Where the rig would be with the target, its lead and the bounds as they are now.
    Vec2 desiredPosition() const;
    // The current lead ahead of the target, world units.
    Vec2 lead() const { return lead_; }

    void onEnable() override;
    void onDisable() override;
    ~CameraFollow() override;

private:
    Camera* viewCamera() const;
    Vec2 clampToBounds(Vec2 p) const;
    void updateLead(float dt);

    Vec2 last_;  // the target's position at the last step
    bool hasLast_ = false;
    Vec2 lead_;
};

}  // namespace clamber
