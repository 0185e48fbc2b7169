#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/tween/tween.h"

// Every heap allocation of the benchmark program is counted, so a benchmark
// can report how many of them one frame makes.
namespace {
std::atomic<uint64_t> gAllocations{0};
}

// GCC sees malloc and free meet across the replaced operators and warns;
// pairing them is the point here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace clamber {
namespace {

// 10,000 position tweens running side by side, one library update a frame.
void BM_Tweens10k(benchmark::State& state) {
    World world;
    Tweens& tw = Tweens::of(world);
    for (int i = 0; i < 10000; ++i) {
        Object* o = world.createObject("t" + std::to_string(i));
        o->transform().setPosition({static_cast<float>(i % 100), static_cast<float>(i / 100), 0});
        tw.move(o->transform(), {static_cast<float>(i % 100) + 5, static_cast<float>(i / 100) - 3, 0},
                1.0f + static_cast<float>(i % 7) * 0.25f)
            .setEase(static_cast<Ease>(i % 31))
            .setLoops(-1, LoopType::Yoyo);
    }
    Time& time = world.time();
    time.deltaTime = time.unscaledDeltaTime = 1.0f / 60;
    tw.update(world);  // every tween begins
    tw.update(world);
    uint64_t before = gAllocations.load();
    for (auto _ : state) tw.update(world);
    uint64_t allocs = gAllocations.load() - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocs) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["tweens"] = tw.count();
}
BENCHMARK(BM_Tweens10k)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace clamber
