/*
 * Level props that hang, give way or push, and the limits of the camera, each a component working
 * on its own. Ropes and the look of the wind are set up once at start; the rest waits for play: a
 * hand taking hold, a body in the zone, the first physics step. Only the crumbling hold runs
 * through stages, with a flag that admits one routine at a time.
 */
#include "game/play/climb_props.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera_follow.h"
#include "game/play/body.h"

namespace clamber {

// --- ropes ---

void RopeCtr::onStart() {
    if (!link) return;
    Rigidbody2D* above = nullptr;  // none: the first link hangs from the world
    for (int i = 0; i < links; ++i) {
        Object* o = world().instantiate(*link, &transform(), false);
        o->setName("Link" + std::to_string(i));
        // Links are placed by their middle: with linkLength 0.5 they sit at -0.25, -0.75, -1.25,
        // so each top meets the bottom of the link above, where the hinge pins them.
        o->transform().setLocalPosition({0, -linkLength * (static_cast<float>(i) + 0.5f), 0});
        if (auto* j = o->getComponent<HingeJoint2D>()) {
            j->setAutoConfigureConnectedAnchor(false);
            j->setAnchor({0, linkLength * 0.5f});
            j->setConnectedBody(above);
            j->setConnectedAnchor(above ? Vec2{0, -linkLength * 0.5f} : transform().position().xy());
        }
        above = o->getComponent<Rigidbody2D>();
    }
}

CLAMBER_COMPONENT(RopeCtr, "RopeCtr") {
    type.field("link", &RopeCtr::link)
        .setter<int>("links",
                     [](RopeCtr& r, int n) {
                         if (n < 1 || n > 100) throw FieldError("links must be 1 to 100");
                         r.links = n;
                     })
        .setter<float>("linkLength", [](RopeCtr& r, float l) {
            // Written as a negation so that NaN is refused too.
            if (!(l > 0)) throw FieldError("linkLength must be greater than 0");
            r.linkLength = l;
        });
}

// --- crumbling holds ---

// The hands of the living character that hold this hold.
template <class F>
static void forHandsHolding(const Rigidbody2D* rb, F f) {
    BodyBhr* body = BodyBhr::S.get();
    if (!rb || !body) return;
    for (HandBhr* h : {body->leftHandBhr.get(), body->rightHandBhr.get()})
        if (h && h->IsHolding() && h->j->connectedBody() == rb) f(*h);
}

void CrumbleCtr::onFixedUpdate() {
    if (busy_) return;
    bool held = false;
    forHandsHolding(object().getComponent<Rigidbody2D>(), [&](HandBhr&) { held = true; });
    if (!held) return;
    // Set before the routine starts, so the next steps do not start another while the hand still
    // holds. Letting go during the shake does not stop the crumbling.
    busy_ = true;
    startRoutine(giveWay());
}

void CrumbleCtr::setPresent(bool on) {
    for (Collider* c : object().getComponents<Collider>()) c->setEnabled(on);
    if (Object* l = look.get()) l->setActive(on);
    gone_ = !on;
}

Routine CrumbleCtr::giveWay() {
    // A shake warns the climber.
    const Vec3 rest = look ? look->transform().localPosition() : Vec3{};
    for (float t = 0; t < delay; t += world().time().deltaTime) {
        // Fetched anew each frame, as the look may be gone after a wait. The offset is added to
        // the rest position, not the last one, so the shake cannot drift.
        if (Object* l = look.get())
            l->transform().setLocalPosition(rest + Vec3{0.04f * std::sin(t * 70), 0.03f * std::cos(t * 53), 0});
        co_await wait::nextFrame();
    }
    if (Object* l = look.get()) l->transform().setLocalPosition(rest);
    // The hands let go before the hold leaves the world.
    forHandsHolding(object().getComponent<Rigidbody2D>(), [](HandBhr& h) { h.HandRelease(); });
    setPresent(false);
    if (ParticleSystem* p = particle.get()) p->play();
    // Without a respawn time busy_ stays true: the hold is gone for good and onFixedUpdate does
    // nothing more.
    if (respawnTime <= 0) co_return;
    co_await wait::seconds(respawnTime);
    setPresent(true);
    busy_ = false;
}

CLAMBER_COMPONENT(CrumbleCtr, "CrumbleCtr") {
    type.field("delay", &CrumbleCtr::delay)
        .field("respawnTime", &CrumbleCtr::respawnTime)
        .field("look", &CrumbleCtr::look)
        .field("particle", &CrumbleCtr::particle);
}

// --- wind ---

void WindZoneCtr::onStart() {
    ParticleSystem* p = particle.get();
    const float strength = force.length();
    if (!p || strength <= 0) return;
    // The gusts are turned with the zone; undo its turn so they blow along the force.
    const Vec3 local = p->transform().rotation().inverse() * Vec3{force.x / strength, force.y / strength, 0};
    p->direction = {local.x, local.y};
    p->startSpeed = 1.5f + strength * 0.2f;
    // Gusts all over the zone however large the map made it (the system
    // stretches its emission circle and its dots with the zone's scale),
    // fading before they leave it.
    const Vec3 size = p->transform().lossyScale();
    const float across = std::max(std::fabs(size.x), 1e-3f);
    p->shapeRadius = 0.45f;
    // Divided by the width because the zone's scale multiplies it back: in a zone 4 wide, 0.04 is
    // drawn as 0.16.
    p->startSize = 0.16f / across;
    p->endSize = 0.06f / across;
    // The zone's extent along the wind. For a 4 by 2 zone and a force of 5 along its width this is
    // 4 and the speed 2.5, so a gust lives 0.6 * 4 / 2.5 = 0.96 s, enough for 60% of the way.
    const float along = std::fabs(local.x) * std::fabs(size.x) + std::fabs(local.y) * std::fabs(size.y);
    p->startLifetime = std::max(0.3f, 0.6f * along / p->startSpeed);
    p->emissionRate = std::clamp(std::fabs(size.x * size.y) * 2.0f, 4.0f, 60.0f);
}

void WindZoneCtr::onTriggerStay(Collider& other) {
    Rigidbody2D* rb = other.attachedRigidbody();
    // Scaled by mass, so the force acts as an acceleration, the same for light and heavy bodies.
    if (rb && rb->bodyType() == BodyType::Dynamic) rb->addForce(force * rb->mass());
}

CLAMBER_COMPONENT(WindZoneCtr, "WindZoneCtr") {
    type.field("force", &WindZoneCtr::force).field("particle", &WindZoneCtr::particle);
}

// --- the camera ---

bool LevelBoundsCtr::levelBox(World& world, Rect& out) {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const auto& o : world.objects()) {
        if (!o->activeInHierarchy()) continue;
        for (Collider* c : o->getComponents<Collider>()) {
            if (c->isTrigger || !c->inWorld() || c->attachedRigidbody()) continue;
            const Rect r = c->worldBounds();
            // The first box is taken whole; growing from the zeros would drag the world's origin
            // into the box.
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
    // Set before the search, so there is a single try: if no camera or no fixed collider is found,
    // the bounds are left as they are.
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
