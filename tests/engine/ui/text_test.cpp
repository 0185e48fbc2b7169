/*
 * Measures text with the shipped font, then draws labels and images into memory and reads the
 * pixels back. Measuring needs no renderer at all. The drawing tests set a small screen, lay the
 * canvas out with a frame, draw it through an SDL software renderer and compare chosen pixels with
 * places worked out from the rectangles.
 */
#include "engine/ui/text.h"

#include <SDL.h>

#include "ui_fixture.h"

namespace clamber::test {
namespace {

class TextTest : public UiFixture {};

TEST_F(TextTest, MeasuringWorksWithoutAWindow) {
    auto font = world.assets().load<Font>(Font::kDefaultPath);
    float line = font->lineHeight(40);
    EXPECT_GT(line, 40 * 0.9f);
    Vec2 ab = font->measure("ab", 40), abc = font->measure("abc", 40);
    EXPECT_GT(abc.x, ab.x);
    EXPECT_EQ(abc.y, line);
    Vec2 two = font->measure("a\nabc", 40);
    EXPECT_EQ(two.x, abc.x);  // the longest line
    EXPECT_EQ(two.y, 2 * line);
    EXPECT_EQ(font->measure("", 40).x, 0);
    // Doubling the size need not double the width exactly; the tolerance is 5 percent of the
    // expected width.
    EXPECT_NEAR(font->measure("abc", 80).x, 2 * abc.x, 0.1f * abc.x);

    Object* o = world.createObject("Label");
    auto* t = o->addComponent<Text>();  // no font set: the shipped default
    t->setText("00:42");
    // No fontSize is set, so this also pins 40 as the default.
    EXPECT_EQ(t->preferredSize(), font->measure("00:42", 40));
    ASSERT_NE(t->dumpText(), nullptr);
    EXPECT_EQ(*t->dumpText(), "00:42");
}

TEST_F(TextTest, AFileThatIsNotAFontIsRefusedByName) {
    try {
        world.assets().load<Font>("fonts/LICENSE-DejaVu.txt");
        // Reached when load returns without throwing. An exception of another type would leave the
        // test and fail it too.
        ADD_FAILURE() << "a text file loaded as a font";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "fonts/LICENSE-DejaVu.txt");
    }
}

// Images and labels reach the pixels of SDL's software renderer where their
// rectangles are, with their colours, alignment and outline.
TEST_F(TextTest, WidgetsDrawWhereTheirRectanglesAre) {
    input().setScreenSize({480, 270});  // canvas scale 0.25
    // The software renderer draws into this surface, so no window has to be opened.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 480, 270, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    auto device = makeSdlDevice(renderer);
    Object* cv = canvas();
    image("Panel", cv, {-400, 0}, {400, 400})->getComponent<Image>()->color = {1, 0, 0, 1};
    Object* label = rect("Label", cv, {400, 0}, {800, 200});
    auto* t = label->addComponent<Text>();
    t->setText("HELLO");
    t->fontSize = 160;
    t->alignment = TextAnchor::MiddleLeft;
    t->color = {0, 1, 0, 1};
    t->outline = true;
    t->outlineColor = {0, 0, 1, 1};
    t->outlineWidth = 8;
    frame();
    device->clear(Color::black());
    drawCanvases(*device, world);
    auto shot = device->readPixels();
    ASSERT_NE(shot, nullptr);
    // Flips the row: with a height of 270, y = 0 reads row 269 of the shot. The regions checked
    // are centred on the middle of the screen.
    auto at = [&](int x, int y) { return shot->pixelColor(x, shot->height() - 1 - y); };
    // The panel: canvas (-600..-200, -200..200) -> screen (90..190, 85..185).
    EXPECT_EQ(at(140, 135), (Color{1, 0, 0, 1}));
    // Ten pixels left of the panel's edge at 90, where the cleared background must still show.
    EXPECT_EQ(at(80, 135), (Color{0, 0, 0, 1}));
    // The label: canvas (0..800, -100..100) -> screen (240..440, 110..160), left-aligned.
    int green = 0, blue = 0, right = 0;
    // The scan reaches 10 pixels beyond the box on the left, above and below, so it also takes in
    // an outline that spills over. At this scale the outline is 8 * 0.25 = 2 pixels wide.
    for (int y = 100; y < 170; ++y)
        for (int x = 230; x < 480; ++x) {
            Color c = at(x, y);
            // Near-pure colours are counted, which leaves out the blended pixels at glyph edges.
            if (c.g > 0.8f && c.r < 0.2f && c.b < 0.2f) ++green;
            if (c.b > 0.8f && c.r < 0.2f && c.g < 0.2f) ++blue;
            if ((c.g > 0.5f || c.b > 0.5f) && x > 400) ++right;
        }
    EXPECT_GT(green, 100);
    EXPECT_GT(blue, 50);
    EXPECT_EQ(right, 0);  // "HELLO" at 40 px is narrower than the 200 px box
    // The order matters: the device uses the renderer, and the renderer draws into the surface, so
    // they go in that order.
    device.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

TEST_F(TextTest, AnImageThatKeepsItsAspectIsCentredInItsRectangle) {
    input().setScreenSize({480, 270});  // canvas scale 0.25
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 480, 270, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    auto device = makeSdlDevice(renderer);
    Object* cv = canvas();
    auto* img = image("Wide", cv, {0, 0}, {400, 400})->getComponent<Image>();
    auto tex = Texture::create(20, 10);
    // All bits set is opaque white whatever the channel order of the surface.
    SDL_FillRect(tex->surface(), nullptr, 0xFFFFFFFFu);
    // The fill wrote to the surface behind the texture's back, so the texture has to be told.
    tex->markChanged();
    img->sprite = Sprite::fromTexture(tex);
    img->preserveAspect = true;
    frame();
    device->clear(Color::black());
    drawCanvases(*device, world);
    auto shot = device->readPixels();
    ASSERT_NE(shot, nullptr);
    auto at = [&](int x, int y) { return shot->pixelColor(x, shot->height() - 1 - y); };
    // The rectangle is screen (190..290, 85..185); a 2:1 picture fills
    // (190..290, 110..160) of it and leaves bands above and below.
    EXPECT_EQ(at(240, 135), Color::white());
    // Five pixels inside the picture's left edge and one of its horizontal edges; the two black
    // samples below lie five pixels outside it.
    EXPECT_EQ(at(195, 115), Color::white());
    EXPECT_EQ(at(240, 105), Color::black());
    EXPECT_EQ(at(240, 165), Color::black());
    device.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace clamber::test
