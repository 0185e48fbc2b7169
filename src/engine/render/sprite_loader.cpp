// Sprites from content: PNG files, images with settings, and shapes drawn
// in software so that the game looks finished without painted art.
#include <SDL.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

#include "engine/render/render.h"

namespace clamber {
namespace {

// Upper limit for either side of a drawn shape, tied to the texture limit so that a shape cannot
// ask for more than an image file may have.
constexpr int kMaxShapeSize = Texture::kMaxSize;

[[noreturn]] void fail(const std::string& file, const std::string& field, const std::string& what) {
    throw ContentError(file, "", field, what);
}

// A number that is finite in JSON can still be too large for a float, 1e300 for instance, so the
// test runs on the converted value. Range checks further on lean on this: NaN would slip through a
// comparison such as radius < 0.
float number(const json& j, const std::string& file, const std::string& field) {
    if (!j.is_number()) fail(file, field, "expected a number");
    float v = j.get<float>();
    if (!std::isfinite(v)) fail(file, field, "expected a finite number");
    return v;
}

Vec2 vec2(const json& j, const std::string& file, const std::string& field) {
    if (!j.is_array() || j.size() != 2) fail(file, field, "expected [x, y]");
    return {number(j[0], file, field), number(j[1], file, field)};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Alpha starts at 1 and is overwritten only when the text or the list supplies it. "#ff8000" gives
// (1, 128/255, 0, 1), and "#ff800080" changes the last value to 128/255.
Color colour(const json& j, const std::string& file, const std::string& field) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {1, 1, 1, 1};
            bool ok = true;
            for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
                int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
                // A bad digit only clears ok and the loop runs on. The values worked out from it
                // are dropped, because control then falls through to the error that quotes the
                // whole text.
                if (hi < 0 || lo < 0) ok = false;
                c[k] = float(hi * 16 + lo) / 255.0f;
            }
            if (ok) return {c[0], c[1], c[2], c[3]};
        }
        fail(file, field, "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got '" + s + "'");
    }
    // List components outside 0..1 are refused, not clamped, so a colour written in bytes such as
    // [255, 128, 0] fails on its first number.
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            c[i] = number(j[i], file, field);
            if (c[i] < 0 || c[i] > 1) fail(file, field, "colour components are 0..1");
        }
        return {c[0], c[1], c[2], c[3]};
    }
    fail(file, field, "expected a colour \"#rrggbb\" or [r, g, b(, a)]");
}

// Compares key names and leaves the values to the readers. Without it a misspelt optional field
// would be ignored and its default used. The error names the bare key, also for keys nested in a
// fill or an outline.
void checkKeys(const json& desc, const std::string& file, std::initializer_list<const char*> allowed) {
    std::set<std::string, std::less<>> ok(allowed.begin(), allowed.end());
    for (auto it = desc.begin(); it != desc.end(); ++it)
        if (!ok.count(it.key())) fail(file, it.key(), "unknown field");
}

enum class Shape { Box, RoundedBox, Circle, Polygon };
enum class Gradient { None, Vertical, Horizontal, Radial };

// The checked form of a description, used both for drawing and for matching a ready-made raster.
// Colours count only together with their flags: from and to with hasFill, outline with hasOutline.
// The points belong to polygons and are in pixels with y up from the lower-left corner.
struct ShapeDef {
    Shape shape = Shape::Box;
    int w = 0, h = 0;
    float radius = 0;
    std::vector<Vec2> points;
    bool hasFill = false;
    Gradient gradient = Gradient::None;
    Color from, to;
    bool hasOutline = false;
    Color outline;
    float outlineWidth = 0;
};

// Stops at the first bad field by throwing, so a returned ShapeDef meets the ranges that the
// drawing code relies on: sides of at least 1, a radius that is not negative, and 3 or more points
// for a polygon. Unknown top-level keys are not looked for here; makeSprite does that beforehand.
ShapeDef readShape(const json& d, const std::string& file) {
    ShapeDef s;
    if (!d.contains("shape") || !d["shape"].is_string()) fail(file, "shape", "expected a shape name");
    const std::string name = d["shape"].get<std::string>();
    if (name == "box") s.shape = Shape::Box;
    else if (name == "roundedBox") s.shape = Shape::RoundedBox;
    else if (name == "circle") s.shape = Shape::Circle;
    else if (name == "polygon") s.shape = Shape::Polygon;
    else fail(file, "shape", "unknown shape '" + name + "' (box, roundedBox, circle, polygon)");

    if (!d.contains("size")) fail(file, "size", "missing");
    Vec2 size = vec2(d["size"], file, "size");
    // The range is tested before rounding. Both limits are whole numbers, so rounding cannot step
    // outside them: 1.4 becomes 1 and 2.5 becomes 3.
    if (size.x < 1 || size.y < 1 || size.x > kMaxShapeSize || size.y > kMaxShapeSize)
        fail(file, "size", "each side must be 1.." + std::to_string(kMaxShapeSize) + " pixels");
    s.w = int(std::lround(size.x));
    s.h = int(std::lround(size.y));

    // A radius is checked whatever the shape is, but the drawing uses it for rounded boxes alone.
    if (d.contains("radius")) {
        s.radius = number(d["radius"], file, "radius");
        if (s.radius < 0) fail(file, "radius", "must not be negative");
    }
    if (s.shape == Shape::Polygon) {
        const json* pts = d.contains("points") ? &d["points"] : nullptr;
        if (!pts || !pts->is_array() || pts->size() < 3) fail(file, "points", "a polygon needs at least 3 points");
        for (size_t i = 0; i < pts->size(); ++i)
            s.points.push_back(vec2((*pts)[i], file, "points[" + std::to_string(i) + "]"));
    } else if (d.contains("points")) {
        fail(file, "points", "only a polygon has points");
    }

    if (d.contains("fill")) {
        const json& f = d["fill"];
        s.hasFill = true;
        if (f.is_object()) {
            checkKeys(f, file, {"gradient", "from", "to"});
            if (f.contains("gradient") && !f["gradient"].is_string())
                fail(file, "fill.gradient", "expected vertical, horizontal or radial");
            std::string g = f.value("gradient", std::string());
            // A fill object without "gradient" matches none of the names and ends in the last
            // branch, so the kind of gradient is required.
            if (g == "vertical") s.gradient = Gradient::Vertical;
            else if (g == "horizontal") s.gradient = Gradient::Horizontal;
            else if (g == "radial") s.gradient = Gradient::Radial;
            else fail(file, "fill.gradient", "expected vertical, horizontal or radial");
            if (!f.contains("from")) fail(file, "fill.from", "missing");
            if (!f.contains("to")) fail(file, "fill.to", "missing");
            s.from = colour(f["from"], file, "fill.from");
            s.to = colour(f["to"], file, "fill.to");
        } else {
            // A plain colour fills both ends and leaves the gradient at None, so drawing can take
            // from directly.
            s.from = s.to = colour(f, file, "fill");
        }
    }
    if (d.contains("outline")) {
        const json& o = d["outline"];
        if (!o.is_object()) fail(file, "outline", "expected {\"color\": ..., \"width\": ...}");
        checkKeys(o, file, {"color", "width"});
        if (!o.contains("color")) fail(file, "outline.color", "missing");
        s.outline = colour(o["color"], file, "outline.color");
        s.outlineWidth = o.contains("width") ? number(o["width"], file, "outline.width") : 1.0f;
        if (s.outlineWidth < 0) fail(file, "outline.width", "must not be negative");
        // A width of 0 is accepted and means no outline, which also spares the drawing code a
        // zero-width band. Leaving the width out gives 1 pixel.
        s.hasOutline = s.outlineWidth > 0;
    }
    return s;
}

// Signed distance in pixels from p to the shape's edge, negative inside.
float roundedBoxDistance(Vec2 p, Vec2 centre, Vec2 half, float r) {
    // The radius cannot exceed half of the shorter side. For a 20x10 box half is (10, 5), so a
    // radius of 8 becomes 5 and the short sides turn into half circles.
    r = std::min({r, half.x, half.y});
    // Folding p into one quadrant with abs lets a single corner stand for four. q is measured from
    // the box shrunk by r. With the 20x10 box, r = 5 and p = (0.5, 0.5), q is (4.5, 4.5), its
    // length about 6.36, and the result 1.36: outside the rounded corner.
    Vec2 q{std::abs(p.x - centre.x) - (half.x - r), std::abs(p.y - centre.y) - (half.y - r)};
    Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    // The first term is the distance when p lies beyond the shrunken box, the second a negative
    // depth when it lies within; at most one of them is not zero. Taking r off moves the edge back
    // out to the real outline.
    return outside.length() + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float ellipseDistance(Vec2 p, Vec2 centre, Vec2 half) {
    // Distance scaled by the smaller radius: exact for circles and close
    // enough at the anti-aliased edge of moderate ellipses.
    Vec2 d = p - centre;
    // k is 1 on the edge and 0 at the centre. In a 20x10 ellipse the point 9.5 to the right of the
    // centre has k = 0.95, which gives -0.05 * 5 = -0.25. The halves are at least 0.5, as sides
    // are at least 1, so neither division is by zero.
    float k = Vec2{d.x / half.x, d.y / half.y}.length();
    return (k - 1.0f) * std::min(half.x, half.y);
}

// Finds the nearest edge and the side of the outline in one pass. Squared distances are compared
// so that one square root at the end is enough. In a 10x10 square with a corner at the origin, p =
// (3, 4) is nearest to the left edge, so the result is -3.
float polygonDistance(Vec2 p, const std::vector<Vec2>& pts) {
    float best = 1e30f;
    bool inside = false;
    // j starts at the last point, which closes the outline: the first edge runs from the last
    // point to the first. An empty list would make pts.size() - 1 wrap; readShape guarantees at
    // least 3 points.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        Vec2 a = pts[j], b = pts[i];
        Vec2 e = b - a, w = p - a;
        // t is the place along the edge nearest to p, held to its ends. The small floor covers two
        // equal points in a row: e is then zero, t becomes 0, and the edge counts as a single
        // point.
        float t = clamp01(Vec2::dot(w, e) / std::max(e.sqrLength(), 1e-12f));
        best = std::min(best, (w - e * t).sqrLength());
        // Even-odd rule, so self-crossing outlines (stars) still fill sensibly.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x))
            inside = !inside;
    }
    float d = std::sqrt(best);
    return inside ? -d : d;
}

}  // namespace

// Computes every pixel from its signed distance to the edge and writes straight RGBA, not
// premultiplied. A description with neither fill nor outline is valid and gives a fully
// transparent image. Throws ContentError when the description is bad or the surface cannot be
// made.
std::shared_ptr<Texture> rasteriseShape(const json& desc, const std::string& file) {
    if (!desc.is_object()) fail(file, "", "expected a shape description object");
    ShapeDef s = readShape(desc, file);
    auto tex = Texture::create(s.w, s.h);
    if (!tex->surface()) fail(file, "size", std::string("cannot make the image: ") + SDL_GetError());

    const Vec2 half{s.w * 0.5f, s.h * 0.5f};
    const Vec2 centre = half;
    const float ow = s.hasOutline ? s.outlineWidth : 0.0f;
    SDL_Surface* surf = tex->surface();
    for (int row = 0; row < s.h; ++row) {
        // Rows are found through pitch, since a surface may pad its rows beyond width * 4 bytes.
        auto* out = static_cast<uint8_t*>(surf->pixels) + row * surf->pitch;
        for (int x = 0; x < s.w; ++x, out += 4) {
            // Pixels are sampled at their centres. Row 0 is the top of the image, so with a height
            // of 10 it has p.y = 9.5 and the last row has 0.5.
            const Vec2 p{x + 0.5f, s.h - row - 0.5f};  // y up from the lower-left
            float d = 0;
            switch (s.shape) {
                case Shape::Box: d = roundedBoxDistance(p, centre, half, 0); break;
                case Shape::RoundedBox: d = roundedBoxDistance(p, centre, half, s.radius); break;
                case Shape::Circle: d = ellipseDistance(p, centre, half); break;
                case Shape::Polygon: d = polygonDistance(p, s.points); break;
            }
            // Coverage of the pixel by the whole shape and by its inside
            // (within the outline); a one-pixel ramp anti-aliases the edges.
            const float whole = clamp01(0.5f - d);
            // The outline lies inside the edge, so it does not enlarge the shape. With a width of
            // 2 and d = -2.25, whole is 1 and inner is 0.5 + 0.25 = 0.75, which leaves 0.25 of the
            // pixel to the outline.
            const float inner = s.hasOutline ? clamp01(0.5f - (d + ow)) : whole;
            Color fill = s.from;
            if (s.hasFill && s.gradient != Gradient::None) {
                float t = 0;
                // A vertical gradient has from at the bottom and to at the top, a horizontal one
                // runs left to right, and a radial one starts at the centre and reaches to on the
                // inscribed ellipse. Corners beyond that ellipse are clamped to to.
                if (s.gradient == Gradient::Vertical) t = p.y / float(s.h);
                else if (s.gradient == Gradient::Horizontal) t = p.x / float(s.w);
                else t = clamp01(Vec2{(p.x - centre.x) / half.x, (p.y - centre.y) / half.y}.length());
                fill = Color::lerp(s.from, s.to, clamp01(t));
            }
            // Fill and outline add up as premultiplied areas, so there is no
            // seam where they meet.
            const float fa = s.hasFill ? fill.a * inner : 0.0f;
            const float oa = s.hasOutline ? s.outline.a * (whole - inner) : 0.0f;
            const float a = fa + oa;
            float r = 0, g = 0, b = 0;
            // Dividing by the total alpha turns the weighted sums back into a straight colour. An
            // outer pixel half covered by an opaque outline gets the pure outline colour with
            // alpha 0.5, not a darkened one. With a = 0 there is nothing to divide, and the pixel
            // stays all zero.
            if (a > 0) {
                r = (fill.r * fa + s.outline.r * oa) / a;
                g = (fill.g * fa + s.outline.g * oa) / a;
                b = (fill.b * fa + s.outline.b * oa) / a;
            }
            out[0] = uint8_t(std::lround(clamp01(r) * 255));
            out[1] = uint8_t(std::lround(clamp01(g) * 255));
            out[2] = uint8_t(std::lround(clamp01(b) * 255));
            out[3] = uint8_t(std::lround(clamp01(a) * 255));
        }
    }
    // The pixels were written behind the texture's back through the surface, so the change has to
    // be announced once they are complete.
    tex->markChanged();
    return tex;
}

namespace {
// A build-time raster file: this header, then the rows of RGBA bytes top to
// bottom.
struct ShapeRasterHeader {
    char magic[8];
    uint32_t width, height;
};
constexpr char kShapeRasterMagic[8] = {'C', 'L', 'S', 'H', 'A', 'P', 'E', '1'};
}  // namespace

// The writer and the reader of rasters have to agree on this name, so both must pass the same
// description. It depends on the description alone: after a change to how rasteriseShape draws,
// rasters written earlier still match until they are written again.
std::string shapeRasterPath(const json& desc) {
    // FNV-1a over the description as written back: the same for the same
    // fields and values, however the file was spaced.
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : desc.dump()) h = (h ^ c) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "shapes/%016llx.rgba", static_cast<unsigned long long>(h));
    return name;
}

// Writes to a neighbouring ".part" file and renames it when done, so a reader does not meet a
// half-written raster under the final name. On failure it returns false, fills why if the caller
// gave one, and may leave the ".part" file behind. The folder must already exist.
bool writeShapeRaster(const Texture& t, const std::filesystem::path& file, std::string* why) {
    SDL_Surface* s = t.surface();
    if (!s) {
        if (why) *why = "empty texture";
        return false;
    }
    ShapeRasterHeader head{};
    std::memcpy(head.magic, kShapeRasterMagic, sizeof head.magic);
    head.width = uint32_t(s->w);
    head.height = uint32_t(s->h);
    std::filesystem::path part = file;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&head), sizeof head);
        // Rows go out one by one without their padding, so the file does not depend on the pitch
        // of this surface.
        for (int row = 0; row < s->h; ++row)
            out.write(static_cast<const char*>(s->pixels) + row * s->pitch, std::streamsize(s->w) * 4);
        if (!out) {
            if (why) *why = "cannot write " + part.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    if (ec && why) *why = "cannot rename " + part.string() + ": " + ec.message();
    return !ec;
}

namespace {
// The shape's build-time raster, or null when there is none that fits (the
// content changed since the build, or a run without the generated files).
std::shared_ptr<Texture> shapeRaster(const Assets& assets, const json& desc, const std::string& file) {
    // Reading the shape comes first because its size is compared with the header below, and
    // because a bad description must throw even when a raster exists.
    const ShapeDef shape = readShape(desc, file);  // the same errors with and without one
    const std::string path = shapeRasterPath(desc);
    if (!assets.exists(path)) return nullptr;
    std::ifstream in(assets.resolve(path), std::ios::binary);
    ShapeRasterHeader head{};
    // A short file, a different magic or a different size means "no raster", not an error;
    // makeSprite then draws the shape itself. The same holds for rows that end early further down.
    if (!in.read(reinterpret_cast<char*>(&head), sizeof head) ||
        std::memcmp(head.magic, kShapeRasterMagic, sizeof head.magic) != 0 || head.width != uint32_t(shape.w) ||
        head.height != uint32_t(shape.h))
        return nullptr;
    auto tex = Texture::create(shape.w, shape.h);
    SDL_Surface* s = tex->surface();
    if (!s) return nullptr;
    for (int row = 0; row < s->h; ++row)
        if (!in.read(static_cast<char*>(s->pixels) + row * s->pitch, std::streamsize(s->w) * 4)) return nullptr;
    tex->markChanged();
    return tex;
}
}  // namespace

// Gets a texture from an image or a shape, then lays the optional settings over the defaults of
// Sprite::fromTexture. The order matters at the end: the border is measured against the rect, so
// the rect must be settled first.
std::shared_ptr<Sprite> makeSprite(Assets& assets, const json& desc, const std::string& file) {
    if (!desc.is_object()) fail(file, "", "expected a sprite description object");
    checkKeys(desc, file, {"shape", "size", "radius", "points", "fill", "outline", "image",
                           "rect", "pixelsPerUnit", "pivot", "border"});
    std::shared_ptr<Texture> tex;
    if (desc.contains("image")) {
        if (desc.contains("shape")) fail(file, "image", "a sprite has an image or a shape, not both");
        if (!desc["image"].is_string()) fail(file, "image", "expected a content path");
        // Errors from the image are thrown again under the sprite's own file and its "image"
        // field. The original message, which names the image, is kept as the reason.
        try {
            tex = assets.load<Texture>(desc["image"].get<std::string>());
        } catch (const ContentError& e) {
            fail(file, "image", e.what());
        } catch (const FieldError& e) {
            fail(file, "image", e.what());
        }
    } else if (desc.contains("shape")) {
        for (const char* k : {"rect"})
            if (desc.contains(k)) fail(file, k, "only an image sprite has a rect");
        // A ready-made raster is preferred; drawing is the fallback and needs no generated files.
        tex = shapeRaster(assets, desc, file);
        if (!tex) tex = rasteriseShape(desc, file);
    } else {
        fail(file, "shape", "a sprite needs a \"shape\" or an \"image\"");
    }

    auto s = Sprite::fromTexture(tex);
    s->path = file;
    if (desc.contains("rect")) {
        const json& r = desc["rect"];
        if (!r.is_array() || r.size() != 4) fail(file, "rect", "expected [x, y, width, height] in texels");
        Rect rc{number(r[0], file, "rect"), number(r[1], file, "rect"), number(r[2], file, "rect"),
                number(r[3], file, "rect")};
        // Compared with the real texture size, so a rect cannot reach past the image. Fractions
        // are allowed, but width and height must be above 0.
        if (rc.x < 0 || rc.y < 0 || rc.width <= 0 || rc.height <= 0 || rc.x + rc.width > tex->width() ||
            rc.y + rc.height > tex->height())
            fail(file, "rect", "must lie inside the " + std::to_string(tex->width()) + "x" +
                                   std::to_string(tex->height()) + " image");
        s->rect = rc;
    }
    if (desc.contains("pixelsPerUnit")) {
        s->pixelsPerUnit = number(desc["pixelsPerUnit"], file, "pixelsPerUnit");
        if (s->pixelsPerUnit <= 0) fail(file, "pixelsPerUnit", "must be positive");
    }
    if (desc.contains("pivot")) s->pivot = vec2(desc["pivot"], file, "pivot");
    if (desc.contains("border")) {
        const json& b = desc["border"];
        if (!b.is_array() || b.size() != 4) fail(file, "border", "expected [left, bottom, right, top] in pixels");
        Vec4 v{number(b[0], file, "border"), number(b[1], file, "border"), number(b[2], file, "border"),
               number(b[3], file, "border")};
        // Opposite insets may touch but not overlap. On a 32x32 sprite [16, 0, 16, 0] passes,
        // since 32 is not more than 32, and [20, 0, 20, 0] fails.
        if (v.x < 0 || v.y < 0 || v.z < 0 || v.w < 0 || v.x + v.z > s->rect.width || v.y + v.w > s->rect.height)
            fail(file, "border", "insets must be positive and fit inside the sprite");
        s->border = v;
    }
    return s;
}

// The extension picks the route: a bare PNG becomes a sprite of the whole image with default
// settings, and JSON goes through makeSprite. The match is exact, so ".Png" or ".JSON" is refused.
std::shared_ptr<Sprite> AssetLoader<Sprite>::load(Assets& assets, const std::string& path) {
    auto ends = [&](std::string_view ext) {
        return path.size() >= ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0;
    };
    if (ends(".png") || ends(".PNG")) {
        auto s = Sprite::fromTexture(assets.load<Texture>(path));
        s->path = path;
        return s;
    }
    if (ends(".json")) return makeSprite(assets, assets.readJson(path), path);
    throw ContentError(path, "", "", "a sprite is a .png or a .json file");
}

}  // namespace clamber
