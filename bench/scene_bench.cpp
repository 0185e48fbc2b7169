/*
 * Times a world of 1,000 objects, each with one light component: first a frame that updates them,
 * then the load of a scene file that describes them. The component is added directly in the first
 * case and found by its registered name in the second, so that name must match the type written in
 * the JSON.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/scene/world.h"

namespace clamber {
namespace {

class Spinner : public Component {
public:
    float speed = 1;
    void onUpdate() override { angle += speed * world().time().deltaTime; }
    float angle = 0;
};
CLAMBER_COMPONENT(Spinner, "BenchSpinner") { type.field("speed", &Spinner::speed); }

void BM_EmptyFrame1000(benchmark::State& state) {
    World world;
    for (int i = 0; i < 1000; ++i) world.createObject("o" + std::to_string(i))->addComponent<Spinner>();
    // Runs one frame untimed, so work done only on a first frame stays out of the figure.
    world.frame(1.0 / 60);
    for (auto _ : state) world.frame(1.0 / 60);
}
BENCHMARK(BM_EmptyFrame1000)->Unit(benchmark::kMicrosecond);

void BM_LoadScene1000(benchmark::State& state) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "clamber_bench_scene";
    fs::create_directories(dir);
    json objects = json::array();
    for (int i = 0; i < 1000; ++i)
        objects.push_back({{"name", "o" + std::to_string(i)},
                           {"position", {i % 40, i / 40, 0}},
                           {"components", {{{"type", "BenchSpinner"}, {"speed", i * 0.5}}}}});
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // world reads it.
    std::ofstream(dir / "big.json") << json{{"objects", objects}}.dump();
    World world({dir});
    for (auto _ : state) world.loadSceneFileNow("big.json");
    state.counters["objects"] = static_cast<double>(world.objects().size());
}
BENCHMARK(BM_LoadScene1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clamber
