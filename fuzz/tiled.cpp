// Tiled maps: named by a level scene, converted, built and run for a few
// frames with their colliders in the physics world.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string scene =
        clamber::fuzz::writeInput("level.json", R"({"maps": ["fuzz/map.json"], "objects": []})");
    clamber::fuzz::writeInput("map.json", data, size);
    clamber::fuzz::playScene(scene);
    return 0;
}
