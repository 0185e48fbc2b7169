// The UI's share of a frame: 200 elements laid out, hit-tested by a moving
// finger, animated and drawn at 1280x720, with SDL's software renderer
// (argument 1) or the headless device (0: the UI's own work alone).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "engine/render/render.h"
#include "engine/ui/animator.h"
#include "engine/ui/particles.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace clamber {
namespace {

const std::filesystem::path kContent = std::filesystem::path(CLAMBER_SOURCE_DIR) / "content";

// Sizes and positions are in the parent's space, so moving a panel carries its button, labels and
// slider along.
Object* element(World& w, Object* parent, const char* name, Vec2 pos, Vec2 size) {
    Object* o = w.createObject(name, &parent->transform());
    RectTransform& r = rectOf(*o);
    r.setSizeDelta(size);
    r.setAnchoredPosition(pos);
    return o;
}

// The benchmark library may call this several times while it settles the iteration count, so each
// call builds the whole scene and takes it down again. Only the loop over state is timed; loading,
// building and the first two frames stay outside the figure.
void BM_UiFrame200(benchmark::State& state) {
    input().setScreenSize({1280, 720});
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    auto device = makeSdlDevice(renderer);
    const bool software = state.range(0) != 0;
    // With argument 0 the SDL device is still made but not installed, so both variants share the
    // same setup and differ only in where drawing goes.
    setRenderDevice(software ? device.get() : nullptr);
    {
        // The world and the sprites live in this inner block so that they are gone before the
        // device, renderer and surface below are released.
        World world{{kContent}};
        Object* cam = world.createObject("Camera");
        cam->setTag(Camera::kMainTag);
        cam->transform().setPosition({0, 0, -10});
        cam->addComponent<Camera>();
        Object* cv = world.createObject("Canvas");
        rectOf(*cv);
        cv->addComponent<Canvas>();
        auto panel = world.assets().load<Sprite>("sprites/panel.json");
        auto button = world.assets().load<Sprite>("sprites/button.json");
        auto controller = world.assets().load<AnimatorController>("anim/gallery_heart.json");
        int n = 0;
        // 20 panels, each with a sliced button, a label, an icon, a slider
        // with fill and handle, a particle-free heart with an animator: 10
        // elements a panel.
        for (int i = 0; i < 20; ++i) {
            // Five columns 400 apart and four rows 250 apart. Panel 7 is in column 2, row 1: x =
            // -800 + 800 = 0, y = -400 + 250 = -150. The row relies on i / 5 being an integer
            // division before the cast.
            Vec2 at{-800.0f + 400.0f * static_cast<float>(i % 5), -400.0f + 250.0f * static_cast<float>(i / 5)};
            Object* p = element(world, cv, "Panel", at, {360, 220});
            auto* pi = p->addComponent<Image>();
            pi->sprite = panel;
            pi->imageType = ImageType::Sliced;
            Object* b = element(world, p, "Button", {-80, 50}, {160, 70});
            auto* bi = b->addComponent<Image>();
            bi->sprite = button;
            bi->imageType = ImageType::Sliced;
            b->addComponent<Button>();
            Object* l = element(world, b, "Label", {0, 0}, {160, 70});
            auto* t = l->addComponent<Text>();
            t->setText("Play " + std::to_string(i));
            t->fontSize = 32;
            t->alignment = TextAnchor::MiddleCenter;
            Object* title = element(world, p, "Title", {80, 50}, {150, 60});
            auto* tt = title->addComponent<Text>();
            tt->setText("00:42");
            tt->outline = true;
            Object* icon = element(world, p, "Icon", {120, -50}, {60, 60});
            icon->addComponent<Image>()->sprite = world.assets().load<Sprite>("sprites/heart.json");
            // All twenty animators share the one controller loaded above.
            icon->addComponent<Animator>()->controller = controller;
            Object* s = element(world, p, "Slider", {-40, -50}, {200, 30});
            s->addComponent<Image>()->color = {0.2f, 0.2f, 0.2f, 1};
            Object* fill = element(world, s, "Fill", {0, 0}, {0, 0});
            fill->addComponent<Image>()->color = {1, 0.6f, 0, 1};
            Object* handle = element(world, s, "Handle", {0, 0}, {30, 30});
            handle->addComponent<Image>();
            // The slider comes after its fill and handle because it refers to their rects. Values
            // climb from 0 on the first panel to 0.95 on the last, so the sliders are not all in
            // the same state.
            auto* sl = s->addComponent<Slider>();
            sl->fillRect = rectOf(*fill).ref<RectTransform>();
            sl->handleRect = rectOf(*handle).ref<RectTransform>();
            sl->setValue(0.05f * static_cast<float>(i));
            Object* dot = element(world, p, "Dot", {150, 90}, {20, 20});
            dot->addComponent<Image>()->color = {0, 1, 1, 1};
            n += 10;
        }
        state.counters["elements"] = n;
        world.frame(1.0 / 60);  // labels rasterise once
        world.frame(1.0 / 60);
        float x = 0;
        // The finger goes down once and stays down for the whole run, so the moves below are those
        // of a pressed pointer.
        input().pointerDown(0, {0, 360});
        for (auto _ : state) {
            // The finger moves 7 a frame: 7, 14 and so on up to 1204, the first value above 1200,
            // then back to 0. It therefore has a new position every frame and stays inside the
            // 1280 wide screen.
            x = x > 1200 ? 0 : x + 7;
            input().pointerMove(0, {x, 360});
            world.frame(1.0 / 60);
        }
        input().pointerUp(0, {x, 360});
    }
    // Uninstall the device before destroying it, and destroy it while its renderer still exists;
    // the renderer in turn goes before the surface it draws into.
    setRenderDevice(nullptr);
    device.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    input().setScreenSize({1920, 1080});
}
BENCHMARK(BM_UiFrame200)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace clamber
