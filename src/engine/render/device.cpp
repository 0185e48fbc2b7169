// The two render devices: headless (counts and draws nothing) and SDL.
#include <SDL.h>

#include <atomic>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/render.h"

namespace clamber {

// --- shapes made of the device's own calls ---

void RenderDevice::drawTexture(const Texture& t, const Quad& q) {
    drawTexture(t, Rect{0, 0, float(t.width()), float(t.height())}, q);
}

void RenderDevice::drawSprite(const Sprite& s, const Quad& q) {
    if (s.texture) drawTexture(*s.texture, s.rect, q);
}

namespace {
// Scratch for circles and polygons, reused so that a steady frame does not allocate.
std::vector<Vertex>& scratchVertices() {
    static std::vector<Vertex> v;
    v.clear();
    return v;
}
}  // namespace

void RenderDevice::drawCircle(Vec2 centre, float radius, Color c, bool filled) {
    const int n = std::clamp(int(radius * 0.5f), 12, 64);
    auto at = [&](int i) {
        float a = 2 * kPi * float(i) / float(n);
        return Vec2{centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius};
    };
    if (!filled) {
        for (int i = 0; i < n; ++i) drawLine(at(i), at(i + 1), c);
        return;
    }
    auto& v = scratchVertices();
    for (int i = 0; i < n; ++i) {
        v.push_back({centre, c, {}});
        v.push_back({at(i), c, {}});
        v.push_back({at(i + 1), c, {}});
    }
    drawTriangles(nullptr, v);
}

void RenderDevice::drawPolygon(std::span<const Vec2> points, Color c, bool filled) {
    if (points.size() < 2) return;
    if (!filled || points.size() < 3) {
        for (size_t i = 0; i < points.size(); ++i) drawLine(points[i], points[(i + 1) % points.size()], c);
        return;
    }
    auto& v = scratchVertices();
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        v.push_back({points[0], c, {}});
        v.push_back({points[i], c, {}});
        v.push_back({points[i + 1], c, {}});
    }
    drawTriangles(nullptr, v);
}

// --- headless ---

namespace {

class HeadlessDevice final : public RenderDevice {
public:
    Vec2 size() const override { return input().screenSize(); }
    void clear(Color) override { ++stats_.clears; }
    void drawTexture(const Texture&, const Rect&, const Quad&) override { ++stats_.quads; }
    void drawTriangles(const Texture*, std::span<const Vertex> v) override {
        stats_.triangles += uint32_t(v.size() / 3);
    }
    void fillRect(const Rect&, Color) override { ++stats_.primitives; }
    void drawRect(const Rect&, Color) override { ++stats_.primitives; }
    void drawLine(Vec2, Vec2, Color) override { ++stats_.primitives; }
    void setClipRect(const Rect*) override {}
};

// --- SDL ---

uint8_t byte(float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); }

std::atomic<uint64_t> nextDeviceSerial{1};

class SdlDevice final : public RenderDevice {
public:
    explicit SdlDevice(SDL_Renderer* r) : r_(r), serial_(nextDeviceSerial++) {
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
    }
    ~SdlDevice() override { *alive_ = false; }

    Vec2 size() const override {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r_, &w, &h);
        return {float(w), float(h)};
    }

    void clear(Color c) override {
        ++stats_.clears;
        height_ = size().y;
        SDL_SetRenderDrawColor(r_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
        SDL_RenderClear(r_);
    }

    void drawTexture(const Texture& t, const Rect& src, const Quad& q) override {
        ++stats_.quads;
        SDL_Texture* tex = upload(t);
        if (!tex || q.size.x == 0 || q.size.y == 0) return;
        bool flipX = q.flipX != (q.size.x < 0), flipY = q.flipY != (q.size.y < 0);
        const float w = std::abs(q.size.x), h = std::abs(q.size.y);
        // The picture mirrors about the pivot, so the pivot moves to the
        // other side of the quad.
        const float px = flipX ? 1 - q.pivot.x : q.pivot.x;
        const float py = flipY ? 1 - q.pivot.y : q.pivot.y;
        const float H = outputHeight();
        SDL_FRect dst{q.position.x - px * w, (H - q.position.y) - (1 - py) * h, w, h};
        SDL_Rect s{int(std::lround(src.x)), int(std::lround(src.y)), int(std::lround(src.width)),
                   int(std::lround(src.height))};
        SDL_SetTextureColorMod(tex, byte(q.color.r), byte(q.color.g), byte(q.color.b));
        SDL_SetTextureAlphaMod(tex, byte(q.color.a));
        int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        if (q.angle == 0 && flip == 0) {
            SDL_RenderCopyF(r_, tex, &s, &dst);
        } else {
            SDL_FPoint centre{px * w, (1 - py) * h};
            // SDL turns clockwise on its y-down screen.
            SDL_RenderCopyExF(r_, tex, &s, &dst, -double(q.angle), &centre, SDL_RendererFlip(flip));
        }
    }

    void drawTriangles(const Texture* t, std::span<const Vertex> v) override {
        stats_.triangles += uint32_t(v.size() / 3);
        if (v.size() < 3) return;
        SDL_Texture* tex = t ? upload(*t) : nullptr;
        if (tex) {
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
        }
        const float H = outputHeight();
        verts_.resize(v.size() - v.size() % 3);
        for (size_t i = 0; i < verts_.size(); ++i) {
            const Vertex& a = v[i];
            verts_[i].position = {a.position.x, H - a.position.y};
            verts_[i].color = {byte(a.color.r), byte(a.color.g), byte(a.color.b), byte(a.color.a)};
            verts_[i].tex_coord = {a.uv.x, a.uv.y};
        }
        SDL_RenderGeometry(r_, tex, verts_.data(), int(verts_.size()), nullptr, 0);
    }

    void fillRect(const Rect& r, Color c) override {
        ++stats_.primitives;
        setColour(c);
        SDL_FRect f = flipRect(r);
        SDL_RenderFillRectF(r_, &f);
    }

    void drawRect(const Rect& r, Color c) override {
        ++stats_.primitives;
        setColour(c);
        SDL_FRect f = flipRect(r);
        SDL_RenderDrawRectF(r_, &f);
    }

    void drawLine(Vec2 a, Vec2 b, Color c) override {
        ++stats_.primitives;
        setColour(c);
        const float H = outputHeight();
        SDL_RenderDrawLineF(r_, a.x, H - a.y, b.x, H - b.y);
    }

    void setClipRect(const Rect* r) override {
        if (!r) {
            SDL_RenderSetClipRect(r_, nullptr);
            return;
        }
        SDL_FRect f = flipRect(*r);
        int x0 = int(std::floor(f.x)), y0 = int(std::floor(f.y));
        int x1 = int(std::ceil(f.x + f.w)), y1 = int(std::ceil(f.y + f.h));
        SDL_Rect c{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        SDL_RenderSetClipRect(r_, &c);
    }

    std::shared_ptr<Texture> readPixels() override {
        Vec2 sz = size();
        auto t = Texture::create(int(sz.x), int(sz.y));
        if (!t->surface()) return nullptr;
        if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_RGBA32, t->surface()->pixels,
                                 t->surface()->pitch) != 0)
            return nullptr;
        t->markChanged();
        return t;
    }

    void present() override { SDL_RenderPresent(r_); }

private:
    float outputHeight() {
        // Cached per frame at clear(); the first calls of a frame without a
        // clear still ask the renderer.
        if (height_ <= 0) height_ = size().y;
        return height_;
    }
    void setColour(Color c) { SDL_SetRenderDrawColor(r_, byte(c.r), byte(c.g), byte(c.b), byte(c.a)); }
    SDL_FRect flipRect(const Rect& r) {
        return {r.x, outputHeight() - (r.y + r.height), r.width, r.height};
    }

    SDL_Texture* upload(const Texture& t) {
        if (!t.surface() || t.width() == 0 || t.height() == 0) return nullptr;
        Texture::DeviceCopy& c = t.deviceCopy();
        auto* tex = c.device == serial_ ? static_cast<SDL_Texture*>(c.handle.get()) : nullptr;
        if (tex && c.version == t.version()) return tex;
        if (!tex) {
            tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, t.width(), t.height());
            if (!tex) return nullptr;
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
            // The renderer frees its textures when it goes; after that the
            // copy must not be freed twice.
            std::weak_ptr<bool> alive = alive_;
            c.handle = std::shared_ptr<void>(tex, [alive](void* p) {
                if (auto a = alive.lock(); a && *a) SDL_DestroyTexture(static_cast<SDL_Texture*>(p));
            });
            c.device = serial_;
        }
        SDL_UpdateTexture(tex, nullptr, t.surface()->pixels, t.surface()->pitch);
        c.version = t.version();
        return tex;
    }

    SDL_Renderer* r_;
    uint64_t serial_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<SDL_Vertex> verts_;
    float height_ = 0;
};

RenderDevice* installed = nullptr;

}  // namespace

std::unique_ptr<RenderDevice> makeHeadlessDevice() { return std::make_unique<HeadlessDevice>(); }

std::unique_ptr<RenderDevice> makeSdlDevice(SDL_Renderer* renderer) {
    return std::make_unique<SdlDevice>(renderer);
}

RenderDevice& renderDevice() {
    static HeadlessDevice headless;
    return installed ? *installed : headless;
}

void setRenderDevice(RenderDevice* device) { installed = device; }

}  // namespace clamber
