// Template documents: loaded as an asset (checked, with the templates it
// includes), copied into a world and run for a few frames.
#include "harness.h"

using namespace clamber;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz::writeInput("template.json", data, size);
    auto world = fuzz::newWorld();
    try {
        auto t = world->assets().load<Template>(path);
        world->instantiate(*t, Vec3{}, Quat{});
    } catch (const ContentError&) {
        return 0;
    }
    fuzz::runFrames(*world, 3);
    return 0;
}
