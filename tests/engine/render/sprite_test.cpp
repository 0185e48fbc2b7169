/*
 * Covers the ways a sprite comes to be: a shape drawn from a JSON description, a picture or a part
 * of one read from a PNG, and a prebuilt raster used in place of drawing. Tables of cases run
 * through one loop each, for good shapes by probing single pixels and for bad input by the file
 * and field the error names. The file tests work in a temporary content folder and load through
 * Assets, while the last two walk the content folder of the source tree.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "fixtures.h"

namespace clamber {
namespace {

namespace fs = std::filesystem;
using testing::near;

// pixelColor() counts rows from the top, the cases from the bottom: in a texture 20 high, yUp 1
// reads row 18.
Color texel(const Texture& t, int x, int yUp) { return t.pixelColor(x, t.height() - 1 - yUp); }

struct ShapeCase {
    const char* name;
    json desc;
    // Points in pixels from the lower-left and the colour expected there.
    std::vector<std::pair<std::array<int, 2>, Color>> expect;
};

// A pixel is judged at its centre. In the 20-pixel circle, pixel (0, 0) has its centre 13.4 from
// the middle, outside the radius of 10, while (10, 1) is 8.5 away and filled. An outline lies
// inside the edge: with width 2, the box's columns 0 and 1 are blue.
TEST(ShapeSprite, RasterisesShapesFillsOutlinesAndGradients) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, clear{0, 0, 0, 0};
    // Gradients are sampled at pixel centres too, so the end colours are not quite reached: over
    // 100 pixels the first gives 0.5 / 100 = 0.005, the last 0.995 and pixel 50 gives 0.505. The
    // radial one has its rim 50.5 from the centre; pixel (0, 50) is 50 away, which leaves 0.01,
    // and the corner lies past the rim and is held at the end colour.
    const std::vector<ShapeCase> cases = {
        {"circle", {{"shape", "circle"}, {"size", {20, 20}}, {"fill", "#ff0000"}},
         {{{10, 10}, red}, {{0, 0}, clear}, {{19, 19}, clear}, {{10, 1}, red}}},
        {"rounded corners cut, edges full",
         {{"shape", "roundedBox"}, {"size", {40, 20}}, {"radius", 10}, {"fill", "#ff0000"}},
         {{{0, 0}, clear}, {{39, 19}, clear}, {{20, 0}, red}, {{20, 10}, red}}},
        {"outline over fill",
         {{"shape", "box"}, {"size", {10, 10}}, {"fill", "#ff0000"}, {"outline", {{"color", "#0000ff"}, {"width", 2}}}},
         {{{0, 5}, blue}, {{1, 5}, blue}, {{5, 5}, red}}},
        {"outline alone leaves the inside clear",
         {{"shape", "circle"}, {"size", {40, 40}}, {"outline", {{"color", "#0000ff"}, {"width", 4}}}},
         {{{20, 20}, clear}, {{20, 1}, blue}}},
        {"polygon from the lower-left",
         {{"shape", "polygon"}, {"size", {20, 20}}, {"points", {{0, 0}, {20, 0}, {0, 20}}}, {"fill", "#ff0000"}},
         {{{2, 2}, red}, {{17, 17}, clear}}},
        {"vertical gradient runs bottom to top",
         {{"shape", "box"}, {"size", {2, 100}}, {"fill", {{"gradient", "vertical"}, {"from", "#000000"}, {"to", "#ffffff"}}}},
         {{{0, 0}, {0.005f, 0.005f, 0.005f, 1}}, {{0, 99}, {0.995f, 0.995f, 0.995f, 1}}, {{0, 50}, {0.505f, 0.505f, 0.505f, 1}}}},
        {"horizontal gradient runs left to right",
         {{"shape", "box"}, {"size", {100, 2}}, {"fill", {{"gradient", "horizontal"}, {"from", "#ff0000"}, {"to", "#0000ff"}}}},
         {{{0, 0}, {0.995f, 0, 0.005f, 1}}, {{99, 0}, {0.005f, 0, 0.995f, 1}}}},
        {"radial gradient runs centre to rim",
         {{"shape", "box"}, {"size", {101, 101}}, {"fill", {{"gradient", "radial"}, {"from", "#ffffff"}, {"to", "#000000"}}}},
         {{{50, 50}, {1, 1, 1, 1}}, {{0, 50}, {0.01f, 0.01f, 0.01f, 1}}, {{0, 0}, {0, 0, 0, 1}}}},
        {"fill with alpha",
         {{"shape", "box"}, {"size", {4, 4}}, {"fill", {1, 0, 0, 0.5}}},
         {{{2, 2}, {1, 0, 0, 0.5f}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = rasteriseShape(c.desc, "sprites/test.json");
        ASSERT_TRUE(t->surface());
        for (const auto& [p, want] : c.expect) {
            Color got = texel(*t, p[0], p[1]);
            // A tolerance of 0.02 is about five steps of an 8-bit channel, enough for rounding but
            // far too little to mix up the solid colours.
            EXPECT_TRUE(near(got, want, 0.02f)) << "at (" << p[0] << ", " << p[1] << "): got " << got.r << ","
                                                << got.g << "," << got.b << "," << got.a;
        }
    }
}

TEST(ShapeSprite, EdgesAreAntiAliased) {
    auto t = rasteriseShape({{"shape", "circle"}, {"size", {64, 64}}, {"fill", "#ffffff"}}, "f");
    int partial = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float a = texel(*t, x, y).a;
            // Pixels wholly inside or outside have alpha 1 or 0. Those the rim crosses fall in
            // between, and the margins of 0.05 leave out near misses.
            if (a > 0.05f && a < 0.95f) ++partial;
        }
    // The rim is about 200 pixels long; a hard edge would blend none.
    EXPECT_GE(partial, 100);
}

TEST(ShapeSprite, BadDescriptionsNameTheField) {
    struct Case {
        json desc;
        const char* field;
    };
    // A field inside another is named with a dot and a list item with its index, so a gradient
    // without its end colour gives fill.to, and a bad third point gives points[2]. The border case
    // fails because 5 + 5 is more than the 8 pixels of width. A rect is refused because it belongs
    // to images, not to shapes.
    const Case cases[] = {
        {json::object(), "shape"},
        {{{"shape", "hexagon"}, {"size", {8, 8}}}, "shape"},
        {{{"shape", "box"}}, "size"},
        {{{"shape", "box"}, {"size", {0, 8}}}, "size"},
        {{{"shape", "box"}, {"size", {8, 5000}}}, "size"},
        {{{"shape", "box"}, {"size", {8, 8}}, {"fill", "red"}}, "fill"},
        {{{"shape", "box"}, {"size", {8, 8}}, {"fill", {1, 0, 0, 2}}}, "fill"},
        {{{"shape", "box"}, {"size", {8, 8}}, {"fill", {{"gradient", "diagonal"}, {"from", "#000000"}, {"to", "#ffffff"}}}},
         "fill.gradient"},
        {{{"shape", "box"}, {"size", {8, 8}}, {"fill", {{"gradient", 3}, {"from", "#000000"}, {"to", "#ffffff"}}}},
         "fill.gradient"},
        {{{"shape", "box"}, {"size", {8, 8}}, {"fill", {{"gradient", "radial"}, {"from", "#000000"}}}}, "fill.to"},
        {{{"shape", "box"}, {"size", {8, 8}}, {"outline", {{"width", 2}}}}, "outline.color"},
        {{{"shape", "polygon"}, {"size", {8, 8}}, {"points", {{0, 0}, {1, 1}}}}, "points"},
        {{{"shape", "polygon"}, {"size", {8, 8}}, {"points", {{0, 0}, {1, 1}, {"x", 2}}}}, "points[2]"},
        {{{"shape", "roundedBox"}, {"size", {8, 8}}, {"radius", -1}}, "radius"},
        {{{"shape", "box"}, {"size", {8, 8}}, {"colour", "#ffffff"}}, "colour"},
        {{{"shape", "box"}, {"size", {8, 8}}, {"pixelsPerUnit", 0}}, "pixelsPerUnit"},
        {{{"shape", "box"}, {"size", {8, 8}}, {"border", {5, 0, 5, 0}}}, "border"},
        {{{"shape", "box"}, {"size", {8, 8}}, {"rect", {0, 0, 4, 4}}}, "rect"},
        {{{"image", "sprites/none.png"}}, "image"},
    };
    Assets assets({fs::path(CLAMBER_SOURCE_DIR) / "content"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desc.dump());
        try {
            makeSprite(assets, c.desc, "sprites/bad.json");
            // ADD_FAILURE() records the fault and goes on, so the cases after this one still run.
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& e) {
            // The description is passed in directly, and this name just labels it. Even in the
            // last case, where a picture is missing, the error must name the file that asked for
            // it and not the picture.
            EXPECT_EQ(e.file, "sprites/bad.json");
            EXPECT_EQ(e.field, c.field) << e.what();
        }
    }
}

// Gives each test its own content folder with one small PNG in it and deletes the folder
// afterwards. The process id in the name keeps test programs that run at the same time apart.
class SpriteFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("clamber_sprites_" + std::to_string(::getpid()));
        fs::create_directories(root / "sprites");
        // 4x2 image: left half red, right half blue.
        auto t = Texture::create(4, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                // Rows are pitch bytes apart, which may be more than width * 4, so the row offset
                // must come from pitch.
                auto* p = static_cast<uint8_t*>(t->surface()->pixels) + y * t->surface()->pitch + x * 4;
                p[0] = x < 2 ? 255 : 0, p[1] = 0, p[2] = x < 2 ? 0 : 255, p[3] = 255;
            }
        std::string why;
        ASSERT_TRUE(savePng(*t, (root / "sprites/two.png").string(), &why)) << why;
    }
    void TearDown() override { fs::remove_all(root); }
    // The stream is a temporary, so the text is flushed and the file closed before the next
    // statement loads it. The folder must exist already, since ofstream creates none.
    void write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
    fs::path root;
};

TEST_F(SpriteFiles, LoadsPngAndImageSettings) {
    Assets assets({root});
    auto png = assets.load<Sprite>("sprites/two.png");
    ASSERT_TRUE(png->texture);
    // A bare PNG has no settings, so it takes the defaults: the whole picture, the pivot in the
    // middle and 100 pixels to the unit.
    EXPECT_EQ(png->rect, (Rect{0, 0, 4, 2}));
    EXPECT_EQ(png->pivot, (Vec2{0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(png->pixelsPerUnit, 100);
    EXPECT_TRUE(near(png->texture->pixelColor(0, 0), {1, 0, 0, 1}));
    EXPECT_TRUE(near(png->texture->pixelColor(3, 1), {0, 0, 1, 1}));

    write("sprites/right.json",
          R"({"image": "sprites/two.png", "rect": [2, 0, 2, 2], "pixelsPerUnit": 2, "pivot": [0, 1], "border": [1, 0, 1, 0]})");
    auto right = assets.load<Sprite>("sprites/right.json");
    // png still holds the texture here, so the second sprite has to share it rather than decode
    // the picture again.
    EXPECT_EQ(right->texture, png->texture) << "one image, one texture";
    EXPECT_EQ(right->rect, (Rect{2, 0, 2, 2}));
    // The rect is 2 by 2 pixels and pixelsPerUnit is 2, hence one unit each way.
    EXPECT_EQ(right->worldSize(), (Vec2{1, 1}));
    EXPECT_EQ(right->pivot, (Vec2{0, 1}));
    EXPECT_EQ(right->border, (Vec4{1, 0, 1, 0}));
}

TEST_F(SpriteFiles, BadFilesAreNamedErrors) {
    Assets assets({root});
    write("sprites/broken.png", "not a png");
    // The rect starts at column 3 and is 2 wide, so it ends at 5, past the 4 columns of the
    // picture.
    write("sprites/outside.json", R"({"image": "sprites/two.png", "rect": [3, 0, 2, 2]})");
    write("sprites/a.bmp", "");
    // The header of a 12000x12000 picture: refused before a pixel is decoded.
    std::string huge = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\x0dIHDR", 8) + std::string("\0\0\x2e\xe0\0\0\x2e\xe0", 8);
    // The zeros after the header are no picture data. The size has to be judged from the header,
    // and the message has to quote it.
    write("sprites/huge.png", huge + std::string(64, '\0'));
    for (const char* path : {"sprites/broken.png", "sprites/outside.json", "sprites/a.bmp", "sprites/missing.png",
                             "sprites/huge.png"}) {
        SCOPED_TRACE(path);
        try {
            assets.load<Sprite>(path);
            ADD_FAILURE() << "loaded";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            if (std::string(path) == "sprites/huge.png") {
                EXPECT_NE(std::string(e.what()).find("12000x12000"), std::string::npos) << e.what();
            }
        }
    }
}

// Same size and the same bytes, row by row.
bool samePixels(const Texture& a, const Texture& b) {
    const SDL_Surface *x = a.surface(), *y = b.surface();
    // This check comes first because the loop trusts both surfaces to have the same rows and
    // width; with unequal sizes it would read past the smaller one. A texture without a surface
    // equals nothing.
    if (!x || !y || x->w != y->w || x->h != y->h) return false;
    // Whole surfaces cannot be compared in one go: the pitches may differ, and the bytes past w *
    // 4 in a row are not part of the picture.
    for (int row = 0; row < x->h; ++row)
        if (std::memcmp(static_cast<const uint8_t*>(x->pixels) + row * x->pitch,
                        static_cast<const uint8_t*>(y->pixels) + row * y->pitch, size_t(x->w) * 4) != 0)
            return false;
    return true;
}

// A raster file that does not fit the shape (another size, cut short, not
// one at all) is passed over and the shape rasterised as if there were none.
TEST_F(SpriteFiles, ARasterThatDoesNotFitIsPassedOver) {
    const json desc = {{"shape", "circle"}, {"size", {12, 12}}, {"fill", "#ff8000"}};
    write("sprites/dot.json", desc.dump());
    // Drawn straight from the description without going through Assets, so no raster file can
    // affect the picture the cases are measured against.
    const auto drawn = rasteriseShape(desc, "sprites/dot.json");
    // The raster's place is worked out from the description, not from the name dot.json, so the
    // test has to ask for it.
    const fs::path raster = root / shapeRasterPath(desc);
    fs::create_directories(raster.parent_path());
    auto other = Texture::create(drawn->width() + 2, drawn->height());
    std::string full;
    {
        // A good raster is written once and read back whole, so that a case below can cut a real
        // one short. The inner block closes the reader before the cases overwrite the file.
        ASSERT_TRUE(writeShapeRaster(*drawn, raster));
        std::ifstream in(raster, std::ios::binary);
        full.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Each make() replaces the raster file with one that is wrong in its own way. The last one is
    // 4 bytes longer than a good raster, so it cannot be turned down merely for being too short.
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"another size", [&] { ASSERT_TRUE(writeShapeRaster(*other, raster)); }},
        {"cut short", [&] { std::ofstream(raster, std::ios::binary) << full.substr(0, full.size() - 5); }},
        {"not a raster", [&] { std::ofstream(raster, std::ios::binary) << "PNG?" << std::string(full.size(), 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // A new Assets for each case, so that a sprite kept from the case before is not handed
        // back without looking at the file.
        Assets assets({root});
        auto s = assets.load<Sprite>("sprites/dot.json");
        EXPECT_TRUE(samePixels(*s->texture, *drawn));
    }
}

// Every shape sprite that ships has its build-time raster, and the raster is
// the shape as the game would rasterise it: a new or changed sprite file is
// picked up by the build without being named anywhere.
TEST(ShippedSprites, EveryShapeHasItsRasterFromTheBuild) {
    const fs::path content = fs::path(CLAMBER_SOURCE_DIR) / "content";
    // Two roots: the sprite files come from the source tree, their rasters from the folder the
    // build fills.
    Assets assets({content, fs::path(CLAMBER_GENERATED_CONTENT)});
    int shapes = 0;
    for (auto& f : fs::recursive_directory_iterator(content / "sprites")) {
        if (!f.is_regular_file() || f.path().extension() != ".json") continue;
        // Content paths are relative to the root and use forward slashes on any platform, which
        // generic_string() provides.
        const std::string rel = fs::relative(f.path(), content).generic_string();
        const json desc = assets.readJson(rel);
        // Sprites cut from an image have no shape to draw and so no raster to look for.
        if (!desc.contains("shape")) continue;
        SCOPED_TRACE(rel);
        ++shapes;
        // The pixel check below cannot replace this one: with no raster the load would draw the
        // shape itself, and the pixels would match all the same.
        EXPECT_TRUE(assets.exists(shapeRasterPath(desc)));
        EXPECT_TRUE(samePixels(*assets.load<Sprite>(rel)->texture, *rasteriseShape(desc, rel)));
    }
    // Without this, an empty or moved folder would pass with nothing checked.
    EXPECT_GT(shapes, 0);
}

TEST(ShippedSprites, AllLoad) {
    // The generated folder is left out here, so the sprites have to load without the build's
    // rasters.
    Assets assets({fs::path(CLAMBER_SOURCE_DIR) / "content"});
    int n = 0;
    const fs::path root = fs::path(CLAMBER_SOURCE_DIR) / "content";
    for (auto& f : fs::recursive_directory_iterator(root / "sprites")) {
        // No file type is skipped, so a file in this folder that is not a sprite makes the test
        // fail.
        if (!f.is_regular_file()) continue;
        std::string rel = fs::relative(f.path(), root).generic_string();
        SCOPED_TRACE(rel);
        // A throw is recorded and the walk goes on, so one run shows all the sprites that fail.
        EXPECT_NO_THROW({
            auto s = assets.load<Sprite>(rel);
            EXPECT_GT(s->rect.width, 0);
        });
        ++n;
    }
    EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace clamber
