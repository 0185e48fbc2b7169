/*
 * Collects start-up functions in one process-wide list and runs them in ascending priority, once
 * per world.
 */
#include "engine/services/startup.h"

#include <algorithm>
#include "engine/scene/world.h"
#include <vector>

namespace clamber {

namespace {
struct Hook {
    std::string name;
    int priority;
    std::function<void(World&)> fn;
};
// The local static is built on first use, so static initialisers in other source files can
// register hooks in whatever order they run.
std::vector<Hook>& hooks() {
    static std::vector<Hook> h;
    return h;
}
}  // namespace

void addStartupHook(std::string name, int priority, std::function<void(World&)> hook) {
    hooks().push_back({std::move(name), priority, std::move(hook)});
}

void runStartupHooks(World& world) {
    if (world.startupHooksRan) return;
    // Set before the hooks run, so a hook that calls back in here for the same world returns at
    // once.
    world.startupHooksRan = true;
    // Sorting and running a copy lets a hook register another one without disturbing this loop.
    auto list = hooks();
    std::stable_sort(list.begin(), list.end(), [](const Hook& a, const Hook& b) { return a.priority < b.priority; });
    for (auto& h : list) h.fn(world);
}

void resetStartupHooksForTests(World& world) { world.startupHooksRan = false; }

}  // namespace clamber
