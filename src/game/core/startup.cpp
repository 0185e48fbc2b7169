#include "game/core/startup.h"

#include <string>

#include "engine/prefs/prefs.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "engine/services/startup.h"
#include "engine/services/window.h"
#include "game/core/settings.h"

namespace clamber {

void Startup::Initialize(World& world) {
    world.time().targetFrameRate = 60;
    // Before anything is created: the audio manager takes the volumes.
    settings() = Settings::load(prefs());
    requestFullscreen(settings().fullscreen);
    for (const char* path :
         {"GlobalInitialize/LoadIngCanvas", "GlobalInitialize/GameDataManager", "GlobalInitialize/IAPCanvas"}) {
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

// A resource that fails to load stops the game before its first scene (the
// application shows why): without its data store no scene can run.
CLAMBER_STARTUP_HOOK(Startup_Initialize, 0) { Startup::Initialize(world); }

}  // namespace clamber
