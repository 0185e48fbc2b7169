// Draws the guide video: a short animation of the character climbing hand
// over hand, with the joystick and the grab button shown at work, and
// encodes it as H.264 MP4 (30 frames a second, yuv420p).
//
//   guidevideo OUT.mp4 [FONT.ttf] [--stills DIR] [--trailer]
//
// --stills writes one PNG a second to DIR, to look at the drawing; --trailer
// draws the sponsored clip of the sandbox ads (the climb and the flag, 7 s).
//
// Everything is drawn in software with anti-aliased shapes; captions use
// the TTF font when one is given. The same build always writes the same
// file.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/video/codec.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 540;
constexpr int kFps = 30;
constexpr double kLength = 10.5;  // seconds

struct Rgb {
    float r, g, b;
};
Rgb hex(uint32_t v) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

struct P {
    float x = 0, y = 0;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(P a, float s) { return {a.x * s, a.y * s}; }
float len(P a) { return std::sqrt(a.x * a.x + a.y * a.y); }
P norm(P a) {
    float l = len(a);
    return l > 1e-5f ? a * (1.0f / l) : P{0, 0};
}
P lerpP(P a, P b, float t) { return a + (b - a) * t; }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float smooth(float t) {
    t = clamp01(t);
    return t * t * (3 - 2 * t);
}
float easeOutBack(float t) {
    t = clamp01(t);
    const float c = 1.7f;
    float u = t - 1;
    return 1 + (c + 1) * u * u * u + c * u * u;
}
// 0 before a, rising to 1 over [a, b].
float ramp(double t, double a, double b) { return smooth(static_cast<float>((t - a) / (b - a))); }
// 1 inside [a, b], with fades of `f` seconds at both ends.
float window(double t, double a, double b, double f = 0.3) {
    return std::min(ramp(t, a, a + f), 1.0f - ramp(t, b - f, b));
}

// --- software canvas ---

class Canvas {
public:
    std::vector<float> px = std::vector<float>(kWidth * kHeight * 3);

    void blend(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || a <= 0) return;
        a = std::min(a, 1.0f);
        float* p = &px[(static_cast<size_t>(y) * kWidth + x) * 3];
        p[0] += (c.r - p[0]) * a;
        p[1] += (c.g - p[1]) * a;
        p[2] += (c.b - p[2]) * a;
    }
    // Fills every pixel whose signed distance (negative inside) is below 0,
    // with one pixel of anti-aliasing; the box bounds the shape.
    template <class Sdf>
    void shape(float x0, float y0, float x1, float y1, Rgb c, float alpha, Sdf sdf) {
        int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
        int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
        int ix1 = std::min(kWidth - 1, static_cast<int>(std::ceil(x1)) + 1);
        int iy1 = std::min(kHeight - 1, static_cast<int>(std::ceil(y1)) + 1);
        for (int y = iy0; y <= iy1; ++y)
            for (int x = ix0; x <= ix1; ++x) {
                float d = sdf(x + 0.5f, y + 0.5f);
                blend(x, y, c, alpha * clamp01(0.5f - d));
            }
    }
    void circle(P c, float r, Rgb col, float a = 1) {
        shape(c.x - r, c.y - r, c.x + r, c.y + r, col, a,
              [&](float x, float y) { return len(P{x, y} - c) - r; });
    }
    void ring(P c, float r, float w, Rgb col, float a = 1) {
        float o = r + w * 0.5f;
        shape(c.x - o, c.y - o, c.x + o, c.y + o, col, a,
              [&](float x, float y) { return std::fabs(len(P{x, y} - c) - r) - w * 0.5f; });
    }
    void line(P p, P q, float w, Rgb col, float a = 1) {
        float h = w * 0.5f;
        shape(std::min(p.x, q.x) - h, std::min(p.y, q.y) - h, std::max(p.x, q.x) + h,
              std::max(p.y, q.y) + h, col, a, [&](float x, float y) {
                  P pa = P{x, y} - p, ba = q - p;
                  float bb = ba.x * ba.x + ba.y * ba.y;
                  float t = bb > 0 ? clamp01((pa.x * ba.x + pa.y * ba.y) / bb) : 0;
                  return len(pa - ba * t) - h;
              });
    }
    void roundRect(float x, float y, float w, float h, float r, Rgb col, float a = 1) {
        P c{x + w * 0.5f, y + h * 0.5f};
        P e{w * 0.5f - r, h * 0.5f - r};
        shape(x, y, x + w, y + h, col, a, [&](float px, float py) {
            float dx = std::fabs(px - c.x) - e.x, dy = std::fabs(py - c.y) - e.y;
            float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
            return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f) - r;
        });
    }
    void triangle(P a, P b, P c, Rgb col, float alpha = 1) {
        // Distance to each edge's line, signed so that the third corner's
        // side is positive; inside is where all three are.
        auto edge = [](P p, P q, P x) {
            P d = norm(q - p);
            return (x.x - p.x) * d.y - (x.y - p.y) * d.x;
        };
        float s = edge(a, b, c) > 0 ? 1.0f : -1.0f;
        shape(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
              std::max({a.y, b.y, c.y}), col, alpha, [&](float x, float y) {
                  P p{x, y};
                  return -std::min({s * edge(a, b, p), s * edge(b, c, p), s * edge(c, a, p)});
              });
    }
    void arrow(P from, P to, float w, Rgb col, float a = 1) {
        P d = norm(to - from), n{-d.y, d.x};
        float head = w * 2.6f;
        P base = to - d * head;
        line(from, base, w, col, a);
        triangle(to, base + n * (head * 0.75f), base - n * (head * 0.75f), col, a);
    }
    void toRgb(std::vector<uint8_t>& out) const {
        out.resize(px.size());
        for (size_t i = 0; i < px.size(); ++i)
            out[i] = static_cast<uint8_t>(std::lround(clamp01(px[i]) * 255.0f));
    }
};

// --- captions ---

class Captions {
public:
    explicit Captions(const char* fontFile) {
        if (!fontFile || TTF_Init() != 0) return;
        font_ = TTF_OpenFont(fontFile, 40);
        outline_ = TTF_OpenFont(fontFile, 40);
        if (outline_) TTF_SetFontOutline(outline_, 3);
        if (!font_ || !outline_) std::fprintf(stderr, "guidevideo: no font %s, captions left out\n", fontFile);
    }
    ~Captions() {
        if (font_) TTF_CloseFont(font_);
        if (outline_) TTF_CloseFont(outline_);
        if (TTF_WasInit()) TTF_Quit();
    }
    // Centred on x at the top line y, faded by alpha.
    void draw(Canvas& cv, const std::string& text, float cx, float y, float alpha) const {
        if (!font_ || !outline_ || alpha <= 0) return;
        put(cv, outline_, text, cx, y - 3, hex(0x27374D), alpha);
        put(cv, font_, text, cx, y, hex(0xFFFFFF), alpha);
    }

private:
    static void put(Canvas& cv, TTF_Font* f, const std::string& text, float cx, float y, Rgb col, float alpha) {
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s) return;
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (!c) return;
        int x0 = static_cast<int>(cx - c->w * 0.5f), y0 = static_cast<int>(y);
        for (int j = 0; j < c->h; ++j) {
            const uint8_t* row = static_cast<const uint8_t*>(c->pixels) + j * c->pitch;
            for (int i = 0; i < c->w; ++i) cv.blend(x0 + i, y0 + j, col, alpha * row[i * 4 + 3] / 255.0f);
        }
        SDL_FreeSurface(c);
    }
    TTF_Font* font_ = nullptr;
    TTF_Font* outline_ = nullptr;
};

// --- the story ---

// World points are pixels with y down; the camera scrolls up as the
// character climbs.
const P kHolds[] = {{420, 300}, {575, 175}, {420, 45}, {590, -85}};

struct Grab {
    double time;   // when the hand closes on the hold
    double reach;  // when it starts reaching for it
    int hand;      // 0 left, 1 right
    int hold;
};
const Grab kGrabs[] = {{-10, -10, 0, 0}, {3.2, 1.5, 1, 1}, {5.9, 4.5, 0, 2}, {8.2, 6.8, 1, 3}};
constexpr int kGrabCount = 4;

constexpr float kArm = 118;      // hold to body centre when hanging
constexpr float kBodyR = 34;
constexpr float kHeadR = 24;
constexpr float kHandR = 11;

struct Pose {
    P body;
    P hands[2];
    int holding = 0;       // the hand that holds
    P reachDir;            // joystick direction, zero at rest
    float reachAmount = 0; // 0..1 how far the joystick is pushed
    bool grabHeld = false;
    double sinceGrab = 99; // seconds since the last grab closed
};

int currentGrab(double t) {
    int g = 0;
    for (int i = 0; i < kGrabCount; ++i)
        if (kGrabs[i].time <= t) g = i;
    return g;
}

// The body hangs from the holding hand and swings like a damped pendulum
// that starts where the previous swing left it.
P bodyAt(double t) {
    int g = currentGrab(t);
    P pivot = kHolds[kGrabs[g].hold];
    if (g == 0) {
        float a = 0.18f * std::sin(static_cast<float>(t) * 2.4f);
        return pivot + P{std::sin(a) * kArm, std::cos(a) * kArm};
    }
    double t0 = kGrabs[g].time;
    P start = bodyAt(t0 - 1e-4);
    P rel = start - pivot;
    float r0 = len(rel);
    float a0 = std::atan2(rel.x, rel.y);  // angle from straight down
    float s = static_cast<float>(t - t0);
    float a = a0 * std::cos(s * 3.2f) * std::exp(-s * 1.1f);
    float r = r0 + (kArm - r0) * smooth(s / 0.45f);
    return pivot + P{std::sin(a) * r, std::cos(a) * r};
}

Pose poseAt(double t) {
    Pose p;
    int g = currentGrab(t);
    p.holding = kGrabs[g].hand;
    p.body = bodyAt(t);
    p.sinceGrab = t - kGrabs[g].time;
    p.hands[p.holding] = kHolds[kGrabs[g].hold];
    int free = 1 - p.holding;
    // The free hand dangles beside the body unless it reaches for the next hold.
    float side = free == 0 ? -1.0f : 1.0f;
    P rest = p.body + P{side * 44, 30 + 4 * std::sin(static_cast<float>(t) * 3.0f)};
    P hand = rest;
    if (g + 1 < kGrabCount) {
        const Grab& next = kGrabs[g + 1];
        P target = kHolds[next.hold];
        float k = static_cast<float>(std::clamp((t - next.reach) / (next.time - next.reach), 0.0, 1.0));
        hand = lerpP(rest, target, smooth(k));
        p.reachDir = norm(target - p.body);
        p.reachAmount = std::min(ramp(t, next.reach - 0.3, next.reach), 1.0f - ramp(t, next.time, next.time + 0.3));
        p.grabHeld = t > next.time - 0.25;
    }
    p.hands[free] = hand;
    if (p.sinceGrab < 0.5) p.grabHeld = true;
    return p;
}

float cameraY(double t) {
    // Eases from one hold's height to the next after each grab.
    float y = kHolds[0].y;
    for (int i = 1; i < kGrabCount; ++i)
        y += (kHolds[kGrabs[i].hold].y - kHolds[kGrabs[i - 1].hold].y) * ramp(t, kGrabs[i].time - 0.4, kGrabs[i].time + 1.0);
    return y - 250;
}

void drawBackground(Canvas& cv, float camY) {
    Rgb top = hex(0x7EC8F2), bottom = hex(0xDDF3FF);
    for (int y = 0; y < kHeight; ++y) {
        Rgb c = mix(top, bottom, static_cast<float>(y) / kHeight);
        float* row = &cv.px[static_cast<size_t>(y) * kWidth * 3];
        for (int x = 0; x < kWidth; ++x) {
            row[x * 3] = c.r;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.b;
        }
    }
    // Clouds drift with a little parallax.
    const P clouds[] = {{120, 90}, {760, 140}, {300, 380}, {850, 420}, {600, -150}};
    for (P c : clouds) {
        P s{c.x, c.y - camY * 0.3f - 60};
        s.y = std::fmod(s.y + 1200.0f, 700.0f) - 80;
        for (int i = 0; i < 4; ++i)
            cv.circle(s + P{i * 26.0f - 39, (i % 2) * -10.0f}, 26 + (i % 2) * 8, hex(0xFFFFFF), 0.85f);
    }
    // Hills at the foot of the climb.
    float hillY = 560 - camY;
    cv.circle(P{200, hillY + 260}, 360, hex(0x8FD694));
    cv.circle(P{760, hillY + 300}, 420, hex(0x7BC67F));
}

void drawHold(Canvas& cv, P at, bool flag) {
    cv.roundRect(at.x - 70, at.y - 6, 140, 26, 11, hex(0x6B4A2F));
    cv.roundRect(at.x - 66, at.y - 4, 132, 18, 8, hex(0xA8754B));
    cv.line(P{at.x - 50, at.y + 2}, P{at.x + 40, at.y + 2}, 3, hex(0xC99364));
    if (flag) {
        cv.line(at + P{30, -4}, at + P{30, -120}, 6, hex(0x5B5B5B));
        cv.triangle(at + P{33, -118}, at + P{33, -70}, at + P{95, -94}, hex(0xFF5A5F));
    }
}

void drawCharacter(Canvas& cv, const Pose& p, P cam, float blink) {
    P body = p.body - cam;
    P head = body + P{0, -kBodyR - kHeadR + 12};
    P shoulder[2] = {body + P{-26, -16}, body + P{26, -16}};
    Rgb arm = hex(0x3B2F4A);
    for (int i = 0; i < 2; ++i) cv.line(shoulder[i], p.hands[i] - cam, 9, arm);
    cv.circle(body, kBodyR + 3, hex(0x3B2F4A));
    cv.circle(body, kBodyR, hex(0xFF8C42));
    cv.circle(body + P{-8, -8}, 12, hex(0xFFB07A), 0.6f);
    cv.circle(head, kHeadR + 3, hex(0x3B2F4A));
    cv.circle(head, kHeadR, hex(0xFFD3A5));
    // Eyes look where the hand reaches.
    P look = p.reachDir * 3.0f;
    for (float s : {-1.0f, 1.0f}) {
        P e = head + P{s * 9, -2};
        cv.circle(e, 6.5f, hex(0xFFFFFF));
        if (blink < 0.5f)
            cv.circle(e + look, 3.5f, hex(0x222222));
        else
            cv.line(e + P{-5, 0}, e + P{5, 0}, 2.5f, hex(0x222222));
    }
    cv.line(head + P{-6, 10}, head + P{6, 10}, 3, hex(0xC0504D));
    for (int i = 0; i < 2; ++i) {
        P h = p.hands[i] - cam;
        cv.circle(h, kHandR + 3, hex(0x3B2F4A));
        cv.circle(h, kHandR, i == p.holding ? hex(0xFFF07A) : hex(0xFFD3A5));
    }
}

void drawJoystick(Canvas& cv, const Pose& p, float show) {
    P c{150, 420};
    cv.circle(c, 92, hex(0x27374D), 0.25f * show);
    cv.ring(c, 92, 5, hex(0xFFFFFF), 0.7f * show);
    P knob = c + p.reachDir * (58.0f * p.reachAmount);
    cv.circle(knob, 40, hex(0xFFFFFF), 0.85f * show);
    cv.circle(knob, 30, hex(0xDDE7F0), 0.85f * show);
    if (p.reachAmount > 0.05f)
        cv.arrow(c, c + p.reachDir * (125.0f * p.reachAmount), 10, hex(0xFFC53D), 0.95f * show);
}

void drawGrabButton(Canvas& cv, const Pose& p, float show, double t) {
    P c{810, 420};
    float pressed = p.grabHeld ? 1.0f : 0.0f;
    float r = 70 - 6 * pressed;
    cv.circle(c, r + 6, hex(0x27374D), 0.35f * show);
    cv.circle(c, r, pressed ? hex(0x6BD66F) : hex(0xFFFFFF), 0.85f * show);
    // A hand icon: palm and fingers.
    Rgb ink = hex(0x27374D);
    cv.circle(c + P{0, 10}, 20, ink, 0.9f * show);
    for (int i = 0; i < 4; ++i)
        cv.line(c + P{-15.0f + i * 10, 0}, c + P{-15.0f + i * 10, -26.0f + std::abs(i - 1.5f) * 4}, 8, ink, 0.9f * show);
    if (p.sinceGrab < 0.6) {
        float k = static_cast<float>(p.sinceGrab / 0.6);
        cv.ring(c, r + 10 + 40 * k, 6, hex(0x6BD66F), (1 - k) * show);
    }
    (void)t;
}

// The sponsored clip of the sandbox ads: the climb and the flag of the guide
// animation (from kTrailerStart on) with a trailer's captions.
constexpr double kTrailerStart = 3.5;

void drawFrame(Canvas& cv, const Captions& cap, double t, bool trailer = false) {
    float camY = cameraY(t);
    P cam{0, camY};
    drawBackground(cv, camY);
    for (int i = 0; i < 4; ++i) drawHold(cv, kHolds[i] - cam, i == 3);

    Pose pose = poseAt(t);
    // A flash where a hand closes.
    int g = currentGrab(t);
    if (g > 0 && pose.sinceGrab < 0.4) {
        float k = static_cast<float>(pose.sinceGrab / 0.4);
        P at = kHolds[kGrabs[g].hold] - cam;
        cv.ring(at, 14 + 30 * k, 5, hex(0xFFFFFF), 1 - k);
    }
    float blink = std::fmod(static_cast<float>(t), 2.7f) < 0.12f ? 1.0f : 0.0f;
    drawCharacter(cv, pose, cam, blink);

    float ui = window(t, 0.4, 8.6, 0.4);
    drawJoystick(cv, pose, ui);
    drawGrabButton(cv, pose, ui, t);

    // Hints point at the controls while they are first explained.
    float hint1 = window(t, 1.0, 3.4);
    cv.arrow(P{150, 250}, P{150, 310}, 10, hex(0xFFE066), hint1);
    float hint2 = window(t, 2.6, 5.0);
    cv.arrow(P{810, 250}, P{810, 330}, 10, hex(0xFFE066), hint2);

    if (trailer) {
        cap.draw(cv, "Clamber: swing, grab, climb!", kWidth * 0.5f, 28, window(t, kTrailerStart, 7.0));
        cap.draw(cv, "64 levels to the top", kWidth * 0.5f, 28, window(t, 7.0, 8.6));
        cap.draw(cv, "Play it now!", kWidth * 0.5f, 28, window(t, 8.6, kLength + 1));
    } else {
        cap.draw(cv, "Drag the left side to reach", kWidth * 0.5f, 28, window(t, 0.5, 3.0));
        cap.draw(cv, "Hold the right side to grab", kWidth * 0.5f, 28, window(t, 3.0, 5.6));
        cap.draw(cv, "Climb hand over hand", kWidth * 0.5f, 28, window(t, 5.6, 8.4));
        cap.draw(cv, "Reach the flag to win!", kWidth * 0.5f, 28, window(t, 8.4, kLength + 1));
    }

    // Stars burst from the flag at the end.
    if (t > 8.6) {
        P flag = kHolds[3] - cam + P{62, -100};
        for (int i = 0; i < 3; ++i) {
            float k = easeOutBack(static_cast<float>((t - 8.6 - i * 0.25) / 0.5));
            if (k <= 0) continue;
            P at = flag + P{(i - 1) * 95.0f * k, 20.0f - 30.0f * k};
            float r = 26 * k;
            P pts[10];
            for (int j = 0; j < 10; ++j) {
                float a = -1.5708f + j * 0.6283f;
                float rr = j % 2 ? r * 0.45f : r;
                pts[j] = at + P{std::cos(a) * rr, std::sin(a) * rr};
            }
            for (int j = 0; j < 10; ++j) cv.triangle(at, pts[j], pts[(j + 1) % 10], hex(0xFFD23F));
        }
    }
    // Fade in from and out to black.
    const double first = trailer ? kTrailerStart : 0;
    float fade = std::min(ramp(t, first, first + 0.4), 1.0f - ramp(t, kLength - 0.5, kLength));
    if (fade < 1)
        for (float& v : cv.px) v *= fade;
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = nullptr;
    const char* font = nullptr;
    std::string stills;
    bool trailer = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--stills" && i + 1 < argc)
            stills = argv[++i];
        else if (a == "--trailer")
            trailer = true;
        else if (!out)
            out = argv[i];
        else if (!font)
            font = argv[i];
    }
    if (!out) {
        std::fprintf(stderr, "usage: guidevideo OUT.mp4 [FONT.ttf] [--stills DIR] [--trailer]\n");
        return 2;
    }
    Captions captions(font);
    clamber::VideoEncoder enc;
    if (!enc.open(out, kWidth, kHeight, kFps, 26)) {
        std::fprintf(stderr, "guidevideo: %s\n", enc.error().c_str());
        return 1;
    }
    Canvas cv;
    std::vector<uint8_t> rgb;
    const int first = trailer ? static_cast<int>(kTrailerStart * kFps) : 0;
    int frames = static_cast<int>(kLength * kFps);
    for (int f = first; f < frames; ++f) {
        drawFrame(cv, captions, static_cast<double>(f) / kFps, trailer);
        cv.toRgb(rgb);
        if (!stills.empty() && f % kFps == 0) {
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), kWidth, kHeight, 24, kWidth * 3,
                                                                SDL_PIXELFORMAT_RGB24);
            std::string file = stills + "/still" + std::to_string(f / kFps) + ".png";
            if (s) IMG_SavePNG(s, file.c_str());
            SDL_FreeSurface(s);
        }
        if (!enc.addFrame(rgb.data(), clamber::VideoEncoder::Rgb24)) {
            std::fprintf(stderr, "guidevideo: %s\n", enc.error().c_str());
            return 1;
        }
    }
    if (!enc.finish()) {
        std::fprintf(stderr, "guidevideo: %s\n", enc.error().c_str());
        return 1;
    }
    return 0;
}
