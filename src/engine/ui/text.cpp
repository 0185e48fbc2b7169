/*
 * Opens fonts through SDL_ttf, measures text and draws labels as cached textures. Font::at() keeps
 * one handle per pixel size and outline, and both measuring and rendering go through it.
 * Text::drawUi() takes the screen scale from the canvas mapping, turns outline and font size into
 * whole pixels, shrinks the size to the box if asked, rasterises again when the cached inputs it
 * compares differ, and draws the result. Layout is therefore done in screen pixels and divided by
 * the scale to get back to canvas units.
 */
#include "engine/ui/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/services/log.h"

namespace clamber {

namespace {
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Starts SDL_ttf on first need. A failed start is not remembered, so a later call tries and logs
// again.
bool ttfReady() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        logError(std::string("text: SDL_ttf failed to start: ") + TTF_GetError());
        return false;
    }
    return true;
}

// Calls fn(line) for each '\n'-separated line, without allocating.
template <class Fn>
void forLines(std::string_view text, Fn fn) {
    // Empty text still gives one empty line, and a trailing newline gives an empty last line,
    // which matches lineCount().
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        fn(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

int lineCount(std::string_view text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

SDL_Color toSdl(Color c) {
    // Alpha is fixed at full, because transparency is applied when the texture is drawn. A channel
    // of 0.5 becomes lround(127.5) = 128.
    auto b = [](float v) { return static_cast<Uint8>(std::lround(clamp01(v) * 255)); };
    return {b(c.r), b(c.g), b(c.b), 255};
}
}  // namespace

Font::Font(std::string file, std::string contentPath) : file_(std::move(file)), path_(std::move(contentPath)) {
    // Opening size 16 here tests the file, so an unusable font fails at loading rather than at the
    // first draw.
    if (!ttfReady() || !at(16)) throw ContentError(path_, "", "", std::string("not a usable font: ") + TTF_GetError());
}

Font::~Font() {
    // The handles belong to this map, so pointers from at() die with the Font; entries for failed
    // opens are null.
    for (auto& [key, f] : sizes_)
        if (f) TTF_CloseFont(f);
}

TTF_Font* Font::at(int pixelSize, int outline) const {
    pixelSize = std::clamp(pixelSize, 1, 1024);
    outline = std::clamp(outline, 0, 64);
    auto key = std::make_pair(pixelSize, outline);
    if (auto it = sizes_.find(key); it != sizes_.end()) return it->second;
    if (!ttfReady()) return nullptr;
    TTF_Font* f = TTF_OpenFont(file_.c_str(), pixelSize);
    // The outline is a setting of the handle, hence a separate handle for each outline: the plain
    // one keeps rendering without it.
    if (f && outline > 0) TTF_SetFontOutline(f, outline);
    // A failed open is stored as null too, so the same size is not opened again at each draw.
    sizes_[key] = f;
    return f;
}

float Font::lineHeight(int pixelSize) const {
    TTF_Font* f = at(pixelSize);
    return f ? static_cast<float>(TTF_FontLineSkip(f)) : 0.0f;
}

Vec2 Font::measure(std::string_view text, int pixelSize) const {
    TTF_Font* f = at(pixelSize);
    if (!f) return {};
    int widest = 0;
    std::string line;  // TTF wants terminated strings
    forLines(text, [&](std::string_view l) {
        line.assign(l);
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
    });
    return {static_cast<float>(widest), lineHeight(pixelSize) * static_cast<float>(lineCount(text))};
}

std::shared_ptr<Font> Font::fallback(Assets& assets) {
    if (assets.exists(kDefaultPath)) return assets.load<Font>(kDefaultPath);
    // Tried once per process: a failure leaves a null that later calls get back, and fontRef()
    // turns it into an error.
    static std::shared_ptr<Font> system = [] {
        try {
            return std::make_shared<Font>(kSystemFont, kSystemFont);
        } catch (const ContentError& e) {
            logError(e.what());
            return std::shared_ptr<Font>();
        }
    }();
    return system;
}

std::shared_ptr<Font> AssetLoader<Font>::load(Assets& assets, const std::string& path) {
    return std::make_shared<Font>(assets.resolve(path).string(), path);
}

// --- Text ---

Text::~Text() = default;

const Font& Text::fontRef() const {
    if (font) return *font;
    if (!resolved_) resolved_ = Font::fallback(world().assets());
    if (!resolved_) throw ContentError(Font::kDefaultPath, object().path(), "font", "no font to draw with");
    return *resolved_;
}

Vec2 Text::preferredSize() const {
    const Font& f = fontRef();
    Vec2 m = f.measure(text_, fontSize);
    int lines = lineCount(text_);
    // Spacing stretches only the gaps between lines: three lines of 20 at spacing 1.5 give 60 + 20
    // * 0.5 * 2 = 80.
    if (lines > 1) m.y += f.lineHeight(fontSize) * (lineSpacing - 1) * static_cast<float>(lines - 1);
    return m;
}

namespace {
// Pixels of the surface a label is rasterised into.
Vec2 surfaceSize(const Font& font, std::string_view text, int px, int outlinePx, float lineSpacing) {
    TTF_Font* f = font.at(px);
    if (!f || text.empty()) return {};
    const int skip = static_cast<int>(std::lround(TTF_FontLineSkip(f) * lineSpacing));
    const Vec2 m = font.measure(text, px);
    // The last line takes the font height, the others the line skip: height 24, skip 28, three
    // lines and an outline of 2 give 24 + 56 + 4 = 84.
    return {m.x + static_cast<float>(2 * outlinePx),
            static_cast<float>(TTF_FontHeight(f) + skip * (lineCount(text) - 1) + 2 * outlinePx)};
}

// Renders the label's lines into one RGBA surface; null for empty text.
SDL_Surface* rasterise(const Font& font, std::string_view text, int px, int outlinePx, Color fill, Color edge,
                       float lineSpacing, TextAnchor align) {
    TTF_Font* f = font.at(px);
    TTF_Font* fo = outlinePx > 0 ? font.at(px, outlinePx) : nullptr;
    if (!f) return nullptr;
    const int skip = static_cast<int>(std::lround(TTF_FontLineSkip(f) * lineSpacing));
    const Vec2 size = surfaceSize(font, text, px, outlinePx, lineSpacing);
    const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, 0);
    // The remainder by three is the column: 0 puts lines at the left, 1 in the centre, 2 at the
    // right.
    int col = static_cast<int>(align) % 3;
    int y = 0;
    std::string line;
    forLines(text, [&](std::string_view l) {
        line.assign(l);
        if (!line.empty()) {
            SDL_Surface* back = fo ? TTF_RenderUTF8_Blended(fo, line.c_str(), toSdl(edge)) : nullptr;
            SDL_Surface* front = TTF_RenderUTF8_Blended(f, line.c_str(), toSdl(fill));
            // The width counts the outline on both sides, also when only the plain layer was
            // rendered.
            int lw = back ? back->w : (front ? front->w + 2 * outlinePx : 0);
            int x = col == 0 ? 0 : col == 1 ? (w - lw) / 2 : w - lw;
            if (back) {
                SDL_SetSurfaceBlendMode(back, SDL_BLENDMODE_NONE);  // the first layer is copied, not blended
                SDL_Rect at{x, y, back->w, back->h};
                SDL_BlitSurface(back, nullptr, out, &at);
            }
            if (front) {
                // Blended over the outline, since a plain copy would overwrite the edge with the
                // clear pixels around the glyphs.
                SDL_SetSurfaceBlendMode(front, back ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                SDL_Rect at{x + outlinePx, y + outlinePx, front->w, front->h};
                SDL_BlitSurface(front, nullptr, out, &at);
            }
            SDL_FreeSurface(back);
            SDL_FreeSurface(front);
        }
        // Outside the test above, so an empty line still takes up its height.
        y += skip;
    });
    return out;
}
}  // namespace

int Text::outlinePixels(float ppu) const {
    return outline ? std::max(1, static_cast<int>(std::lround(outlineWidth * ppu))) : 0;
}

int Text::pixelSize(const Font& f, float ppu, int opx) const {
    const int px = std::clamp(static_cast<int>(std::lround(static_cast<float>(fontSize) * ppu)), 1, 1024);
    if (!bestFit || text_.empty()) return px;
    const Vec2 box = rectTransform().size() * ppu;
    // Fitting measures the text repeatedly, so the last result is reused while these inputs are
    // equal; a px of 0 counts as no result.
    if (fit_.px && fit_.text == text_ && fit_.box == box && fit_.full == px && fit_.outline == opx &&
        fit_.lineSpacing == lineSpacing)
        return fit_.px;
    // The floor is minFontSize, or half the font size rounded up (15 gives 8), and it never
    // exceeds px. Text too large even at this size stays at it and overflows the box.
    const int least = std::clamp(static_cast<int>(std::lround(static_cast<float>(minFontSize > 0 ? minFontSize
                                                                                                : (fontSize + 1) / 2) *
                                                            ppu)),
                                 1, px);
    int fitted = px;
    Vec2 size = surfaceSize(f, text_, fitted, opx, lineSpacing);
    if (size.x > box.x || size.y > box.y) {
        // A first guess in proportion, then down a pixel at a time.
        const float k = std::min(size.x > 0 ? box.x / size.x : 1.0f, size.y > 0 ? box.y / size.y : 1.0f);
        // A text 300 pixels wide at size 40 in a box of 200 gives k = 0.667, so the search starts
        // at 26 + 1 = 27. The extra pixel makes up for the truncation.
        fitted = std::clamp(static_cast<int>(static_cast<float>(px) * k) + 1, least, px);
        while (fitted > least) {
            size = surfaceSize(f, text_, fitted, opx, lineSpacing);
            if (size.x <= box.x && size.y <= box.y) break;
            --fitted;
        }
    }
    fit_ = {text_, box, px, opx, lineSpacing, fitted};
    return fitted;
}

Vec2 Text::drawnSize(float ppu) const {
    if (ppu <= 1e-4f) return {};
    const Font& f = fontRef();
    const int opx = outlinePixels(ppu);
    return surfaceSize(f, text_, pixelSize(f, ppu, opx), opx, lineSpacing) / ppu;
}

void Text::drawUi(const UiDrawContext& ctx) {
    if (text_.empty()) return;
    const Font& f = fontRef();
    const ScreenMap t = ctx.map(transform());
    // Screen pixels per canvas unit where the label is.
    float ppu = t.ex.length();
    if (ppu <= 1e-4f) return;
    const int opx = outlinePixels(ppu);
    const int px = pixelSize(f, ppu, opx);
    // Without an outline the texture is white and gets its colour when drawn, so a colour change
    // needs no new texture. With one, fill and edge are baked in, and a change of either renders
    // again.
    Color fill = outline ? Color{color.r, color.g, color.b, 1} : Color::white();
    Color edge = outline ? Color{outlineColor.r, outlineColor.g, outlineColor.b, 1} : Color::white();
    if (!tex_ || texText_ != text_ || texSize_ != px || texOutline_ != opx || texFont_ != &f ||
        texLineSpacing_ != lineSpacing || (outline && (texColor_ != fill || texOutlineColor_ != edge))) {
        SDL_Surface* s = rasterise(f, text_, px, opx, fill, edge, lineSpacing, alignment);
        tex_ = s ? std::make_shared<Texture>(s) : nullptr;
        texText_ = text_;
        texSize_ = px;
        texOutline_ = opx;
        texFont_ = &f;
        texLineSpacing_ = lineSpacing;
        texColor_ = fill;
        texOutlineColor_ = edge;
    }
    if (!tex_) return;
    Vec2 sz{static_cast<float>(tex_->width()) / ppu, static_cast<float>(tex_->height()) / ppu};
    Rect r = rectTransform().rect();
    // Value 5 gives column 2 and row 1, so right and middle. y grows upward here, which is why row
    // 0 is placed at r.y + r.height.
    int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - sz.x) * 0.5f : r.x + r.width - sz.x;
    float y = row == 0 ? r.y + r.height - sz.y : row == 1 ? r.y + (r.height - sz.y) * 0.5f : r.y;
    Color c = drawColor();
    // The fill is already in the texture, and multiplying by it again would colour the edge as
    // well; only tint and alpha are left to apply.
    if (outline) c = {tint().r, tint().g, tint().b, c.a};
    Rect src{0, 0, static_cast<float>(tex_->width()), static_cast<float>(tex_->height())};
    ctx.drawLocalRect(t, {x, y, sz.x, sz.y}, *tex_, src, c);
}

CLAMBER_COMPONENT(Text, "Text") {
    registerGraphicColor("Text");
    // Both the loaded value and the SetText op go through setText().
    type.setter<std::string>("text", [](Text& t, std::string s) { t.setText(std::move(s)); })
        .field("font", &Text::font)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("lineSpacing", &Text::lineSpacing)
        .field("color", inherited<Text>(&Text::color))
        .field("raycastTarget", inherited<Text>(&Text::raycastTarget))
        .field("outline", &Text::outline)
        .field("outlineColor", &Text::outlineColor)
        .field("outlineWidth", &Text::outlineWidth)
        .field("bestFit", &Text::bestFit)
        .field("minFontSize", &Text::minFontSize)
        .op("SetText", ArgType::String, [](Text& t, const json& a) { t.setText(a.get<std::string>()); });
}

}  // namespace clamber
