#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/tween/tween.h"

#if __has_include(<tweeny/tweeny.h>)
#include <tweeny/tweeny.h>  // a reference to measure against, nothing more
#define CLAMBER_HAVE_TWEENY 1
#endif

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
// Over-aligned objects (tweens are aligned to a cache line) come through these.
void* operator new(std::size_t n, std::align_val_t a) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(align, (std::max<std::size_t>(n, 1) + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return ::operator new(n, a); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace clamber {
namespace {

double perFrame(uint64_t count, const benchmark::State& state) {
    return static_cast<double>(count) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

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
    state.counters["allocs_per_frame"] = perFrame(gAllocations.load() - before, state);
    state.counters["tweens"] = tw.count();
}
BENCHMARK(BM_Tweens10k)->Unit(benchmark::kMicrosecond);

// The same 10,000 quad-out float tweens here and through tweeny (when it is
// installed), each frame advancing every tween by 16 ms and storing its value.
constexpr int kFloatTweens = 10000;
// Long enough that none ends while the benchmark runs, so every frame does the same work.
float floatTweenSeconds(int i) { return 1000.0f + static_cast<float>(i % 7) * 0.25f; }

void BM_TweensFloat10k(benchmark::State& state) {
    World world;
    Tweens& tw = Tweens::of(world);
    std::vector<float> values(kFloatTweens, 0.0f);
    for (int i = 0; i < kFloatTweens; ++i) {
        float* v = &values[static_cast<size_t>(i)];
        tw.to([v] { return *v; }, [v](float x) { *v = x; }, 100.0f, floatTweenSeconds(i)).setEase(Ease::OutQuad);
    }
    Time& time = world.time();
    time.deltaTime = time.unscaledDeltaTime = 0.016f;
    tw.update(world);  // every tween begins
    uint64_t before = gAllocations.load();
    for (auto _ : state) {
        tw.update(world);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["allocs_per_frame"] = perFrame(gAllocations.load() - before, state);
}
BENCHMARK(BM_TweensFloat10k)->Unit(benchmark::kMicrosecond);

#ifdef CLAMBER_HAVE_TWEENY
void BM_TweenyFloat10k(benchmark::State& state) {
    std::vector<float> values(kFloatTweens, 0.0f);
    std::vector<tweeny::tween<float>> tweens;
    tweens.reserve(kFloatTweens);
    for (int i = 0; i < kFloatTweens; ++i)
        tweens.push_back(tweeny::from(0.0f)
                             .to(100.0f)
                             .during(static_cast<uint32_t>(floatTweenSeconds(i) * 1000))
                             .via(tweeny::easing::quadraticOut));
    uint64_t before = gAllocations.load();
    for (auto _ : state) {
        for (size_t i = 0; i < tweens.size(); ++i) values[i] = tweens[i].step(16);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["allocs_per_frame"] = perFrame(gAllocations.load() - before, state);
}
BENCHMARK(BM_TweenyFloat10k)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
}  // namespace clamber
