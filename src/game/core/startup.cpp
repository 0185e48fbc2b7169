#include "game/core/startup.h"

#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "engine/services/startup.h"

namespace clamber {

void Startup::Initialize(World& world) {
    world.time().targetFrameRate = 60;
    world.instantiate(*world.loadResource("GlobalInitialize/LoadIngCanvas"));
    world.instantiate(*world.loadResource("GlobalInitialize/GameDataManager"));
}

void Startup::Initialize() {
    if (World* w = World::current()) Initialize(*w);
}

CLAMBER_STARTUP_HOOK(Startup_Initialize, 0) {
    try {
        Startup::Initialize(world);
    } catch (const ContentError& e) {
        // Without its data store the game cannot run a single scene.
        logError(std::string("start-up: ") + e.what());
        world.requestQuit();
    }
}

}  // namespace clamber
