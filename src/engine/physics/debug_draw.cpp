/*
 * Gathers Box2D's shapes, joints and contact points as world-space lines and circles, then paints
 * them over the sprites. buildDebugGeometry refills debug_ from the current state of the Box2D
 * world, and the draw hook only reads that buffer. Frames drawn between two gatherings therefore
 * repeat the same geometry, seen through the current camera.
 */
#include "engine/physics/physics.h"
#include "engine/physics/physics_internal.h"
#include "engine/render/render.h"

namespace clamber {

namespace {

Color toColor(const b2Color& c) { return {c.r, c.g, c.b, c.a}; }

// Box2D's own debug drawing, gathered as world-space lines and circles.
class Collector : public b2Draw {
public:
    explicit Collector(DebugGeometry& out) : out_(out) {}
    void DrawPolygon(const b2Vec2* v, int32 n, const b2Color& c) override {
        // The modulo closes the outline: with n = 4 the last edge runs from v[3] back to v[0].
        for (int32 i = 0; i < n; ++i) line(v[i], v[(i + 1) % n], c);
    }
    void DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& c) override { DrawPolygon(v, n, c); }
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& c) override {
        out_.circles.push_back({toVec(centre), radius, toColor(c)});
    }
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& c) override {
        DrawCircle(centre, radius, c);
        // The spoke along the body's axis makes the rotation of a circle visible.
        line(centre, centre + radius * axis, c);
    }
    void DrawSegment(const b2Vec2& a, const b2Vec2& b, const b2Color& c) override { line(a, b, c); }
    void DrawTransform(const b2Transform& xf) override {
        const float k = 0.25f;
        line(xf.p, xf.p + k * xf.q.GetXAxis(), b2Color(1, 0, 0));
        line(xf.p, xf.p + k * xf.q.GetYAxis(), b2Color(0, 1, 0));
    }
    // The size Box2D passes is ignored; the fixed radius is in metres, so points grow and shrink
    // with the zoom.
    void DrawPoint(const b2Vec2& p, float, const b2Color& c) override {
        out_.circles.push_back({toVec(p), 0.05f, toColor(c)});
    }

private:
    void line(b2Vec2 a, b2Vec2 b, const b2Color& c) { out_.lines.push_back({toVec(a), toVec(b), toColor(c)}); }
    DebugGeometry& out_;
};

}  // namespace

void PhysicsWorld::buildDebugGeometry() {
    debug_.clear();
    Collector draw(debug_);
    draw.SetFlags(b2Draw::e_shapeBit | b2Draw::e_jointBit | b2Draw::e_centerOfMassBit);
    b2_->SetDebugDraw(&draw);
    b2_->DebugDraw();
    // The collector lives on this stack frame, so Box2D must not keep its pointer after the
    // return.
    b2_->SetDebugDraw(nullptr);
    // Contact points of touching pairs, with their normals.
    const Color contact{1, 0.3f, 0.3f, 1};
    for (b2Contact* k = b2_->GetContactList(); k; k = k->GetNext()) {
        // Box2D also lists pairs whose bounding boxes merely overlap, and touching sensors have no
        // manifold points.
        if (!k->IsTouching() || k->GetManifold()->pointCount == 0) continue;
        b2WorldManifold wm;
        k->GetWorldManifold(&wm);
        for (int i = 0; i < k->GetManifold()->pointCount; ++i) {
            Vec2 p = toVec(wm.points[i]);
            debug_.circles.push_back({p, 0.04f, contact});
            debug_.lines.push_back({p, p + toVec(wm.normal) * 0.3f, contact});
        }
    }
}

// Over the world sprites, through the camera that draws the frame.
CLAMBER_DRAW_HOOK(PhysicsDebug, kLayerWorldOverlay) {
    PhysicsWorld* physics = PhysicsWorld::of(world);
    if (!physics || !physics->debugDraw) return;
    Camera* cam = Camera::main(world);
    if (!cam) {
        static thread_local std::vector<Camera*> cameras;
        Camera::allCameras(world, cameras);
        // Without a main camera the lowest depth wins, the first one on a tie: depths 2, -1, -1
        // pick the second camera.
        for (Camera* c : cameras)
            if (!cam || c->depth < cam->depth) cam = c;
    }
    if (!cam) return;
    auto screen = [cam](Vec2 p) { return cam->worldToScreenPoint(Vec3(p)).xy(); };
    const DebugGeometry& g = physics->debugGeometry();
    for (const DebugLine& l : g.lines) device.drawLine(screen(l.a), screen(l.b), l.color);
    // End points go through the camera, but a radius is a length and needs scaling: 0.05 m at 100
    // pixels per unit is 5 pixels.
    const float k = cam->pixelsPerUnit();
    for (const DebugCircle& c : g.circles) device.drawCircle(screen(c.centre), c.radius * k, c.color);
}

}  // namespace clamber
