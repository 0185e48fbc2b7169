#include "game/core/startup.h"

#include <string>

#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "engine/services/startup.h"

namespace clamber {

void Startup::Initialize(World& world) {
    world.time().targetFrameRate = 60;
    for (const char* path : {"GlobalInitialize/LoadIngCanvas", "GlobalInitialize/GameDataManager"}) {
        // Content sets made for tools and tests may carry neither resource.
        if (!world.assets().exists(std::string("resources/") + path + ".json")) {
            logWarning(std::string("start-up: no resource '") + path + "' in this content; not created");
            continue;
        }
        world.instantiate(*world.loadResource(path));
    }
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
