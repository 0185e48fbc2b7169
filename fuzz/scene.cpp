// Scene documents: read, expanded (maps), built, given to a world and run
// for a few frames, so that what the loader lets through meets physics,
// layout and the components' own start-up.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clamber::fuzz::playScene(clamber::fuzz::writeInput("scene.json", data, size));
    return 0;
}
