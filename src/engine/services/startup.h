// Start-up hooks: functions that run once, in registration order by
// priority, before the first scene loads.
//
//   CLAMBER_STARTUP_HOOK(Startup_Initialize, 0) { Startup::Initialize(world); }
#pragma once

#include <functional>
#include <string>

namespace clamber {

class World;

void addStartupHook(std::string name, int priority, std::function<void(World&)> hook);
// Runs every hook once for this world; a second call does nothing.
void runStartupHooks(World& world);
void resetStartupHooksForTests(World& world);

#define CLAMBER_STARTUP_HOOK(NAME, PRIORITY)                                           \
    static void clamberStartup_##NAME(::clamber::World&);                              \
    static const bool clamberStartupRegistered_##NAME = [] {                           \
        ::clamber::addStartupHook(#NAME, PRIORITY, &clamberStartup_##NAME);            \
        return true;                                                                   \
    }();                                                                               \
    static void clamberStartup_##NAME([[maybe_unused]] ::clamber::World & world)

}  // namespace clamber
