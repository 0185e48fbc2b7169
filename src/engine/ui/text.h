// Text labels and fonts.
//
// A Font is a TTF file from content ("fonts/DejaVuSans.ttf"); a Text
// without a font uses that one. Measuring works headless (SDL_ttf needs no
// window). Sizes are canvas units: a fontSize of 40 is 40 pixels at a canvas
// scale of 1; the label is rasterised at the size it has on the screen, so it
// stays sharp on any window. Lines are separated by '\n'; there is no
// wrapping. A label with bestFit shrinks to fit its rectangle (outline
// included), down to minFontSize: for texts the game sets, such as a key's
// name or a coin count.
//
// A label's texture is made again only when its text, size, outline or (with
// an outline) colour changes, so a steady frame allocates nothing; without an
// outline the colour is a tint and animating it costs nothing.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/ui/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace clamber {

class Font {
public:
    static constexpr const char* kDefaultPath = "fonts/DejaVuSans.ttf";

    // Checks that the file opens as a font; throws ContentError naming it.
    Font(std::string file, std::string contentPath);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& path() const { return path_; }
    // The SDL_ttf font at a pixel size and outline width (cached).
    TTF_Font* at(int pixelSize, int outline = 0) const;
    // Width of the longest line and height of all lines, in pixels.
    Vec2 measure(std::string_view text, int pixelSize) const;
    float lineHeight(int pixelSize) const;

    // The shipped default font (content, else the system's DejaVu Sans).
    static std::shared_ptr<Font> fallback(Assets& assets);

private:
    std::string file_, path_;
    mutable std::map<std::pair<int, int>, TTF_Font*> sizes_;
};

template <>
struct AssetLoader<Font> {
    static std::shared_ptr<Font> load(Assets& assets, const std::string& path);
};

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};
template <>
struct EnumNames<TextAnchor> {
    static constexpr std::array names{"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                      "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }  // labels let pointers through to their button
    ~Text() override;

    std::shared_ptr<Font> font;      // null: Font::kDefaultPath
    int fontSize = 40;               // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1;           // times the font's line height
    bool outline = false;
    Color outlineColor = Color::black();
    float outlineWidth = 2;          // canvas units
    bool bestFit = false;            // shrink to fit the rectangle
    int minFontSize = 0;             // canvas units; 0: half of fontSize

    const std::string& text() const { return text_; }
    void setText(std::string s) { text_ = std::move(s); }
    // Size of the text at fontSize, canvas units.
    Vec2 preferredSize() const;
    // Size of the label as drawn at ppu screen pixels per canvas unit,
    // canvas units: rounded to whole pixels, the outline and bestFit
    // included. What must fit the rectangle.
    Vec2 drawnSize(float ppu) const;

    const std::string* dumpText() const override { return &text_; }
    void drawUi(const UiDrawContext& ctx) override;

private:
    const Font& fontRef() const;
    int outlinePixels(float ppu) const;
    int pixelSize(const Font& f, float ppu, int outlinePx) const;
    std::string text_;
    mutable std::shared_ptr<Font> resolved_;
    // The last rasterised label.
    std::shared_ptr<Texture> tex_;
    std::string texText_;
    int texSize_ = 0, texOutline_ = 0;
    Color texColor_, texOutlineColor_;
    const Font* texFont_ = nullptr;
    float texLineSpacing_ = 0;
    // The last bestFit worked out.
    struct Fit {
        std::string text;
        Vec2 box;
        int full = 0, outline = 0;
        float lineSpacing = 0;
        int px = 0;
    };
    mutable Fit fit_;
};

}  // namespace clamber
