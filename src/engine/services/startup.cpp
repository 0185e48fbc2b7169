#include "engine/services/startup.h"

#include <algorithm>
#include <set>
#include <vector>

namespace clamber {

namespace {
struct Hook {
    std::string name;
    int priority;
    std::function<void(World&)> fn;
};
std::vector<Hook>& hooks() {
    static std::vector<Hook> h;
    return h;
}
std::set<const World*>& ranFor() {
    static std::set<const World*> s;
    return s;
}
}  // namespace

void addStartupHook(std::string name, int priority, std::function<void(World&)> hook) {
    hooks().push_back({std::move(name), priority, std::move(hook)});
}

void runStartupHooks(World& world) {
    if (!ranFor().insert(&world).second) return;
    auto list = hooks();
    std::stable_sort(list.begin(), list.end(), [](const Hook& a, const Hook& b) { return a.priority < b.priority; });
    for (auto& h : list) h.fn(world);
}

void resetStartupHooksForTests() { ranFor().clear(); }

}  // namespace clamber
