// Facts about the device the game runs on.
#pragma once

#include <string_view>

namespace clamber {

enum class RuntimePlatform { Android, IPhone, Desktop };

RuntimePlatform runtimePlatform();
// For tests and --platform: pretend to run on another platform.
void overrideRuntimePlatform(RuntimePlatform p);
std::string_view platformName(RuntimePlatform p);
bool isMobile();

}  // namespace clamber
