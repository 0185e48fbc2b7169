/*
 * Emits, ages and draws short-lived particles kept in one vector per system. play() resets the
 * clock and fires the bursts due at once; simulate() then advances that clock, emits what has come
 * due through emit(), and moves or removes the living particles. Drawing changes no particle:
 * drawWorld() and drawUi() each build a mapping to screen pixels and hand it to the shared
 * drawWith(). Enabled systems register in one static list that spans all worlds, so its readers
 * filter by world.
 */
#include "engine/ui/particles.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace clamber {

void FieldCodec<ParticleBurst>::read(const json& j, ParticleBurst& v, LoadContext&) {
    if (!j.is_object()) throw FieldError("expected {\"time\": t, \"count\": n}");
    for (auto& [k, x] : j.items())
        if (k != "time" && k != "count") throw FieldError("unknown burst field '" + k + "'");
    // A key left out keeps the value v came with, so the range check below runs on the merged
    // result.
    if (j.contains("time")) readFloat(j["time"], v.time);
    if (j.contains("count")) readInt(j["count"], v.count);
    if (v.time < 0 || v.count < 0) throw FieldError("a burst needs a time and count of 0 or more");
}

namespace {
std::vector<ParticleSystem*>& systemList() {
    static std::vector<ParticleSystem*> list;
    return list;
}

// A white dot that fades to its rim.
const Texture& dotTexture() {
    static std::shared_ptr<Texture> tex = [] {
        constexpr int n = 32;
        auto t = Texture::create(n, n);
        SDL_Surface* s = t->surface();
        SDL_LockSurface(s);
        for (int y = 0; y < n; ++y) {
            auto* row = reinterpret_cast<uint8_t*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < n; ++x) {
                float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
                // Solid out to two thirds of the radius, then a linear fade: at distance 0.8 alpha
                // is (1 - 0.8) * 3 = 0.6, and the corners beyond 1 clamp to 0.
                float a = clamp01((1 - std::sqrt(dx * dx + dy * dy)) * 3);
                row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
                row[x * 4 + 3] = static_cast<uint8_t>(a * 255);
            }
        }
        SDL_UnlockSurface(s);
        t->markChanged();
        return t;
    }();
    return *tex;
}
}  // namespace

// Erasing again after onDisable() finds nothing and changes nothing; it keeps a dead pointer out
// of the list if the system is destroyed while still in it.
ParticleSystem::~ParticleSystem() { std::erase(systemList(), this); }

void ParticleSystem::onEnable() {
    systemList().push_back(this);
    // started_ limits playOnAwake to the first enabling; later ones leave the play state as it
    // was.
    if (playOnAwake && !started_) play();
    started_ = true;
}

void ParticleSystem::onDisable() { std::erase(systemList(), this); }

void ParticleSystem::all(const World& world, std::vector<ParticleSystem*>& out) {
    out.clear();
    for (ParticleSystem* p : systemList())
        if (&p->world() == &world) out.push_back(p);
}

// Restarts the clock without clearing particles_, so those still alive from an earlier run stay.
void ParticleSystem::play() {
    playing_ = true;
    time_ = 0;
    owed_ = 0;
    // Sized to the bursts of this moment: one appended while playing has no flag, and simulate()
    // leaves it out until the next play().
    burstDone_.assign(bursts.size(), false);
    // A burst at time 0 leaves with the call, so play() followed by a query
    // in the same frame sees the particles.
    for (size_t i = 0; i < bursts.size(); ++i)
        if (bursts[i].time <= 0) {
            burstDone_[i] = true;
            emit(bursts[i].count);
        }
}

void ParticleSystem::stop(bool clearParticles) {
    playing_ = false;
    if (clearParticles) particles_.clear();
}

void ParticleSystem::emit(int n) {
    // Seeded on the first emission, so a seed set after that has no effect.
    if (!seeded_) {
        rng_.seed(seed ? seed : 0x9E3779B97F4A7C15ull ^ object().id());
        seeded_ = true;
    }
    if (particles_.capacity() < static_cast<size_t>(std::max(0, maxParticles)))
        particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
    const Transform& t = transform();
    Vec2 origin = worldSpace ? t.position().xy() : Vec2{};
    float turn = worldSpace ? t.eulerAngles().z : 0.0f;
    // The default direction (0, 1) gives 90 degrees; with spreadAngle 60 and no turn, particles
    // leave between 60 and 120.
    float base = std::atan2(direction.y, direction.x) * kRad2Deg + turn;
    // At the cap the rest of the request is dropped, not queued: with 195 alive of 200, n = 10
    // adds 5.
    for (int i = 0; i < n && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        Vec2 off = shapeRadius > 0 ? rng_.insideUnitCircle() * shapeRadius : Vec2{};
        if (worldSpace && shapeRadius > 0) off = Vec2{off.x * t.lossyScale().x, off.y * t.lossyScale().y};
        p.position = origin + off;
        float a = (base + rng_.range(-0.5f, 0.5f) * spreadAngle) * kDeg2Rad;
        p.velocity = Vec2{std::cos(a), std::sin(a)} * startSpeed;
        // Kept above zero, because age is divided by it for size and fading.
        p.lifetime = std::max(1e-3f, startLifetime);
        p.size = startSize;
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt < 0) dt = 0;
    if (playing_) {
        float before = time_;
        time_ += dt;
        // A burst fires in the step that crosses its time, and its flag stops it from firing again
        // in this run. Times after duration do not fire, even when a long step passes them.
        for (size_t i = 0; i < bursts.size() && i < burstDone_.size(); ++i)
            if (!burstDone_[i] && bursts[i].time > before && bursts[i].time <= std::min(time_, duration)) {
                burstDone_[i] = true;
                emit(bursts[i].count);
            }
        // Whole particles leave and the fraction waits: at 30 per second and steps of 0.05, 1.5
        // owed emits 1 and keeps 0.5, and the next step reaches 2.0 and emits 2.
        owed_ += emissionRate * dt;
        if (owed_ >= 1) {
            int n = static_cast<int>(owed_);
            owed_ -= static_cast<float>(n);
            emit(n);
        }
        if (time_ >= duration) {
            if (looping && duration > 0) {
                // Time past the end goes into the next run: duration 1 and time_ 2.3 leave 0.3. It
                // is stored after play(), which zeroes time_. The duration > 0 test keeps a zero
                // divisor out of fmod.
                float carry = std::fmod(time_ - duration, duration);
                play();
                time_ = carry;
            } else {
                playing_ = false;
            }
        }
    }
    float endS = endSize < 0 ? startSize : endSize;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_.back();  // order does not matter for dots
            particles_.pop_back();
            // No ++i here: the particle moved into this slot has not been stepped yet.
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        p.size = lerp(startSize, endS, p.age / p.lifetime);
        ++i;
    }
}

Color ParticleSystem::colorAt(const Particle& p) const {
    Color c = startColor;
    if (fadeOut) c.a *= clamp01(1 - p.age / p.lifetime);
    return c;
}

template <class ToScreen>
void ParticleSystem::drawWith(RenderDevice& device, ToScreen toScreen, float pixelsPerUnit, float angle) const {
    const Texture* tex = sprite && sprite->texture ? sprite->texture.get() : &dotTexture();
    Rect src = sprite && sprite->texture ? sprite->rect
                                         : Rect{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
    for (const Particle& p : particles_) {
        Quad q;
        q.position = toScreen(p.position);
        float px = p.size * pixelsPerUnit;
        if (px < 0.5f) continue;
        q.size = {px, px};
        q.angle = angle;
        q.color = colorAt(p);
        device.drawTexture(*tex, src, q);
    }
}

void ParticleSystem::drawWorld(RenderDevice& device, const Camera& cam) const {
    const Transform& t = transform();
    float z = t.position().z;
    // Particles in world space ignore the object's turn and scale when drawn; only the camera's
    // turn is taken off the angle.
    if (worldSpace) {
        drawWith(device, [&](Vec2 p) { return cam.worldToScreenPoint({p.x, p.y, z}).xy(); }, cam.pixelsPerUnit(),
                 -cam.transform().eulerAngles().z);
    } else {
        // Particle size follows the x scale alone, while positions go through the full transform.
        float s = t.lossyScale().x;
        drawWith(device, [&](Vec2 p) { return cam.worldToScreenPoint(t.transformPoint({p.x, p.y, 0})).xy(); },
                 cam.pixelsPerUnit() * s, t.eulerAngles().z - cam.transform().eulerAngles().z);
    }
}

void ParticleSystem::drawUi(const UiDrawContext& ctx) {
    const Transform& t = transform();
    float z = t.position().z;
    if (worldSpace) {
        // Canvas world units: pixels for overlays, world units otherwise.
        float ppu = (ctx.toScreen({1, 0, z}) - ctx.toScreen({0, 0, z})).length();
        drawWith(ctx.device, [&](Vec2 p) { return ctx.toScreen({p.x, p.y, z}); }, ppu, 0);
    } else {
        float ppu = (ctx.toScreen(t.transformPoint({1, 0, 0})) - ctx.toScreen(t.transformPoint({0, 0, 0}))).length();
        drawWith(ctx.device, [&](Vec2 p) { return ctx.toScreen(t.transformPoint({p.x, p.y, 0})); }, ppu,
                 t.eulerAngles().z);
    }
}

// World particles go after the sprites, before debug lines and canvases.
CLAMBER_DRAW_HOOK(WorldParticles, 0) {
    if (device.headless()) return;
    Camera* cam = Camera::main(world);
    if (!cam) {
        static std::vector<Camera*> cams;
        Camera::allCameras(world, cams);
        for (Camera* c : cams)
            if (!cam || c->depth < cam->depth) cam = c;
    }
    if (!cam) return;
    // Systems under a canvas are left out, as drawUi() paints them in their place there.
    for (ParticleSystem* p : systemList())
        if (&p->world() == &world && p->isActiveAndEnabled() && p->particleCount() > 0 &&
            !p->object().getComponentInParent<Canvas>())
            p->drawWorld(device, *cam);
}

CLAMBER_COMPONENT(ParticleSystem, "ParticleSystem") {
    type.field("duration", &ParticleSystem::duration)
        .field("looping", &ParticleSystem::looping)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("unscaledTime", &ParticleSystem::unscaledTime)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startSize", &ParticleSystem::startSize)
        .field("endSize", &ParticleSystem::endSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("fadeOut", &ParticleSystem::fadeOut)
        .field("gravity", &ParticleSystem::gravity)
        .field("emissionRate", &ParticleSystem::emissionRate)
        .field("bursts", &ParticleSystem::bursts)
        .field("shapeRadius", &ParticleSystem::shapeRadius)
        .field("spreadAngle", &ParticleSystem::spreadAngle)
        .field("direction", &ParticleSystem::direction)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("worldSpace", &ParticleSystem::worldSpace)
        .field("sprite", &ParticleSystem::sprite)
        .setter<int64_t>("seed", [](ParticleSystem& p, int64_t s) { p.seed = static_cast<uint64_t>(s); })
        .op("Play", &ParticleSystem::play)
        .op("Stop", ArgType::None, [](ParticleSystem& p, const json&) { p.stop(); })
        .op("Clear", &ParticleSystem::clear)
        .op("Emit", &ParticleSystem::emit);
}

}  // namespace clamber
