// The game data store through the durable preference store.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/app/app.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/world.h"
#include "game/core/game_data_manager.h"

namespace clamber {
namespace {

// CalcuStarCount over the 66 level records with every level played: 64
// counted records, so 64 saves of the whole data blackboard. per_save is the
// time of one save.
void BM_CalcuStarCount(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "clamber-bench-XXXXXX").string();
    std::filesystem::path dir = mkdtemp(pattern.data());
    setDataDir(dir);
    {
        World world({std::filesystem::path(CLAMBER_SOURCE_DIR) / "content"});
        Object* o = world.instantiate(*world.loadResource("GlobalInitialize/GameDataManager"));
        auto* gd = o->getComponent<GameDataManager>();
        StringList& records = *gd->blackboard->getList("LevelRecords");
        for (size_t i = 1; i + 1 < records.size(); ++i) records[i] = i % 2 ? "111" : "101";
        const uint64_t before = gd->saveCount();
        for (auto _ : state) gd->CalcuStarCount();
        const double saves = static_cast<double>(gd->saveCount() - before);
        state.counters["saves"] = benchmark::Counter(saves, benchmark::Counter::kAvgIterations);
        state.counters["per_save"] = benchmark::Counter(saves, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    prefs().close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_CalcuStarCount)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace clamber
