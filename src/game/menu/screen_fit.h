// Screen fitting: pieces that adapt the picture to the phone's screen and
// convert between screen and interface coordinates.
//
//   GameBGFitterCtr  on a background: when it starts, its local scale becomes
//                    (s, s, s) with s = add + W / 1754 + 1, W the screen width
//                    in whole pixels (1080 wide: add + 1.6157).
//   CameraSizeCtr    on any scene object: when it starts, the main camera's
//                    orthographic size becomes f * size - 1, f the larger of
//                    the screen height H and 1080 divided by the smaller. At
//                    H = 1080 nothing changes at all.
//   TRE              where a transform sits on the screen, and a screen point
//                    in an interface rectangle's parent space.
//   TransformExt     setters of single world-position coordinates.
//   Vector2Ext       a 2D rotation.
//
// Screen sizes are Input::screenSize() in pixels; the main camera is
// Camera::main. Without a main camera CameraSizeCtr does nothing and TRE
// treats the camera as missing (positions are returned unchanged).
#pragma once

#include "engine/render/render.h"
#include "engine/scene/object.h"
#include "engine/ui/ui.h"

namespace clamber {

class GameBGFitterCtr : public Component {
public:
    float add = 0;  // added to the width-based scale factor

    void onStart() override;
    // s for a screen width in pixels.
    static float ScaleFor(int screenWidth, float add);
};

class CameraSizeCtr : public Component {
public:
    void onStart() override;
    // The orthographic size for a screen height in pixels.
    static float SizeFor(int screenHeight, float size);
};

struct TRE {
    // The screen point (x, y pixels, z depth) of trans's world position, seen
    // the way the canvas above it is drawn:
    //   no canvas or a world-space canvas  the main camera's projection
    //   camera canvas                      its world camera, else the main camera
    //   overlay canvas (or no camera)      the world position itself
    // A canvas nested in another takes its settings from the outermost one,
    // as the UI toolkit draws it.
    static Vec3 GetScreenPoint(const Transform& trans);
    // The screen point in the local space of the rectangle of rect's parent,
    // seen through the camera of rect's canvas (none for overlays and for
    // camera canvases without a world camera, the main camera for
    // world-space canvases without one). False, with localPoint (0, 0), when
    // rect is missing, has no canvas or no parent rectangle, or the plane
    // cannot be hit.
    static bool ScreenPointToLocalPosition(const RectTransform* rect, Vec2 screenPoint, Vec2& localPoint);
};

struct TransformExt {
    // Each replaces coordinates of the world position and keeps the rest.
    static void SetPositionX(Transform& t, float x);
    static void SetPositionY(Transform& t, float y);
    static void SetPositionZ(Transform& t, float z);
    static void SetPositionXY(Transform& t, Vec2 position);  // z kept
    static void SetPositionXZ(Transform& t, Vec2 position);  // x from x, z from y; y kept
};

struct Vector2Ext {
    // v turned counter-clockwise by degree degrees.
    static Vec2 Rotate(Vec2 v, float degree);
};

}  // namespace clamber
