// The game data store through the durable preference store.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "engine/app/app.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/world.h"
#include "game/core/game_data_manager.h"

namespace clamber {
namespace {

// The shipped data store on a data folder of its own, with every level
// played: 64 counted level records.
class DataStore {
public:
    DataStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "clamber-bench-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        setDataDir(dir_);
        world_ = std::make_unique<World>(std::vector<std::filesystem::path>{
            std::filesystem::path(CLAMBER_SOURCE_DIR) / "content"});
        Object* o = world_->instantiate(*world_->loadResource("GlobalInitialize/GameDataManager"));
        gd = o->getComponent<GameDataManager>();
        StringList& records = *gd->blackboard->getList("LevelRecords");
        for (size_t i = 1; i + 1 < records.size(); ++i) records[i] = i % 2 ? "111" : "101";
        gd->SavePlayerData();
    }
    ~DataStore() {
        world_.reset();
        prefs().close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    GameDataManager* gd = nullptr;

private:
    std::filesystem::path dir_;
    std::unique_ptr<World> world_;
};

// CalcuStarCount over the 66 level records with every level played: 64
// counted records, written as one save.
void BM_CalcuStarCount(benchmark::State& state) {
    DataStore store;
    const uint64_t before = store.gd->saveCount();
    for (auto _ : state) store.gd->CalcuStarCount();
    const double saves = static_cast<double>(store.gd->saveCount() - before);
    state.counters["saves"] = benchmark::Counter(saves, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CalcuStarCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// One save of the whole record, as every change makes it, with the file
// synced as the game does it (NORMAL: safe against a crash of the game) or
// also against a power cut (FULL: one more sync of the file per save).
void BM_SavePlayerData(benchmark::State& state, bool full) {
    DataStore store;
    prefs().setSynchronousFull(full);
    int coins = 0;
    for (auto _ : state) {
        store.gd->blackboard->set("CoinCount", ++coins);
        store.gd->SavePlayerData();
    }
}
BENCHMARK_CAPTURE(BM_SavePlayerData, normal, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SavePlayerData, full, true)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace clamber
