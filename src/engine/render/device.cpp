// The two render devices: headless (counts and draws nothing) and SDL.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/input/input.h"
#include "engine/render/render.h"

namespace clamber {

Rect aspectFit(Vec2 picture, Vec2 screen) {
    if (picture.x <= 0 || picture.y <= 0 || screen.x <= 0 || screen.y <= 0) return {};
    float scale = std::min(screen.x / picture.x, screen.y / picture.y);
    float w = picture.x * scale, h = picture.y * scale;
    return {(screen.x - w) * 0.5f, (screen.y - h) * 0.5f, w, h};
}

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
    bool headless() const override { return true; }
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
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(r_, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    ~SdlDevice() override {
        *alive_ = false;
        for (auto& [key, e] : prepared_) SDL_DestroyTexture(e.tex);
    }

    Vec2 size() const override {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r_, &w, &h);
        return {float(w), float(h)};
    }

    void clear(Color c) override {
        ++stats_.clears;
        height_ = size().y;
        ++frame_;
        builtThisFrame_ = 0;
        trimPrepared();
        SDL_SetRenderDrawColor(r_, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
        SDL_RenderClear(r_);
    }

    void drawTexture(const Texture& t, const Rect& src, const Quad& q) override {
        ++stats_.quads;
        if (q.size.x == 0 || q.size.y == 0) return;
        const bool flipX = q.flipX != (q.size.x < 0), flipY = q.flipY != (q.size.y < 0);
        const float w = std::abs(q.size.x), h = std::abs(q.size.y);
        // The picture mirrors about the pivot, so the pivot moves to the
        // other side of the quad.
        const float px = flipX ? 1 - q.pivot.x : q.pivot.x;
        const float py = flipY ? 1 - q.pivot.y : q.pivot.y;
        const float H = outputHeight();
        SDL_FRect dst{q.position.x - px * w, (H - q.position.y) - (1 - py) * h, w, h};
        SDL_Rect s{int(std::lround(src.x)), int(std::lround(src.y)), int(std::lround(src.width)),
                   int(std::lround(src.height))};
        const SDL_Color tint{byte(q.color.r), byte(q.color.g), byte(q.color.b), byte(q.color.a)};
        if (tint.a == 0) return;
        int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        const Uint32 rgba = (Uint32(tint.r) << 24) | (Uint32(tint.g) << 16) | (Uint32(tint.b) << 8) | tint.a;

        SDL_Texture* tex = nullptr;
        if (software_ && q.angle != 0 && q.steady && drawTurned(t, s, q, w, h, px, py, rgba, flip)) return;
        if (software_) {
            // Snap to whole pixels as SDL's software renderer does anyway;
            // a prepared copy of exactly that size then blits unscaled.
            SDL_Rect d{int(std::lround(dst.x)), int(std::lround(dst.y)), int(std::lround(dst.x + w)) - int(std::lround(dst.x)),
                       int(std::lround(dst.y + h)) - int(std::lround(dst.y))};
            if (d.w <= 0 || d.h <= 0) return;
            const bool plain = d.w == s.w && d.h == s.h && rgba == 0xffffffffu && flip == 0;
            bool opaque = false;
            Uint8 mod = 255;
            if (!plain) {
                PreparedKey key{t.id(), t.version(), s.x, s.y, s.w, s.h, d.w, d.h, rgba, flip};
                mod = bakeAlpha(key);
                tex = prepared(t, s, d.w, d.h, key.rgba, flip, opaque);
            }
            if (tex) {
                SDL_SetTextureAlphaMod(tex, mod);
                SDL_SetTextureBlendMode(tex, opaque && mod == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                if (q.angle == 0) {
                    SDL_RenderCopy(r_, tex, nullptr, &d);
                } else {
                    SDL_Point centre{int(std::lround(px * w)), int(std::lround((1 - py) * h))};
                    SDL_RenderCopyEx(r_, tex, nullptr, &d, -double(q.angle), &centre, SDL_FLIP_NONE);
                }
                return;
            }
        }
        tex = upload(t);
        if (!tex) return;
        setMod(tex, tint);
        // An opaque picture at full alpha is copied, not blended.
        SDL_SetTextureBlendMode(tex, t.deviceCopy().opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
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
            setMod(tex, {255, 255, 255, 255});
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);  // vertex colours may carry alpha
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

    // --- prepared copies (software renderer) ---
    struct PreparedKey {
        uint64_t texture;
        uint32_t version;
        int sx, sy, sw, sh, w, h;
        Uint32 rgba;
        int flip;
        uint32_t angle = 0, pivot = 0;  // turned copies only
        bool operator==(const PreparedKey&) const = default;
    };
    struct PreparedHash {
        size_t operator()(const PreparedKey& k) const {
            uint64_t v = k.texture * 0x9E3779B97F4A7C15ull;
            for (uint64_t x : {uint64_t(k.version), uint64_t(k.sx), uint64_t(k.sy), uint64_t(k.sw), uint64_t(k.sh),
                               uint64_t(k.w), uint64_t(k.h), uint64_t(k.rgba), uint64_t(k.flip),
                               uint64_t(k.angle), uint64_t(k.pivot)})
                v = (v ^ x) * 0x100000001B3ull;
            return size_t(v ^ (v >> 29));
        }
    };
    struct Prepared {
        SDL_Texture* tex;
        uint64_t lastUsed;
        size_t pixels;
        bool opaque = false;  // every pixel of the copy is
    };
    static constexpr size_t kPreparedPixelBudget = 16u << 20;  // 64 MB of copies at most
    static constexpr size_t kPreparedMaxSide = 2048;
    static constexpr int kBuildsPerFrame = 96;   // beyond: draw through SDL this frame
    static constexpr uint32_t kDynamic = ~0u;

    SDL_Texture* prepared(const Texture& t, const SDL_Rect& s, int w, int h, Uint32 rgba, int flip, bool& opaque) {
        if (!t.surface() || s.w <= 0 || s.h <= 0 || s.x < 0 || s.y < 0 || s.x + s.w > t.width() ||
            s.y + s.h > t.height() || size_t(w) > kPreparedMaxSide || size_t(h) > kPreparedMaxSide)
            return nullptr;
        PreparedKey key{t.id(), t.version(), s.x, s.y, s.w, s.h, w, h, rgba, flip};
        if (auto it = prepared_.find(key); it != prepared_.end()) {
            it->second.lastUsed = frame_;
            opaque = it->second.opaque;
            return it->second.tex;
        }
        if (!mayBuild(t)) return nullptr;
        SDL_Texture* tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!tex) return nullptr;
        opaque = resample(t, s, w, h, rgba, flip);
        SDL_UpdateTexture(tex, nullptr, scratch_.data(), w * 4);
        prepared_.emplace(key, Prepared{tex, frame_, size_t(w) * size_t(h), opaque});
        preparedPixels_ += size_t(w) * size_t(h);
        return tex;
    }

    // A copy of a quad whose alpha holds still carries that alpha (blending
    // it as it is is SDL's fastest path); while the alpha keeps changing (a
    // fade) the copy is made opaque and takes the alpha as it is drawn, so
    // one copy serves every frame of the fade. A picture drawn at a few
    // steady alphas at once (one of many coins half faded) keeps a baked
    // copy for each: only more new alphas than kSteadyAlphas in a row make a
    // fade. Sets the alpha of key.rgba to the one to bake and returns the
    // alpha to draw the copy with.
    Uint8 bakeAlpha(PreparedKey& key) {
        const Uint8 alpha = Uint8(key.rgba & 0xffu);
        key.rgba |= 0xffu;
        AlphaSeen& seen = alphas_[key];
        seen.lastUsed = frame_;
        const auto known = seen.alphas.begin() + seen.count;
        if (std::find(seen.alphas.begin(), known, alpha) == known) {
            if (seen.count < seen.alphas.size()) {
                seen.alphas[seen.count++] = alpha;
            } else {
                seen.alphas[seen.next] = alpha;  // the oldest goes
                seen.next = (seen.next + 1) % seen.alphas.size();
                seen.fadingUntil = frame_ + kFadeFrames;
            }
        }
        if (seen.fadingUntil > frame_) return alpha;
        key.rgba = (key.rgba & ~0xffu) | alpha;
        return 255;
    }
    static constexpr size_t kSteadyAlphas = 4;
    struct AlphaSeen {
        std::array<Uint8, kSteadyAlphas> alphas{};  // drawn with lately
        size_t count = 0;
        size_t next = 0;            // the one to replace once all are taken
        uint64_t fadingUntil = 0;   // the frame until which it counts as fading
        uint64_t lastUsed = 0;
    };
    static constexpr uint64_t kFadeFrames = 30;
    std::unordered_map<PreparedKey, AlphaSeen, PreparedHash> alphas_;  // keyed without the alpha

    bool mayBuild(const Texture& t) {
        if (builtThisFrame_ >= kBuildsPerFrame) return false;  // sizes animating: not worth keeping
        // Pictures rewritten while in use (video frames) would need a new
        // copy every time; they go straight through SDL.
        auto [seen, fresh] = versions_.try_emplace(t.id(), t.version());
        if (!fresh && seen->second != t.version()) {
            seen->second = kDynamic;
            return false;
        }
        ++builtThisFrame_;
        return true;
    }

    // A steady turned quad from a prepared copy of the turned picture, its
    // pivot on a whole pixel; false to draw it the ordinary way.
    bool drawTurned(const Texture& t, const SDL_Rect& s, const Quad& q, float w, float h, float px, float py,
                    Uint32 rgba, int flip) {
        if (!t.surface() || s.w <= 0 || s.h <= 0 || s.x < 0 || s.y < 0 || s.x + s.w > t.width() ||
            s.y + s.h > t.height())
            return false;
        const float a = q.angle * kDeg2Rad, c = std::cos(a), sn = std::sin(a);
        float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
        for (float x : {-px * w, (1 - px) * w})
            for (float y : {-py * h, (1 - py) * h}) {
                const float X = x * c - y * sn, Y = x * sn + y * c;
                minX = std::min(minX, X), maxX = std::max(maxX, X);
                minY = std::min(minY, Y), maxY = std::max(maxY, Y);
            }
        const int ox = int(std::floor(minX)), oy = int(std::floor(minY));
        const int W = int(std::ceil(maxX)) - ox, Hh = int(std::ceil(maxY)) - oy;
        if (W <= 0 || Hh <= 0 || size_t(W) > kPreparedMaxSide || size_t(Hh) > kPreparedMaxSide) return false;

        PreparedKey key{t.id(), t.version(), s.x, s.y, s.w, s.h, int(std::lround(w * 16)), int(std::lround(h * 16)),
                        rgba, flip, 0, 0};
        std::memcpy(&key.angle, &q.angle, sizeof key.angle);
        key.pivot = (uint32_t(std::lround(px * 65535)) << 16) | uint32_t(std::lround(py * 65535));
        const Uint8 mod = bakeAlpha(key);
        SDL_Texture* tex = nullptr;
        if (auto it = prepared_.find(key); it != prepared_.end()) {
            it->second.lastUsed = frame_;
            tex = it->second.tex;
        } else {
            if (!mayBuild(t)) return false;
            tex = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, W, Hh);
            if (!tex) return false;
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            resampleTurned(t, s, W, Hh, ox, oy, {c, sn}, {w, h}, {px, py}, key.rgba, flip);
            SDL_UpdateTexture(tex, nullptr, scratch_.data(), W * 4);
            prepared_.emplace(key, Prepared{tex, frame_, size_t(W) * size_t(Hh)});
            preparedPixels_ += size_t(W) * size_t(Hh);
        }
        const int x0 = int(std::lround(q.position.x)) + ox, y0 = int(std::lround(q.position.y)) + oy;
        SDL_Rect d{x0, int(std::lround(outputHeight())) - (y0 + Hh), W, Hh};
        SDL_SetTextureAlphaMod(tex, mod);
        SDL_RenderCopy(r_, tex, nullptr, &d);
        return true;
    }

    // The turned quad sampled into a W x Hh box whose lower-left corner is
    // (ox, oy) from the pivot; texels outside the source count as clear, so
    // the edges come out smooth.
    void resampleTurned(const Texture& t, const SDL_Rect& s, int W, int Hh, int ox, int oy, Vec2 cs, Vec2 size,
                        Vec2 pivot, Uint32 rgba, int flip) {
        scratch_.resize(size_t(W) * size_t(Hh) * 4);
        const float tint[4] = {float(rgba >> 24) / 255.0f, float((rgba >> 16) & 255) / 255.0f,
                               float((rgba >> 8) & 255) / 255.0f, float(rgba & 255) / 255.0f};
        const auto* base = static_cast<const uint8_t*>(t.surface()->pixels);
        const int pitch = t.surface()->pitch;
        static const uint8_t kClear[4] = {0, 0, 0, 0};
        auto texel = [&](int x, int y) -> const uint8_t* {
            if (x < 0 || y < 0 || x >= s.w || y >= s.h) return kClear;
            return base + (y + s.y) * pitch + (x + s.x) * 4;
        };
        for (int row = 0; row < Hh; ++row) {
            const float Y = float(oy + (Hh - 1 - row)) + 0.5f;
            uint8_t* out = scratch_.data() + size_t(row) * size_t(W) * 4;
            for (int i = 0; i < W; ++i, out += 4) {
                const float X = float(ox + i) + 0.5f;
                // Back into the quad: turn by -angle, then to 0..1 across it.
                float u = (X * cs.x + Y * cs.y) / size.x + pivot.x;
                float v = (-X * cs.y + Y * cs.x) / size.y + pivot.y;
                if (flip & SDL_FLIP_HORIZONTAL) u = 1 - u;
                if (flip & SDL_FLIP_VERTICAL) v = 1 - v;
                const float fxs = u * float(s.w) - 0.5f, fys = (1 - v) * float(s.h) - 0.5f;
                const int x0 = int(std::floor(fxs)), y0 = int(std::floor(fys));
                const float fx = fxs - float(x0), fy = fys - float(y0);
                const uint8_t *a = texel(x0, y0), *b = texel(x0 + 1, y0), *c = texel(x0, y0 + 1),
                              *d = texel(x0 + 1, y0 + 1);
                const float wa = (1 - fx) * (1 - fy) * a[3], wb = fx * (1 - fy) * b[3], wc = (1 - fx) * fy * c[3],
                            wd = fx * fy * d[3];
                const float alpha = wa + wb + wc + wd;
                for (int k = 0; k < 3; ++k)
                    out[k] = alpha > 0 ? uint8_t(std::lround((a[k] * wa + b[k] * wb + c[k] * wc + d[k] * wd) / alpha * tint[k])) : 0;
                out[3] = uint8_t(std::lround(alpha * tint[3]));
            }
        }
    }

    // Bilinear resampling of the source region into scratch_, tinted and
    // mirrored; true when every pixel came out opaque (a plain copy then
    // draws it, much faster than blending).
    bool resample(const Texture& t, const SDL_Rect& s, int w, int h, Uint32 rgba, int flip) {
        bool opaque = true;
        scratch_.resize(size_t(w) * size_t(h) * 4);
        const float tr = float(rgba >> 24) / 255.0f, tg = float((rgba >> 16) & 255) / 255.0f,
                    tb = float((rgba >> 8) & 255) / 255.0f, ta = float(rgba & 255) / 255.0f;
        const auto* base = static_cast<const uint8_t*>(t.surface()->pixels);
        const int pitch = t.surface()->pitch;
        const float kx = float(s.w) / float(w), ky = float(s.h) / float(h);
        // Where each column samples, worked out once for every row: the two
        // source texels (byte offsets in a row) and the weight of the second.
        columns_.resize(size_t(w));
        for (int i = 0; i < w; ++i) {
            const int si = (flip & SDL_FLIP_HORIZONTAL) ? w - 1 - i : i;
            const float u = (float(si) + 0.5f) * kx - 0.5f;
            const int x0 = int(std::floor(u));
            columns_[size_t(i)] = {(std::clamp(x0, 0, s.w - 1) + s.x) * 4, (std::clamp(x0 + 1, 0, s.w - 1) + s.x) * 4,
                                   u - float(x0)};
        }
        // Values are 0..255.5 at most: adding a half and truncating rounds them.
        auto round = [](float v) { return uint8_t(v + 0.5f); };
        for (int j = 0; j < h; ++j) {
            const int sj = (flip & SDL_FLIP_VERTICAL) ? h - 1 - j : j;
            const float v = (float(sj) + 0.5f) * ky - 0.5f;
            const int y0 = int(std::floor(v));
            const float fy = v - float(y0);
            const uint8_t* top = base + (std::clamp(y0, 0, s.h - 1) + s.y) * pitch;
            const uint8_t* bottom = base + (std::clamp(y0 + 1, 0, s.h - 1) + s.y) * pitch;
            uint8_t* out = scratch_.data() + size_t(j) * size_t(w) * 4;
            for (int i = 0; i < w; ++i, out += 4) {
                const Column& col = columns_[size_t(i)];
                const float fx = col.weight;
                const uint8_t *a = top + col.first, *b = top + col.second, *c = bottom + col.first,
                              *d = bottom + col.second;
                // Weighted by alpha, so transparent texels do not darken the edges.
                const float wa = (1 - fx) * (1 - fy) * a[3], wb = fx * (1 - fy) * b[3], wc = (1 - fx) * fy * c[3],
                            wd = fx * fy * d[3];
                const float alpha = wa + wb + wc + wd;
                if (alpha > 0) {
                    const float inv = 1 / alpha;
                    out[0] = round((a[0] * wa + b[0] * wb + c[0] * wc + d[0] * wd) * inv * tr);
                    out[1] = round((a[1] * wa + b[1] * wb + c[1] * wc + d[1] * wd) * inv * tg);
                    out[2] = round((a[2] * wa + b[2] * wb + c[2] * wc + d[2] * wd) * inv * tb);
                } else {
                    out[0] = out[1] = out[2] = 0;
                }
                out[3] = round(std::min(alpha, 255.0f) * ta);
                opaque = opaque && out[3] == 255;
            }
        }
        return opaque;
    }
    struct Column {
        int first, second;  // byte offsets of the two texels in a row
        float weight;       // of the second
    };
    std::vector<Column> columns_;

    // Copies unused for a while go first; over budget, anything not used
    // this frame goes too.
    void trimPrepared() {
        if (preparedPixels_ <= kPreparedPixelBudget && frame_ % 120 != 0) return;
        for (uint64_t age : {uint64_t(120), uint64_t(1)}) {
            for (auto it = prepared_.begin(); it != prepared_.end();) {
                if (frame_ - it->second.lastUsed >= age) {
                    SDL_DestroyTexture(it->second.tex);
                    preparedPixels_ -= it->second.pixels;
                    it = prepared_.erase(it);
                } else {
                    ++it;
                }
            }
            if (preparedPixels_ <= kPreparedPixelBudget) break;
        }
        std::erase_if(alphas_, [&](const auto& a) { return frame_ - a.second.lastUsed >= 120; });
        // Forget the versions of pictures no longer drawn, except the
        // rewritten ones, which must stay known as such.
        liveIds_.clear();
        for (const auto& [key, e] : prepared_) liveIds_.push_back(key.texture);
        std::sort(liveIds_.begin(), liveIds_.end());
        std::erase_if(versions_, [&](const auto& v) {
            return v.second != kDynamic && !std::binary_search(liveIds_.begin(), liveIds_.end(), v.first);
        });
    }

    static bool isOpaque(const Texture& t) {
        const SDL_Surface* sf = t.surface();
        for (int y = 0; y < sf->h; ++y) {
            const auto* row = static_cast<const uint8_t*>(sf->pixels) + y * sf->pitch;
            for (int x = 0; x < sf->w; ++x)
                if (row[x * 4 + 3] != 255) return false;
        }
        return true;
    }

    void setMod(SDL_Texture* tex, SDL_Color c) {
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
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
        c.opaque = isOpaque(t);
        c.version = t.version();
        return tex;
    }

    SDL_Renderer* r_;
    uint64_t serial_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<SDL_Vertex> verts_;
    float height_ = 0;
    bool software_ = false;
    uint64_t frame_ = 0;
    int builtThisFrame_ = 0;
    std::unordered_map<PreparedKey, Prepared, PreparedHash> prepared_;
    std::unordered_map<uint64_t, uint32_t> versions_;  // texture id -> version prepared, or kDynamic
    std::vector<uint64_t> liveIds_;
    size_t preparedPixels_ = 0;
    std::vector<uint8_t> scratch_;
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
