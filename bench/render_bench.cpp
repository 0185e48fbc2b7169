// One frame of a busy level through SDL's software renderer at 1280x720:
// 500 world sprites about 40 pixels across (coins, stars, hands, heads and
// rocks at 100 pixels per unit; a tenth of them turned, a third
// translucent) and 200 interface quads (80x40 buttons and translucent
// 48x24 fills), all through the render step of a world.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "engine/services/random.h"

namespace clamber {
namespace {

void BM_RenderFrame(benchmark::State& state) {
    const int W = 1280, H = 720;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    auto device = makeSdlDevice(renderer);
    setRenderDevice(device.get());
    const Vec2 savedScreen = input().screenSize();
    input().setScreenSize({float(W), float(H)});
    {
        World world({std::filesystem::path(CLAMBER_SOURCE_DIR) / "content"});
        Object* cam = world.createObject("Main Camera");
        cam->setTag(Camera::kMainTag);
        cam->transform().setPosition({0, 0, -10});
        cam->addComponent<Camera>()->orthographicSize = 3.6f;  // 100 pixels per unit

        const char* sprites[] = {"sprites/coin.json", "sprites/star.json", "sprites/hand.json",
                                 "sprites/head.json", "sprites/rock.json"};
        Random rng(7);
        for (int i = 0; i < 500; ++i) {
            Object* o = world.createObject("s");
            o->transform().setPosition({rng.range(-6.4f, 6.4f), rng.range(-3.6f, 3.6f), 0});
            if (i % 10 == 0) o->transform().setRotation(Quat::euler(0, 0, rng.range(0.0f, 360.0f)));
            o->transform().setLocalScale({0.45f, 0.45f, 1});
            auto* r = o->addComponent<SpriteRenderer>();
            r->sprite = world.assets().load<Sprite>(sprites[i % 5]);
            r->sortingOrder = i % 7;
            r->color = {1, 1, 1, i % 3 == 0 ? 0.8f : 1.0f};
        }
        auto panel = world.assets().load<Sprite>("sprites/button.json");
        DrawHookId ui = addDrawHook(kLayerUi, [&](RenderDevice& d, World&) {
            for (int i = 0; i < 200; ++i) {
                const float x = float(40 + (i % 20) * 60), y = float(40 + (i / 20) * 64);
                if (i % 2) d.drawSprite(*panel, {{x, y}, {80, 40}});
                else d.fillRect({x - 24, y - 12, 48, 24}, {0.1f, 0.1f, 0.1f, 0.5f});
            }
        });
        world.frame(1.0 / 60);  // uploads the textures once
        for (auto _ : state) {
            world.frame(1.0 / 60);
            state.counters["quads"] = double(device->stats().quads);
            device->resetStats();
        }
        removeDrawHook(ui);
    }
    input().setScreenSize(savedScreen);
    setRenderDevice(nullptr);
    device.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clamber
