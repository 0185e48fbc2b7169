// Small helpers shared by the render tests.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"

namespace clamber::testing {

// A sprite of w x h pixels, all of one colour, 100 pixels per unit.
inline std::shared_ptr<Sprite> solidSprite(int w, int h, Color c, Vec2 pivot = {0.5f, 0.5f}) {
    auto t = Texture::create(w, h);
    SDL_FillRect(t->surface(), nullptr,
                 SDL_MapRGBA(t->surface()->format, Uint8(c.r * 255), Uint8(c.g * 255), Uint8(c.b * 255),
                             Uint8(c.a * 255)));
    t->markChanged();
    return Sprite::fromTexture(t, 100, pivot);
}

// SDL's software renderer over a surface of w x h pixels: real drawing,
// no window.
struct SoftwareTarget {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<RenderDevice> device;

    SoftwareTarget(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        device = makeSdlDevice(renderer);
    }
    ~SoftwareTarget() {
        device.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // The colour at a screen point (lower-left origin).
    Color at(int x, int y) const {
        auto shot = device->readPixels();
        return shot->pixelColor(x, shot->height() - 1 - y);
    }
};

inline bool near(Color a, Color b, float tol = 0.02f) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

// Keeps the shared screen size of a test from leaking into the next.
struct ScreenSize {
    Vec2 saved = input().screenSize();
    explicit ScreenSize(Vec2 s) { input().setScreenSize(s); }
    ~ScreenSize() { input().setScreenSize(saved); }
};

}  // namespace clamber::testing
