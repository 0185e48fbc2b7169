// The animation step (system order 300): animators, then particle systems.
#include "engine/ui/animator.h"
#include "engine/ui/particles.h"

namespace clamber {

namespace {
class UiAnimation : public System {
public:
    void update(World& world) override {
        const Time& time = world.time();
        // Working copies: an animation event may enable or disable others.
        Animator::all(world, animators_);
        for (Animator* a : animators_)
            if (a->alive() && a->isActiveAndEnabled()) a->advance(a->unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
        ParticleSystem::all(world, systems_);
        for (ParticleSystem* p : systems_)
            if (p->alive() && p->isActiveAndEnabled()) p->simulate(p->unscaledTime ? time.unscaledDeltaTime : time.deltaTime);
    }

private:
    std::vector<Animator*> animators_;
    std::vector<ParticleSystem*> systems_;
};
}  // namespace

CLAMBER_SYSTEM(UiAnimation, 300, [](World&) { return std::make_unique<UiAnimation>(); });

}  // namespace clamber
