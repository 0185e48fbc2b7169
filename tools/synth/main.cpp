// The sound generator: writes every music track and sound effect of the
// game as 16-bit mono 44.1 kHz WAV files into OUT_DIR/audio/.
//
//   synth OUT_DIR
//
// Output is the same, byte for byte, on every run. A track that would not
// loop seamlessly, a silent or clipped clip, or a malformed pattern fails
// the run, and so the build.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "music.h"
#include "sfx.h"

namespace synth {

bool writeWav(const std::string& file, const Buffer& b) {
    std::string part = file + ".part";
    std::ofstream f(part, std::ios::binary);
    if (!f) return false;
    auto u32 = [&](uint32_t v) { f.put(static_cast<char>(v)); f.put(static_cast<char>(v >> 8)); f.put(static_cast<char>(v >> 16)); f.put(static_cast<char>(v >> 24)); };
    auto u16 = [&](uint16_t v) { f.put(static_cast<char>(v)); f.put(static_cast<char>(v >> 8)); };
    uint32_t bytes = static_cast<uint32_t>(b.size() * 2);
    f.write("RIFF", 4); u32(36 + bytes); f.write("WAVE", 4);
    f.write("fmt ", 4); u32(16); u16(1); u16(1); u32(kRate); u32(kRate * 2); u16(2); u16(16);
    f.write("data", 4); u32(bytes);
    for (float v : b) {
        long s = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        u16(static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    f.close();
    if (!f) return false;
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    return !ec;
}

}  // namespace synth

namespace {

using namespace synth;

bool patternOk(const char* p) { return std::strlen(p) == 16; }

// What a finished clip must be: audible, not clipped.
std::string checkClip(const Buffer& b) {
    if (b.empty()) return "empty";
    float p = peak(b);
    if (p < 0.05f) return "silent (peak " + std::to_string(p) + ")";
    if (p > 0.99f) return "clipped (peak " + std::to_string(p) + ")";
    for (float v : b)
        if (!std::isfinite(v)) return "not a number in the samples";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: synth OUT_DIR\n");
        return 2;
    }
    std::filesystem::path dir = std::filesystem::path(argv[1]) / "audio";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "synth: cannot make %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    int failures = 0;
    auto emit = [&](const std::string& name, const Buffer& b) {
        std::string why = checkClip(b);
        std::string file = (dir / (name + ".wav")).string();
        if (!why.empty()) {
            std::fprintf(stderr, "synth: %s: %s\n", name.c_str(), why.c_str());
            ++failures;
        } else if (!writeWav(file, b)) {
            std::fprintf(stderr, "synth: cannot write %s\n", file.c_str());
            ++failures;
        }
    };

    for (const Song& s : gameSongs()) {
        for (const char* p : {s.bassLine, s.kick, s.snare, s.hat, s.perc})
            if (!patternOk(p)) {
                std::fprintf(stderr, "synth: %s: pattern \"%s\" is not 16 steps\n", s.name.c_str(), p);
                return 1;
            }
        if (s.prog.empty() || (s.bars != 8 && s.bars != 16)) {
            std::fprintf(stderr, "synth: %s: needs a progression and 8 or 16 bars\n", s.name.c_str());
            return 1;
        }
        Buffer b = renderSong(s);
        master(b, 1.15, 0.89);
        // Seamless: the step from the last sample back to the first is no
        // bigger than the steps inside the track.
        double maxStep = 0;
        for (size_t i = 1; i < b.size(); ++i) maxStep = std::max(maxStep, static_cast<double>(std::fabs(b[i] - b[i - 1])));
        double wrap = std::fabs(b.front() - b.back());
        if (wrap > maxStep + 1e-6) {
            std::fprintf(stderr, "synth: %s: loop point jumps by %.4f\n", s.name.c_str(), wrap);
            ++failures;
        }
        emit(s.name, b);
    }
    for (const Effect& e : gameEffects()) emit(e.name, e.samples);
    return failures ? 1 : 0;
}
