// Particle systems: bursts and steady emission of short-lived dots or
// sprites, for confetti, dust and sparkles.
//
// A system emits while it plays: `emissionRate` particles per second and
// each burst's count when the play time passes its time; after `duration`
// it stops, or starts over with `looping`. Each particle starts at the
// object (within `shapeRadius`) with `startColor`, `startSize` and
// `startSpeed` in a direction within `spreadAngle` degrees around
// `direction` (turned with the object), falls with `gravity`, shrinks or
// grows to `endSize`, fades out with `fadeOut`, and dies after
// `startLifetime` seconds. stop() ends emission and lets the living
// particles finish; stop(true) clears them as well.
//
// Units are those of the space the particles live in: world units in the
// world (worldSpace, the default: particles stay where they were emitted
// when the object moves), the object's own units otherwise. Under a canvas
// the canvas draws the system in its place among the UI elements; elsewhere
// it is drawn after the world's sprites. Simulation runs in the animation
// step (system order 300) on game time, or unscaled time with unscaledTime,
// and draws on its own random generator, so effects never change the
// sequence of the game's random numbers.
#pragma once

#include <memory>
#include <vector>

#include "engine/services/random.h"
#include "engine/ui/ui.h"

namespace clamber {

struct ParticleBurst {
    float time = 0;  // seconds after play
    int count = 10;
};
template <>
struct FieldCodec<ParticleBurst> {
    static void read(const json& j, ParticleBurst& v, LoadContext& ctx);
};

class ParticleSystem : public Component, public UiDrawable {
public:
    struct Particle {
        Vec2 position, velocity;
        float age = 0, lifetime = 1;
        float size = 0;
    };

    float duration = 1;
    bool looping = false;
    bool playOnAwake = false;
    bool unscaledTime = false;
    float startLifetime = 1;
    float startSpeed = 5;
    float startSize = 0.2f;
    float endSize = -1;  // below 0: startSize
    Color startColor = Color::white();
    bool fadeOut = true;
    Vec2 gravity;
    float emissionRate = 0;
    std::vector<ParticleBurst> bursts;
    float shapeRadius = 0;
    float spreadAngle = 360;
    Vec2 direction{0, 1};
    int maxParticles = 200;
    bool worldSpace = true;
    std::shared_ptr<Sprite> sprite;  // null: a soft round dot
    uint64_t seed = 0;               // 0: from the object's id

    void play();
    void stop(bool clearParticles = false);
    void clear() { particles_.clear(); }
    // Emits n particles now, playing or not.
    void emit(int n);
    bool isPlaying() const { return playing_; }
    // Playing, or particles still alive.
    bool isAlive() const { return playing_ || !particles_.empty(); }
    size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }
    float playTime() const { return time_; }

    void simulate(float dt);
    // Draws in the world through a camera.
    void drawWorld(RenderDevice& device, const Camera& cam) const;
    void drawUi(const UiDrawContext& ctx) override;

    void onEnable() override;
    void onDisable() override;
    ~ParticleSystem() override;
    static void all(const World& world, std::vector<ParticleSystem*>& out);

private:
    Color colorAt(const Particle& p) const;
    template <class ToScreen>
    void drawWith(RenderDevice& device, ToScreen toScreen, float pixelsPerUnit, float angle) const;
    std::vector<Particle> particles_;
    std::vector<bool> burstDone_;
    Random rng_;
    bool seeded_ = false;
    bool playing_ = false;
    bool started_ = false;
    float time_ = 0;
    float owed_ = 0;  // fractional particles of the steady emission
};

}  // namespace clamber
