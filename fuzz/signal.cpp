// Signal channels: read, then given to the nodes that make ports of their
// parameters, and invoked once.
#include "engine/graph/graph.h"
#include "engine/graph/signal.h"
#include "harness.h"

using namespace clamber;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz::writeInput("signal.json", data, size);
    auto world = fuzz::newWorld();
    auto channel = fuzz::loadOrNull<SignalChannel>(*world, path);
    if (!channel) return 0;
    json graph = {{"nodes",
                   {{{"id", "get"}, {"type", "OnSignalReceived"}, {"options", {{"channel", path}}}},
                    {{"id", "send"}, {"type", "InvokeSignal"}, {"options", {{"channel", path}}}}}}};
    // The definition is thrown away, as only the building is of interest here. A ContentError is
    // an acceptable result, and the channel is invoked afterwards either way.
    try {
        GraphDef::fromJson(graph, "fuzz/graph.json", &world->assets());
    } catch (const ContentError&) {
    }
    std::vector<Value> args;
    // One empty value for each declared parameter, in order, so count and types match the channel;
    // without parameters the list stays empty.
    for (const auto& p : channel->parameters()) args.push_back(Value::emptyOf(p.type));
    channel->invoke(nullptr, nullptr, true, args);
    return 0;
}
