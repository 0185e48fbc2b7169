// The start-up hook: runs once when the application starts, before the first
// scene loads, and creates the game's persistent objects.
//
//   1. target frame rate 60; the player's settings loaded from the
//      preference store (settings.h), the window's fullscreen requested;
//   2. a copy of "GlobalInitialize/LoadIngCanvas" (the loading canvas);
//   3. a copy of "GlobalInitialize/GameDataManager", which loads the save
//      record as it is created, so every scene finds the data loaded;
//   4. a copy of "GlobalInitialize/IAPCanvas", the shop canvas with the ads
//      and purchase managers, so the shop exists however the game starts.
//
// Registered with CLAMBER_STARTUP_HOOK; nothing in the game calls it.
// A content folder without a resource (fixtures of tools and tests) gets a
// warning and no object. Initialize throws the ContentError of a broken
// resource; the hook logs it and asks the application to quit.
#pragma once

namespace clamber {

class World;

struct Startup {
    static void Initialize(World& world);
    // On the running world (World::current()).
    static void Initialize();
};

}  // namespace clamber
