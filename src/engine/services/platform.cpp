/*
 * Answers which platform the game runs on: a stored override wins, and otherwise the answer is
 * fixed when the code is compiled.
 */
#include "engine/services/platform.h"

#include <optional>

namespace clamber {

static std::optional<RuntimePlatform> g_override;

RuntimePlatform runtimePlatform() {
    if (g_override) return *g_override;
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(__APPLE__) && defined(TARGET_OS_IPHONE)
    return RuntimePlatform::IPhone;
#else
    return RuntimePlatform::Desktop;
#endif
}

void overrideRuntimePlatform(RuntimePlatform p) { g_override = p; }

std::string_view platformName(RuntimePlatform p) {
    switch (p) {
        case RuntimePlatform::Android: return "android";
        case RuntimePlatform::IPhone: return "iphone";
        case RuntimePlatform::Desktop: return "desktop";
    }
    // Reached just for a value outside the enumerators; with no default case, compilers can warn
    // when a new one is not handled.
    return "desktop";
}

bool isMobile() { return runtimePlatform() != RuntimePlatform::Desktop; }

}  // namespace clamber
