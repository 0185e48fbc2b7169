/*
 * Fits the background and the camera to the screen once, at start, and converts points between
 * transforms and the screen. The static ScaleFor and SizeFor hold the arithmetic, and the onStart
 * methods feed them the screen size and write the result back. Both TRE conversions first ask
 * drawingCanvas whose settings count and then choose the camera by its render mode.
 */
#include "game/menu/screen_fit.h"

#include <cmath>

#include "engine/input/input.h"

namespace clamber {
namespace {

// The canvas whose settings draw trans: the outermost enabled canvas on it or
// above it (a nested canvas is a plain rectangle of the outer one).
const Canvas* drawingCanvas(const Transform& trans) {
    // Each enabled canvas on the way up replaces the one found before, so the last one kept is the
    // outermost.
    const Canvas* found = nullptr;
    for (const Object* o = &trans.object(); o; o = o->parentObject())
        if (auto* c = o->getComponent<Canvas>(); c && c->enabled()) found = c;
    return found;
}

}  // namespace

float GameBGFitterCtr::ScaleFor(int screenWidth, float add) {
    // With add 0, a screen 877 wide gives 877 / 1754 + 1 = 1.5.
    return add + static_cast<float>(screenWidth) / 1754.0f + 1.0f;
}

void GameBGFitterCtr::onStart() {
    const float s = ScaleFor(static_cast<int>(input().screenSize().x), add);
    transform().setLocalScale({s, s, s});
}

float CameraSizeCtr::SizeFor(int screenHeight, float size) {
    // A screen without a height (no display yet) would make the size infinite.
    if (screenHeight <= 0 || screenHeight == 1080) return size;
    const float h = static_cast<float>(screenHeight);
    // The ratio is above 1 on both sides of 1080: with size 5, a height of 2160 and one of 540
    // both give 2 * 5 - 1 = 9.
    const float f = screenHeight < 1080 ? 1080.0f / h : h / 1080.0f;
    return f * size - 1.0f;
}

void CameraSizeCtr::onStart() {
    Camera* cam = Camera::main(world());
    if (!cam) return;
    // The size is read from the field it is written to, so this must run once per camera: a second
    // run at height 2160 would turn 9 into 17.
    cam->orthographicSize = SizeFor(static_cast<int>(input().screenSize().y), cam->orthographicSize);
}

Vec3 TRE::GetScreenPoint(const Transform& trans) {
    const Vec3 p = trans.position();
    const Camera* mainCam = Camera::main(trans.object().world());
    const Canvas* canvas = drawingCanvas(trans);
    if (!canvas || canvas->renderMode == RenderMode::WorldSpace) return uiWorldToScreenPoint(mainCam, p);
    if (canvas->renderMode == RenderMode::ScreenSpaceOverlay) return p;
    const Camera* cam = canvas->worldCamera ? canvas->worldCamera.get() : mainCam;
    return uiWorldToScreenPoint(cam, p);
}

bool TRE::ScreenPointToLocalPosition(const RectTransform* rect, Vec2 screenPoint, Vec2& localPoint) {
    // Cleared before the first check, so each early return leaves a defined point.
    localPoint = {};
    if (!rect) return false;
    const Canvas* canvas = drawingCanvas(rect->transform());
    const RectTransform* parent = rect->parentRect();
    if (!canvas || !parent) return false;
    const Camera* cam = nullptr;
    if (canvas->renderMode != RenderMode::ScreenSpaceOverlay) {
        cam = canvas->worldCamera.get();
        if (!cam && canvas->renderMode == RenderMode::WorldSpace) cam = Camera::main(rect->world());
    }
    return screenPointToLocalPointInRectangle(*parent, screenPoint, cam, localPoint);
}

void TransformExt::SetPositionX(Transform& t, float x) {
    Vec3 p = t.position();
    p.x = x;
    t.setPosition(p);
}

void TransformExt::SetPositionY(Transform& t, float y) {
    Vec3 p = t.position();
    p.y = y;
    t.setPosition(p);
}

void TransformExt::SetPositionZ(Transform& t, float z) {
    Vec3 p = t.position();
    p.z = z;
    t.setPosition(p);
}

void TransformExt::SetPositionXY(Transform& t, Vec2 position) {
    t.setPosition({position.x, position.y, t.position().z});
}

void TransformExt::SetPositionXZ(Transform& t, Vec2 position) {
    t.setPosition({position.x, t.position().y, position.y});
}

Vec2 Vector2Ext::Rotate(Vec2 v, float degree) {
    // The factor is pi / 180, degrees to radians. Turning (1, 0) by 90 gives c = 0 and s = 1, so
    // the result is (0, 1) up to rounding.
    const float r = degree * 0.017453292f;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.y * c + v.x * s};
}

CLAMBER_COMPONENT(GameBGFitterCtr, "GameBGFitterCtr") { type.field("add", &GameBGFitterCtr::add); }

CLAMBER_COMPONENT(CameraSizeCtr, "CameraSizeCtr") {}

}  // namespace clamber
