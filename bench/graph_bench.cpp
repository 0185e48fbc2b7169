// Saving and loading a blackboard the size of the game's data blackboard:
// 100 variables, one of them a list of 66 level records.
#include <benchmark/benchmark.h>

#include "engine/graph/blackboard.h"

namespace clamber {
namespace {

// Fills the blackboard to exactly 100 variables. The list counts as one, and every third record
// from index 1 (1, 4, up to 64) becomes "110", 22 of the 66.
void fillSaveLike(Blackboard& bb) {
    StringList records(66, "0");
    for (size_t k = 1; k < records.size(); k += 3) records[k] = "110";
    bb.add("LevelRecords", records);
    // Ends on the size, not on k: Var0 to Var98 take the 99 places left, cycling through int,
    // float, bool and string.
    for (int k = 0; bb.size() < 100; ++k) {
        std::string name = "Var" + std::to_string(k);
        switch (k % 4) {
            case 0: bb.add(name, int32_t{k * 37}); break;
            case 1: bb.add(name, 0.25f * static_cast<float>(k)); break;
            case 2: bb.add(name, k % 3 == 0); break;
            default: bb.add(name, "2026/12/22 21:05:" + std::to_string(k)); break;
        }
    }
}

void BM_BlackboardSave(benchmark::State& state) {
    Blackboard bb;
    fillSaveLike(bb);
    std::string text;
    for (auto _ : state) {
        // Emptied on each pass but declared outside the loop, so its storage can be reused and
        // bytes gives the size of one save.
        text.clear();
        bb.serialize(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_BlackboardSave)->Unit(benchmark::kMicrosecond);

void BM_BlackboardLoad(benchmark::State& state) {
    Blackboard source;
    fillSaveLike(source);
    std::string text = source.serialize();
    Blackboard bb;
    for (auto _ : state) {
        bool ok = bb.deserialize(text);
        benchmark::DoNotOptimize(ok);
    }
    // Checked once, outside the timed loop, against the size fillSaveLike stops at.
    if (bb.size() != 100) state.SkipWithError("load lost variables");
}
BENCHMARK(BM_BlackboardLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace clamber
