/*
 * Holds images in memory as RGBA32 surfaces, reads them from PNG content and writes them back to
 * PNG. Images from a file or from Texture::create end in the Texture constructor, which takes over
 * the surface and converts it if needed, so the rest can count on four bytes per pixel in the
 * order red, green, blue, alpha. A failed allocation or conversion leaves a texture without a
 * surface, and callers test surface() before they touch pixels.
 */
#include <SDL.h>
#include <SDL_image.h>

#include "engine/render/render.h"

#include <atomic>
#include <cstring>

namespace clamber {
namespace {
// Starts at 1, so 0 is not handed out as an id. It is atomic so that textures made on several
// threads still get different ids.
std::atomic<uint64_t> nextTextureId{1};
}

// Takes ownership of the surface, whatever happens: it is either kept or freed after conversion.
// The caller must not free it or use it afterwards. A null surface is accepted and gives a texture
// without pixels.
Texture::Texture(SDL_Surface* surface) : id_(nextTextureId++) {
    if (!surface) return;
    if (surface->format->format != SDL_PIXELFORMAT_RGBA32) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        surface = converted;
        if (!surface) return;
    }
    // Our pixels are copied straight into device textures, never blended
    // surface to surface.
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    surface_ = surface;
    width_ = surface->w;
    height_ = surface->h;
}

Texture::~Texture() {
    copy_.handle.reset();  // the device copy first: it may still refer to the pixels' size
    if (surface_) SDL_FreeSurface(surface_);
}

// Negative sides count as 0. The image starts as transparent black, so a caller may write only the
// pixels it needs. When SDL cannot make the surface the result is still a Texture, but its
// surface() is null.
std::shared_ptr<Texture> Texture::create(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 0), std::max(h, 0), 32,
                                                    SDL_PIXELFORMAT_RGBA32);
    if (s) SDL_FillRect(s, nullptr, 0);
    return std::make_shared<Texture>(s);
}

// Packs the bytes as 0xRRGGBBAA whatever the byte order of the machine: (255, 128, 0, 255) gives
// 0xff8000ff. Row 0 is the top. Outside the image the result is 0, the same as for a transparent
// black pixel.
uint32_t Texture::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    const uint8_t* p = row + x * 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

Color Texture::pixelColor(int x, int y) const {
    uint32_t v = pixel(x, y);
    return {float((v >> 24) & 255) / 255.0f, float((v >> 16) & 255) / 255.0f,
            float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f};
}

std::shared_ptr<Sprite> Sprite::fromTexture(std::shared_ptr<Texture> t, float pixelsPerUnit, Vec2 pivot) {
    auto s = std::make_shared<Sprite>();
    // The size is taken before t is moved into the sprite, as t is null after that. Without a
    // texture the rect keeps its default.
    if (t) s->rect = {0, 0, float(t->width()), float(t->height())};
    s->texture = std::move(t);
    s->pixelsPerUnit = pixelsPerUnit;
    s->pivot = pivot;
    return s;
}

bool savePng(const Texture& t, const std::string& file, std::string* why) {
    if (!t.surface()) {
        if (why) *why = "empty texture";
        return false;
    }
    if (IMG_SavePNG(t.surface(), file.c_str()) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    return true;
}

std::shared_ptr<Texture> AssetLoader<Texture>::load(Assets& assets, const std::string& path) {
    // The size is read from the PNG header before anything is decoded: a
    // small file can stand for a picture of gigabytes.
    std::string bytes = assets.readText(path);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes are the signature (0 to 7), the length and type of the first chunk (8 to 15),
    // then width and height at 16 and 20. The length test comes first, so the reads below stay
    // inside the data.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        throw ContentError(path, "", "", "an image must be a PNG file");
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        // The cast keeps bytes from 128 up from turning negative where char is signed. The bytes
        // 00 00 01 00 give 256.
        for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
        return v;
    };
    uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > Texture::kMaxSize || h > Texture::kMaxSize)
        throw ContentError(path, "", "", "the image is " + std::to_string(w) + "x" + std::to_string(h) +
                                             " pixels; each side must be 1 to " + std::to_string(Texture::kMaxSize));
    // SDL reads straight from bytes without a copy, so bytes must stay alive and unchanged until
    // the stream is closed.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* s = rw ? IMG_LoadPNG_RW(rw) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!s) throw ContentError(path, "", "", std::string("cannot read the image: ") + IMG_GetError());
    auto t = std::make_shared<Texture>(s);
    // Decoding worked but the conversion in the constructor may still have failed; a texture that
    // leaves here has pixels.
    if (!t->surface()) throw ContentError(path, "", "", "cannot convert the image to RGBA");
    return t;
}

}  // namespace clamber
