/*
 * Draws through a render device and reads single pixels back to check placement, colour and order.
 * The SdlDevice tests drive the device directly over SDL's software renderer; the RenderStep tests
 * install it with setRenderDevice and let world.frame draw sprites and hooks through it. Probe
 * points count from the lower-left corner, as the quads do, and the target's at() flips them to
 * the image's top-down rows. The last test uses a headless device, which keeps counts but has no
 * pixels to read.
 */
#include "fixtures.h"

namespace clamber {
namespace {

using testing::near;
using testing::ScreenSize;
using testing::SoftwareTarget;
using testing::solidSprite;

const Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1}, kBlack{0, 0, 0, 1};

// A 20x10 texture, left half red and right half blue.
std::shared_ptr<Texture> halves() {
    // Both halves span the full height, so the picture tells left from right but not top from
    // bottom; the flipY case is therefore checked by where the quad lands.
    auto t = Texture::create(20, 10);
    SDL_Rect left{0, 0, 10, 10}, right{10, 0, 10, 10};
    SDL_FillRect(t->surface(), &left, SDL_MapRGBA(t->surface()->format, 255, 0, 0, 255));
    SDL_FillRect(t->surface(), &right, SDL_MapRGBA(t->surface()->format, 0, 0, 255, 255));
    t->markChanged();
    return t;
}

TEST(SdlDevice, PlacesQuadsInLowerLeftScreenSpace) {
    struct Case {
        const char* name;
        Quad quad;
        std::vector<std::pair<std::array<int, 2>, Color>> expect;  // screen points, y up
    };
    // The first quad covers x 50 to 70 and y 30 to 40, red up to x 60. Turned by 90 about (100,
    // 50), the same size covers x 90 to 100 and y 50 to 70, red below y 60. With flipX as well it
    // reaches from y 50 down to 30, and the tint {0, 1, 1} multiplies red to black while blue
    // stays blue.
    const std::vector<Case> cases = {
        {"pivot at the lower-left", {{50, 30}, {20, 10}, {0, 0}},
         {{{52, 35}, kRed}, {{67, 35}, kBlue}, {{48, 35}, kBlack}, {{55, 41}, kBlack}, {{55, 28}, kBlack}}},
        {"pivot at the upper-right", {{50, 30}, {20, 10}, {1, 1}},
         {{{32, 25}, kRed}, {{47, 25}, kBlue}, {{52, 25}, kBlack}}},
        {"flipX mirrors about the pivot", {{50, 30}, {20, 10}, {0, 0}, 0, Color::white(), true},
         {{{32, 35}, kBlue}, {{47, 35}, kRed}, {{55, 35}, kBlack}}},
        {"negative width flips too", {{50, 30}, {-20, 10}, {0, 0}},
         {{{32, 35}, kBlue}, {{47, 35}, kRed}}},
        {"flipY mirrors about the pivot", {{50, 30}, {20, 10}, {0, 0}, 0, Color::white(), false, true},
         {{{52, 25}, kRed}, {{52, 35}, kBlack}}},
        // A quarter turn counter-clockwise about the lower-left: the
        // picture's left-to-right now runs bottom to top.
        {"turned", {{100, 50}, {20, 10}, {0, 0}, 90},
         {{{95, 52}, kRed}, {{95, 67}, kBlue}, {{105, 60}, kBlack}}},
        // Steady turned quads come from a prepared turned copy on the
        // software renderer; they must land in the same place.
        {"turned, steady", {{100, 50}, {20, 10}, {0, 0}, 90, Color::white(), false, false, true},
         {{{95, 52}, kRed}, {{95, 67}, kBlue}, {{105, 60}, kBlack}, {{89, 60}, kBlack}}},
        {"turned, steady, flipped and tinted", {{100, 50}, {20, 10}, {0, 0}, 90, {0, 1, 1, 1}, true, false, true},
         {{{95, 32}, kBlue}, {{95, 47}, kBlack}, {{95, 55}, kBlack}}},
        {"half turn about the centre, steady", {{100, 50}, {20, 10}, {0.5f, 0.5f}, 180, Color::white(), false, false, true},
         {{{93, 50}, kBlue}, {{107, 50}, kRed}}},
        {"tinted", {{50, 30}, {20, 10}, {0, 0}, 0, {0, 1, 1, 1}},
         {{{52, 35}, kBlack}, {{67, 35}, kBlue}}},
    };
    auto tex = halves();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareTarget target(200, 100);
        target.device->clear(kBlack);
        target.device->drawTexture(*tex, c.quad);
        for (const auto& [p, want] : c.expect) {
            Color got = target.at(p[0], p[1]);
            EXPECT_TRUE(near(got, want, 0.05f))
                << "at (" << p[0] << ", " << p[1] << "): " << got.r << "," << got.g << "," << got.b;
        }
    }
}

TEST(SdlDevice, PrimitivesClipAndReupload) {
    SoftwareTarget target(100, 100);
    RenderDevice& d = *target.device;
    d.clear(kBlack);
    d.fillRect({10, 10, 20, 20}, kRed);
    EXPECT_TRUE(near(target.at(15, 15), kRed));
    EXPECT_TRUE(near(target.at(15, 35), kBlack));

    Rect clip{50, 50, 10, 10};
    d.setClipRect(&clip);
    // The fill covers the whole target, yet only the clip area from 50 to 60 may turn green.
    d.fillRect({0, 0, 100, 100}, kGreen);
    d.setClipRect(nullptr);
    EXPECT_TRUE(near(target.at(55, 55), kGreen));
    EXPECT_TRUE(near(target.at(45, 55), kBlack));
    EXPECT_TRUE(near(target.at(15, 15), kRed));

    d.drawCircle({80, 20}, 8, kBlue, true);
    EXPECT_TRUE(near(target.at(80, 20), kBlue));
    const Vec2 tri[] = {{0, 90}, {20, 90}, {0, 99}};
    d.drawPolygon(tri, kGreen, true);
    EXPECT_TRUE(near(target.at(3, 91), kGreen));

    // A texture changed after its first draw is uploaded again.
    auto s = solidSprite(4, 4, kRed);
    d.drawSprite(*s, {{70, 70}, {4, 4}});
    EXPECT_TRUE(near(target.at(70, 70), kRed));
    SDL_FillRect(s->texture->surface(), nullptr, SDL_MapRGBA(s->texture->surface()->format, 0, 0, 255, 255));
    // The pixels were written straight into the surface, so markChanged is what tells the device
    // that its earlier copy is out of date.
    s->texture->markChanged();
    d.drawSprite(*s, {{70, 70}, {4, 4}});
    EXPECT_TRUE(near(target.at(70, 70), kBlue));
    EXPECT_EQ(d.stats().quads, 2u);
}

// On the software renderer scaled or tinted quads come from prepared
// copies, and past a number of new copies in one frame straight from SDL;
// both must look the same.
TEST(SdlDevice, PreparedAndDirectDrawsAgree) {
    SoftwareTarget target(400, 100);
    RenderDevice& d = *target.device;
    d.clear(kRed);
    auto white = solidSprite(8, 8, Color::white());  // opaque
    const Color half{1, 1, 1, 0.5f};
    // Side by side, each of its own height, so each needs its own copy.
    for (int i = 0; i < 150; ++i) d.drawSprite(*white, {{float(i * 2), 50}, {2, float(10 + i)}, {0, 0.5f}, 0, half});
    // Half-transparent white over red keeps red at 1 and lifts green and blue to 0.5. Strip i
    // covers x from 2i to 2i + 2, so x 1 lies in the first and x 299 in the last; the strips do
    // not overlap, so no point is blended twice.
    const Color pink{1, 0.5f, 0.5f, 1};
    EXPECT_TRUE(near(target.at(1, 50), pink, 0.03f)) << "first, prepared";
    EXPECT_TRUE(near(target.at(299, 50), pink, 0.03f)) << "last, drawn directly";
    EXPECT_TRUE(near(target.at(310, 50), kRed));

    // A picture rewritten between draws shows its new pixels, first through
    // a new copy, then (rewritten again) straight through SDL.
    auto changing = solidSprite(4, 4, kRed);
    for (Color c : {kRed, kBlue, kGreen}) {
        SDL_FillRect(changing->texture->surface(), nullptr,
                     SDL_MapRGBA(changing->texture->surface()->format, Uint8(c.r * 255), Uint8(c.g * 255),
                                 Uint8(c.b * 255), 255));
        changing->texture->markChanged();
        d.clear(kBlack);
        d.drawSprite(*changing, {{50, 50}, {16, 16}});
        EXPECT_TRUE(near(target.at(50, 50), c));
    }

    // Scaling keeps the picture's halves in place.
    auto tex = halves();
    d.clear(kBlack);
    // The 20x10 picture is stretched ten times in width and four in height, so its halves now meet
    // at x 100.
    d.drawTexture(*tex, {{0, 0}, {200, 40}, {0, 0}});
    EXPECT_TRUE(near(target.at(20, 20), kRed));
    EXPECT_TRUE(near(target.at(180, 20), kBlue));
}

// A fade: the same scaled opaque picture, straight or turned, drawn over
// red at a new alpha every frame blends by that frame's alpha, never by
// the alpha its copy was first made at.
TEST(SdlDevice, AFadingQuadBlendsByEachFramesAlpha) {
    SoftwareTarget target(100, 100);
    RenderDevice& d = *target.device;
    auto white = solidSprite(8, 8, Color::white());
    for (float angle : {0.0f, 30.0f}) {
        // The alpha starts at 1, falls, returns to 1 and falls again, so a copy that kept the
        // alpha it was made at would give wrong colours in other rounds.
        for (float a : {1.0f, 0.5f, 0.25f, 1.0f, 0.75f}) {
            SCOPED_TRACE(::testing::Message() << "angle " << angle << ", alpha " << a);
            d.clear(kRed);
            Quad q{{50, 50}, {40, 40}};
            q.angle = angle;
            q.steady = true;
            q.color = {1, 1, 1, a};
            d.drawSprite(*white, q);
            // White over red at alpha a gives red a + (1 - a) = 1, and a for green and blue: 0.25
            // gives (1, 0.25, 0.25).
            EXPECT_TRUE(near(target.at(50, 50), {1, a, a, 1}, 0.03f));
        }
    }
}

// Destroying an SDL renderer also frees the textures made from it, so a Texture released
// afterwards must not free its device copy again. No value is compared: the test passes by
// reaching its end.
TEST(SdlDevice, TextureOutlivingItsDeviceIsSafe) {
    auto s = solidSprite(4, 4, kRed);
    {
        SoftwareTarget target(10, 10);
        target.device->drawSprite(*s, {{5, 5}, {4, 4}});
    }
    s.reset();  // the device copy died with the renderer; nothing is freed twice
    SUCCEED();
}

// Sets up a world whose main camera matches a 200x100 target, with the world origin at its centre.
// The order of the members matters on the way out: the destructor body first uninstalls the
// device, then the world goes, then the target that owns the device, and last the old screen size
// comes back.
class RenderStep : public ::testing::Test {
protected:
    RenderStep() : screen({200, 100}), target(200, 100) {
        setRenderDevice(target.device.get());
        Object* cam = world.createObject("cam");
        cam->setTag("MainCamera");
        cam->transform().setPosition({0, 0, -10});
        camera = cam->addComponent<Camera>();
        camera->orthographicSize = 0.5f;  // 100 pixels per unit
        camera->backgroundColor = kBlack;
    }
    ~RenderStep() override { setRenderDevice(nullptr); }
    // Sprites start at x and y 0, so each covers the 20x20 pixels around (100, 50) and the topmost
    // one decides the colour there. The texture is white so that the tint c alone gives the
    // colour.
    SpriteRenderer* sprite(const char* name, Color c, int order, float z = 0) {
        Object* o = world.createObject(name);
        o->transform().setPosition({0, 0, z});
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = solidSprite(20, 20, Color::white());
        r->color = c;
        r->sortingOrder = order;
        return r;
    }
    ScreenSize screen;
    SoftwareTarget target;
    World world;
    Camera* camera = nullptr;
};

TEST_F(RenderStep, SortsBySortingOrderThenDepthThenAge) {
    auto* red = sprite("red", kRed, 2);
    auto* blue = sprite("blue", kBlue, 1);
    world.frame(1.0 / 60);
    EXPECT_TRUE(near(target.at(100, 50), kRed));
    ASSERT_EQ(world.system<RenderSystem>()->drawnLastFrame().size(), 2u);
    // The list is in drawing order, so its last entry is the one on top.
    EXPECT_EQ(world.system<RenderSystem>()->drawnLastFrame().back(), red);

    red->sortingOrder = 0;
    world.frame(1.0 / 60);
    EXPECT_TRUE(near(target.at(100, 50), kBlue));

    blue->sortingOrder = 0;
    world.frame(1.0 / 60);
    EXPECT_TRUE(near(target.at(100, 50), kBlue)) << "same order: the later one on top";
    // The camera sits at z -10, so blue is now 11 units away and red 10.
    blue->transform().setPosition({0, 0, 1});
    world.frame(1.0 / 60);
    EXPECT_TRUE(near(target.at(100, 50), kRed)) << "same order: the farther one below";
}

TEST_F(RenderStep, FollowsTheCameraAndSkipsWhatItCannotSee) {
    auto* red = sprite("red", kRed, 0);
    red->transform().setPosition({0.5f, 0, 0});  // 50 pixels right of the centre
    camera->transform().setPosition({0.5f, 0, -10});
    world.frame(1.0 / 60);
    EXPECT_TRUE(near(target.at(100, 50), kRed));
    // The view is 2 units wide around x 0.5, from -0.5 to 1.5, so at x 5 the sprite is outside it
    // and is left out of the draw list.
    red->transform().setPosition({5, 0, 0});
    world.frame(1.0 / 60);
    EXPECT_TRUE(world.system<RenderSystem>()->drawnLastFrame().empty());
    EXPECT_TRUE(near(target.at(100, 50), kBlack)) << "cleared to the background";
}

TEST_F(RenderStep, HooksRunByLayerAroundTheSprites) {
    std::vector<std::string> calls;
    sprite("red", kRed, 0);
    // The hooks are added out of layer order, so the calls expected below show sorting by layer,
    // with the two ui hooks kept in the order they were added.
    DrawHookId ids[] = {
        addDrawHook(kLayerUi, [&](RenderDevice& d, World&) {
            calls.push_back("ui");
            d.fillRect({0, 0, 10, 10}, kGreen);
        }),
        addDrawHook(kLayerBackground, [&](RenderDevice& d, World&) {
            calls.push_back("background");
            d.fillRect({0, 0, 200, 100}, kBlue);
        }),
        addDrawHook(kLayerWorldOverlay, [&](RenderDevice&, World&) { calls.push_back("debug"); }),
        addDrawHook(kLayerUi, [&](RenderDevice&, World&) { calls.push_back("ui 2"); }),
    };
    world.frame(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"background", "debug", "ui", "ui 2"}));
    EXPECT_TRUE(near(target.at(150, 50), kBlue)) << "background under";
    EXPECT_TRUE(near(target.at(100, 50), kRed)) << "sprite over the background";
    EXPECT_TRUE(near(target.at(5, 5), kGreen)) << "ui over everything";

    // A hook that removes itself and adds another: both take effect next frame.
    calls.clear();
    // Both ids are declared first and captured by reference, because the hook's own id is known
    // only once addDrawHook has returned.
    DrawHookId self = 0, added = 0;
    self = addDrawHook(0, [&](RenderDevice&, World&) {
        calls.push_back("once");
        removeDrawHook(self);
        added = addDrawHook(0, [&](RenderDevice&, World&) { calls.push_back("added"); });
    });
    for (DrawHookId id : ids) removeDrawHook(id);
    world.frame(1.0 / 60);
    world.frame(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "added"}));
    // Hooks are added without naming a world and capture this test's locals by reference, so none
    // may stay behind when it ends.
    removeDrawHook(added);
}

TEST(HeadlessDevice, CountsAndDrawsNothing) {
    auto d = makeHeadlessDevice();
    // Set after the device is made: size() follows the current screen size, not one taken at
    // creation.
    ScreenSize screen({640, 480});
    EXPECT_EQ(d->size(), (Vec2{640, 480}));
    auto s = solidSprite(2, 2, kRed);
    d->drawSprite(*s, {});
    d->drawCircle({0, 0}, 10, kRed, true);
    d->fillRect({}, kRed);
    EXPECT_EQ(d->stats().quads, 1u);
    EXPECT_GE(d->stats().triangles, 12u);
    EXPECT_EQ(d->stats().primitives, 1u);
    EXPECT_EQ(d->readPixels(), nullptr);
}

}  // namespace
}  // namespace clamber
