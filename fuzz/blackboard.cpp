// Blackboard texts: the saved form (fast reader and general reader) and the
// content form of variable lists. What loads must save and load again to
// the same text.
#include <cstdlib>

#include "engine/graph/blackboard.h"
#include "harness.h"

using namespace clamber;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Blackboard bb;
    if (bb.deserialize(text)) {
        std::string saved = bb.serialize();
        Blackboard again;
        if (!again.deserialize(saved) || again.serialize() != saved) std::abort();
        (void)bb.toJson();
    }
    json j;
    std::string why;
    if (parseJsonText(text, j, why)) {
        static Assets assets({CLAMBER_DEFAULT_CONTENT});
        Blackboard content;
        if (content.fromJson(j, ValueContext{&assets, nullptr}, true, why)) (void)content.toJson();
    }
    return 0;
}
