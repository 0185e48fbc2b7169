// Sprite descriptions: shapes drawn in software, images with settings.
#include "engine/render/render.h"
#include "harness.h"

using namespace clamber;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    json desc;
    std::string why;
    if (!parseJsonText(std::string_view(reinterpret_cast<const char*>(data), size), desc, why)) return 0;
    // Large shapes are valid and only slow: leave their drawing out of the run.
    if (desc.is_object() && desc.contains("size") && desc["size"].is_array() && desc["size"].size() == 2 &&
        desc["size"][0].is_number() && desc["size"][1].is_number() &&
        desc["size"][0].get<double>() * desc["size"][1].get<double>() > 256.0 * 256.0)
        return 0;
    static Assets assets({fuzz::scratch(), CLAMBER_DEFAULT_CONTENT});
    try {
        makeSprite(assets, desc, "fuzz/sprite.json");
    } catch (const ContentError&) {
    }
    return 0;
}
