// Graph files: read and checked, drawn as DOT, then built on an owner and
// run: a few frames, every flow input called once and every value output
// read, and a last frame, so that the nodes meet the values a file lets
// through (empty objects, loops between ports, odd options).
#include "engine/graph/graph.h"
#include "harness.h"

using namespace clamber;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz::writeInput("graph.json", data, size);
    auto world = fuzz::newWorld();
    auto def = fuzz::loadOrNull<GraphDef>(*world, path);
    if (!def) return 0;
    (void)graphToDot(*def, &world->assets());
    Object* o = world->createObject("Fuzz");
    auto* owner = o->addComponent<GraphOwner>();
    owner->setGraph(def);
    fuzz::runFrames(*world, 2);
    if (Graph* g = owner->instance()) {
        for (const auto& node : g->nodes())
            for (const PortInfo& p : node->ports()) {
                if (!owner->instance()) break;  // a node destroyed the owner
                if (p.kind == PortKind::FlowIn) {
                    if (const FlowInPort* in = node->flowInput(p.name)) in->call({});
                } else if (p.kind == PortKind::ValueOut) {
                    if (const ValueOutPort* out = node->valueOutput(p.name)) (void)out->read();
                }
            }
    }
    fuzz::runFrames(*world, 1);
    return 0;
}
