// Drawing: textures and sprites, orthographic cameras, sprite renderers,
// the render device and the draw hooks that other facilities plug in.
//
// Spaces and units
//   world   units of the scene; a sprite of 100 pixels at pixelsPerUnit 100
//           is one unit wide. x right, y up.
//   screen  pixels of the output, origin at the LOWER-LEFT corner, y up
//           (the same space as Input's pointer positions and the UI).
//   texels  pixels of a texture, origin at its TOP-LEFT corner, y down,
//           like the image file.
//
// One render step (RenderSystem, frame step 7, also headless):
//   1. visibility: every live SpriteRenderer is tested against the view of
//      every enabled camera; one that left the view of all of them gets
//      onBecameInvisible, one that comes back gets onBecameVisible (on every
//      live component of its object). A renderer starts unseen, so the first
//      notification is always onBecameVisible.
//   2. clear with the drawing camera's backgroundColor; the drawing camera is
//      Camera::main, else the enabled camera of lowest depth.
//   3. draw hooks of layer < 0 (backgrounds), in layer order
//   4. world sprites seen by the drawing camera, by sortingOrder, then
//      farther z first, then the order in which they were enabled
//   5. draw hooks of layer >= 0 (physics debug lines, UI canvases, overlays)
// Headless, the device draws nothing: visibility and the hooks still run,
// so notifications, layout and hit testing behave the same with and without
// a window, but steps 4 and the canvases' drawing are skipped.
//
// Sprites from content ("sprites/ball.json", "sprites/flag.png"):
//   a PNG file: the whole image, pivot at its centre, 100 pixels per unit
//   a JSON file, either an image with settings
//     {"image": "sprites/flag.png", "pixelsPerUnit": 64, "pivot": [0.5, 0],
//      "rect": [0, 0, 32, 32], "border": [8, 8, 8, 8]}
//   or a shape, rasterised in software when loaded:
//     {"shape": "circle" | "roundedBox" | "box" | "polygon",
//      "size": [w, h],                 pixels of the image, 1..4096
//      "radius": r,                    roundedBox corner radius in pixels
//      "points": [[x, y], ...],        polygon, pixels from the lower-left
//      "fill": COLOUR | {"gradient": "vertical" | "horizontal" | "radial",
//                        "from": COLOUR, "to": COLOUR},
//                                      vertical runs bottom to top, radial
//                                      centre to rim; no fill: transparent
//      "outline": {"color": COLOUR, "width": px},
//      "pixelsPerUnit": 100, "pivot": [0.5, 0.5], "border": [l, b, r, t]}
//   COLOUR is "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1. Edges are
//   anti-aliased. Any fault is a ContentError naming the file and the field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/scene/content.h"
#include "engine/scene/math.h"
#include "engine/scene/object.h"
#include "engine/scene/world.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace clamber {

class RenderDevice;

// --- pixels ---

// An RGBA image in memory (SDL_PIXELFORMAT_RGBA32, straight alpha) and the
// copy a device made of it. Devices upload it on first draw and again after
// markChanged(); the device copy dies with the texture or with the device.
class Texture {
public:
    // Takes ownership of the surface; converts it to RGBA32 when needed.
    // A null surface makes an empty 0x0 texture.
    explicit Texture(SDL_Surface* surface);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // A new texture of w x h transparent pixels.
    static std::shared_ptr<Texture> create(int w, int h);
    // The largest side of an image loaded from content (a PNG file).
    static constexpr int kMaxSize = 4096;

    int width() const { return width_; }
    int height() const { return height_; }
    SDL_Surface* surface() const { return surface_; }
    uint64_t id() const { return id_; }  // unique for the run, never reused
    // RGBA bytes of texel (x, y); for tests and tools.
    uint32_t pixel(int x, int y) const;
    Color pixelColor(int x, int y) const;

    // Call after writing the surface's pixels so that devices upload again.
    void markChanged() { ++version_; }
    uint32_t version() const { return version_; }

    // Managed by the device that draws the texture.
    struct DeviceCopy {
        uint64_t device = 0;  // serial of the device, never reused
        uint32_t version = 0;
        bool opaque = false;  // every texel has alpha 1
        std::shared_ptr<void> handle;
    };
    DeviceCopy& deviceCopy() const { return copy_; }

private:
    SDL_Surface* surface_ = nullptr;
    uint64_t id_;
    int width_ = 0, height_ = 0;
    uint32_t version_ = 1;
    mutable DeviceCopy copy_;
};

// A region of a texture placed in the world: its size in world units is
// rect size / pixelsPerUnit, and the transform's position sits at the pivot.
struct Sprite {
    std::string path;                  // content path it was loaded from
    std::shared_ptr<Texture> texture;
    Rect rect;                         // texels (top-left origin)
    Vec2 pivot{0.5f, 0.5f};            // normalised, (0, 0) lower-left, (1, 1) upper-right
    float pixelsPerUnit = 100;
    Vec4 border;                       // nine-slice insets in pixels: x left, y bottom, z right, w top

    Vec2 pixelSize() const { return {rect.width, rect.height}; }
    Vec2 worldSize() const { return pixelSize() / pixelsPerUnit; }

    // The whole texture as one sprite.
    static std::shared_ptr<Sprite> fromTexture(std::shared_ptr<Texture> t, float pixelsPerUnit = 100,
                                               Vec2 pivot = {0.5f, 0.5f});
};

template <>
struct AssetLoader<Sprite> {
    static std::shared_ptr<Sprite> load(Assets& assets, const std::string& path);
};
template <>
struct AssetLoader<Texture> {
    static std::shared_ptr<Texture> load(Assets& assets, const std::string& path);  // a PNG
};

// A sprite from a JSON description (an image with settings or a shape, see
// the top of this file). `file` names the description in errors.
std::shared_ptr<Sprite> makeSprite(Assets& assets, const json& desc, const std::string& file);
// Rasterises a shape description alone (the "shape" form); throws ContentError.
std::shared_ptr<Texture> rasteriseShape(const json& desc, const std::string& file);
// Shapes rasterised at build time (tools/shapes) are content files
// "shapes/<hash>.rgba" of the generated overlay, named by a hash of the
// description: its content path. A sprite file whose shape has one is read
// from it, otherwise rasterised when loaded.
std::string shapeRasterPath(const json& desc);
// Writes a texture as such a file; false with a reason.
bool writeShapeRaster(const Texture& t, const std::filesystem::path& file, std::string* why = nullptr);

// --- the device ---

// A textured rectangle on the screen.
struct Quad {
    Vec2 position;                     // screen pixels of the pivot
    Vec2 size;                         // pixels
    Vec2 pivot{0.5f, 0.5f};            // normalised within the quad, from its lower-left
    float angle = 0;                   // degrees, counter-clockwise about the pivot
    Color color = Color::white();      // multiplies the texels
    bool flipX = false, flipY = false; // mirrors the picture about the pivot
    // Set by the render step when this sprite had the same angle and size
    // last frame: a device may keep a prepared copy of the turned picture.
    bool steady = false;
};

// The largest rectangle of the picture's aspect that fits the screen,
// centred; lower-left origin. Empty for an empty picture or screen.
Rect aspectFit(Vec2 picture, Vec2 screen);

// A corner of a triangle for drawTriangles: uv in 0..1 of the texture,
// (0, 0) its top-left.
struct Vertex {
    Vec2 position;  // screen pixels
    Color color = Color::white();
    Vec2 uv;
};

// What a device was asked to draw since the last resetStats (cheap, always on).
struct DrawStats {
    uint32_t quads = 0;       // drawTexture / drawSprite
    uint32_t triangles = 0;
    uint32_t primitives = 0;  // rects, lines, circles, polygons
    uint32_t clears = 0;
};

// The drawing back end, in screen pixels (lower-left origin). Two kinds:
// headless (counts calls and draws nothing) and SDL (an SDL_Renderer:
// a window's, or the software renderer over a surface).
class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    // Output size in pixels (the window's drawable size, hi-DPI included).
    virtual Vec2 size() const = 0;
    // True for a device that throws every call away: the render step and
    // the hooks may skip their drawing.
    virtual bool headless() const { return false; }
    virtual void clear(Color c) = 0;
    // The src region of a texture (texels) drawn as the quad.
    virtual void drawTexture(const Texture& t, const Rect& src, const Quad& q) = 0;
    void drawTexture(const Texture& t, const Quad& q);  // the whole texture
    void drawSprite(const Sprite& s, const Quad& q);   // the sprite's rect; nothing without a texture
    // Triangles, three vertices each; no texture: plain colours.
    virtual void drawTriangles(const Texture* t, std::span<const Vertex> vertices) = 0;
    virtual void fillRect(const Rect& r, Color c) = 0;
    virtual void drawRect(const Rect& r, Color c) = 0;
    virtual void drawLine(Vec2 a, Vec2 b, Color c) = 0;
    void drawCircle(Vec2 centre, float radius, Color c, bool filled = false);
    void drawPolygon(std::span<const Vec2> points, Color c, bool filled = false);  // closed, convex when filled
    // Limits drawing to a screen rectangle until cleared with null.
    virtual void setClipRect(const Rect* r) = 0;

    // The pixels drawn so far this frame; null headless.
    virtual std::shared_ptr<Texture> readPixels() { return nullptr; }
    // Shows the frame (windowed); nothing otherwise.
    virtual void present() {}

    const DrawStats& stats() const { return stats_; }
    void resetStats() { stats_ = {}; }

protected:
    DrawStats stats_;
};

// A device that draws nothing; its size is Input::screenSize().
std::unique_ptr<RenderDevice> makeHeadlessDevice();
// A device over an SDL renderer that the caller owns and keeps alive until
// the device is gone. On SDL's software renderer, scaled, tinted or flipped
// quads are drawn from prepared copies kept across frames, because SDL's own
// scaling and tinting blits are several times slower than a plain blit.
std::unique_ptr<RenderDevice> makeSdlDevice(SDL_Renderer* renderer);
// Saves a texture as PNG; false with a reason.
bool savePng(const Texture& t, const std::string& file, std::string* why = nullptr);

// The device the render step draws on: the one installed by the windowed
// back end (or a test), else a shared headless device.
RenderDevice& renderDevice();
void setRenderDevice(RenderDevice* device);  // null: back to headless

// --- draw hooks ---

// Layers of the draw hooks; sprites are drawn between the negative and the
// other layers.
enum DrawLayer : int {
    kLayerBackground = -1000,
    kLayerWorldOverlay = 500,   // physics debug draw
    kLayerUi = 1000,            // canvases
    kLayerOverlay = 2000,       // full-screen video, screenshots' marks
};

using DrawHook = std::function<void(RenderDevice&, World&)>;
using DrawHookId = uint64_t;
// Hooks run in ascending layer, then in the order added. Adding or removing
// a hook from inside a hook takes effect the next frame.
DrawHookId addDrawHook(int layer, DrawHook hook);
void removeDrawHook(DrawHookId id);

// A hook registered once at start-up:
//   CLAMBER_DRAW_HOOK(UiCanvases, kLayerUi) { drawCanvases(device, world); }
#define CLAMBER_DRAW_HOOK(NAME, LAYER)                                                        \
    static void clamberDrawHook_##NAME(::clamber::RenderDevice&, ::clamber::World&);          \
    static const bool clamberDrawHookRegistered_##NAME = [] {                                  \
        ::clamber::addDrawHook(LAYER, &clamberDrawHook_##NAME);                                \
        return true;                                                                           \
    }();                                                                                       \
    static void clamberDrawHook_##NAME([[maybe_unused]] ::clamber::RenderDevice & device,     \
                                       [[maybe_unused]] ::clamber::World & world)

// --- components ---

// An orthographic camera looking along +z. Its object's position is the
// centre of the view, its z rotation turns the view.
class Camera : public Component {
public:
    static constexpr const char* kMainTag = "MainCamera";

    float orthographicSize = 5;   // half the view height, world units
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    int depth = 0;                // without a main camera, the lowest depth draws

    // The first enabled camera on an active object tagged "MainCamera".
    static Camera* main(World& world);
    // Every enabled camera of the world, in the order they were enabled.
    static void allCameras(const World& world, std::vector<Camera*>& out);

    Vec2 screenSize() const;      // pixels: Input::screenSize()
    float aspect() const;         // width / height
    float pixelsPerUnit() const;  // screen pixels per world unit
    // x, y in screen pixels; z = world z minus the camera's z (depth).
    Vec3 worldToScreenPoint(Vec3 world) const;
    // z of the screen point is the depth in front of the camera.
    Vec3 screenToWorldPoint(Vec3 screen) const;
    // The world rectangle seen (its bounding box when the camera is turned).
    Rect viewRect() const;

    void onEnable() override;
    void onDisable() override;
    ~Camera() override;

private:
    uint64_t serial_ = 0;
};

// Draws a sprite at its object's transform.
class SpriteRenderer : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();  // tint, multiplies the sprite
    bool flipX = false, flipY = false;
    int sortingOrder = 0;          // higher draws on top

    // World box of the drawn sprite; zero extents at the position without one.
    Bounds bounds() const;
    // Seen by any camera at the last render step.
    bool isVisible() const { return visible_; }

    void onEnable() override;
    void onDisable() override;
    ~SpriteRenderer() override;

private:
    friend class RenderSystem;
    uint64_t serial_ = 0;
    bool visible_ = false;
    Bounds frameBounds_;  // from this frame's visibility scan
    float lastAngle_ = 0;  // screen angle and size drawn last frame
    Vec2 lastSize_;
};

// The render step of every world (order 1000).
class RenderSystem : public System {
public:
    void render(World& world) override;
    // Step 1 alone: visibility notifications (render() runs it first);
    // returns how many objects were notified.
    size_t updateVisibility(World& world);
    // The renderers drawn by the last render(), in drawing order; valid
    // until the end of the frame.
    const std::vector<SpriteRenderer*>& drawnLastFrame() const { return drawn_; }

private:
    std::vector<Camera*> cameras_;
    std::vector<SpriteRenderer*> drawn_;
    std::vector<Rect> views_;
    std::vector<std::pair<Ref<Object>, bool>> changes_;  // object, became visible
    std::vector<Ref<Component>> receivers_;
};

}  // namespace clamber
