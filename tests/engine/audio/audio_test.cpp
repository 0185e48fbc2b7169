/*
 * Checks audio clips and sources against small WAV files written for each test and an OGG file
 * from the fixtures folder. The main checks of source state sit in one fixture method, which runs
 * once with the audio device disabled and once with it open, so both modes must give the same
 * playing state, time and one-shot counts. Time moves only through run(), which steps the world in
 * fixed frames, so the expected values follow from the clip lengths and not from the clock.
 */
#include "engine/audio/audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "engine/services/log.h"

namespace clamber::test {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(CLAMBER_SOURCE_DIR) / "tests/engine/audio/fixtures";

// A PCM WAV file of silence.
std::vector<uint8_t> wav(int rate, int channels, int bits, double seconds) {
    // A part of a frame is cut off: 11025 Hz for 0.5 s gives 5512 frames, not 5512.5. The clip is
    // thus slightly shorter than asked, which the length check allows for.
    uint32_t frames = static_cast<uint32_t>(rate * seconds);
    uint32_t data = frames * static_cast<uint32_t>(channels * bits / 8);
    std::vector<uint8_t> b;
    b.reserve(44 + data);
    // WAV numbers are little-endian, so the lowest byte goes first.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i])); };
    // The RIFF size leaves out its own 8 bytes of tag and size: the 44 header bytes less 8 make
    // 36, plus the samples.
    tag("RIFF"); u32(36 + data); tag("WAVE");
    // The format chunk is 16 bytes long, and format 1 is plain PCM.
    tag("fmt "); u32(16); u16(1); u16(static_cast<uint16_t>(channels)); u32(static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: 44100 and 4 for 11025 Hz, two channels and 16 bits.
    u32(static_cast<uint32_t>(rate * channels * bits / 8)); u16(static_cast<uint16_t>(channels * bits / 8));
    u16(static_cast<uint16_t>(bits));
    tag("data"); u32(data);
    // 8-bit WAV samples are unsigned, so silence is the middle value 128; 16-bit samples are
    // signed and rest at 0.
    b.resize(b.size() + data, bits == 8 ? 128 : 0);
    return b;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("clamber_audio_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "sounds");
        write("sounds/half.wav", wav(11025, 2, 16, 0.5));
        write("sounds/quarter.wav", wav(8000, 1, 8, 0.25));
        write("sounds/notes.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
        auto cut = wav(8000, 1, 16, 0.1);
        // Twenty bytes hold the 12-byte RIFF header and the tag and size of the format chunk, so
        // the file ends before any format data.
        cut.resize(20);
        write("sounds/cut.wav", cut);
        // Two content roots: the written sounds are found under dir, tone.ogg under the fixtures.
        world = std::make_unique<World>(std::vector<std::filesystem::path>{dir, kFixtures});
    }
    void TearDown() override {
        // The world goes before the folder its assets were loaded from.
        world.reset();
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    AudioSource* source() { return world->createObject("Speaker")->addComponent<AudioSource>(); }
    void run(double seconds) {
        // Rounding matters: 0.15 / 0.05 can come out just below 3 in floating point, and
        // truncating it would run one frame too few.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.05)); i < n; ++i) world->frame(0.05);
    }
    // The state checks shared by the silent and the device runs.
    void expectSourceState() {
        auto half = world->assets().load<AudioClip>("sounds/half.wav");
        auto tone = world->assets().load<AudioClip>("tone.ogg");
        AudioSource* s = source();
        EXPECT_FALSE(s->isPlaying());
        s->play();  // no clip
        EXPECT_FALSE(s->isPlaying());

        s->clip = half;
        s->play();
        EXPECT_TRUE(s->isPlaying());
        run(0.4);
        EXPECT_TRUE(s->isPlaying());
        EXPECT_NEAR(s->time(), 0.4, 1e-6);
        s->setMute(true);
        s->setVolume(0.3f);
        EXPECT_TRUE(s->isPlaying());  // mute and volume change what is heard, not the state
        run(0.15);
        // 0.4 s and 0.15 s make 0.55 s, past the end of the half-second clip.
        EXPECT_FALSE(s->isPlaying());

        s->clip = tone;
        s->loop = true;
        s->play();
        run(2);
        EXPECT_TRUE(s->isPlaying());
        // A looping source reports the time within the current pass: 2 s of a 0.75 s clip is 0.5 s
        // into the third.
        EXPECT_NEAR(s->time(), std::fmod(2.0, tone->length()), 1e-3);
        s->stop();
        EXPECT_FALSE(s->isPlaying());

        // One-shots overlap each other and the clip; stop() ends them all.
        s->loop = false;
        s->playOneShot(half);
        run(0.2);
        s->playOneShot(half, 0.5f);
        s->playOneShot(tone);
        EXPECT_EQ(s->oneShotsPlaying(), 3u);
        run(0.35);
        // The first one-shot has run 0.55 s of its 0.5 s and is gone; the other two stand at 0.35
        // s and go on.
        EXPECT_EQ(s->oneShotsPlaying(), 2u);
        s->play();
        s->stop();
        EXPECT_EQ(s->oneShotsPlaying(), 0u);

        // Disabling stops; playOnAwake plays whenever the source is enabled.
        s->play();
        s->setEnabled(false);
        EXPECT_FALSE(s->isPlaying());
        AudioSource* awake = world->createObject("Awake")->addComponent<AudioSource>();
        // Switched off first, so that the clip and playOnAwake are in place when enabling starts
        // the playback.
        awake->setEnabled(false);
        awake->clip = half;
        awake->playOnAwake = true;
        awake->setEnabled(true);
        EXPECT_TRUE(awake->isPlaying());
    }

    std::filesystem::path dir;
    std::unique_ptr<World> world;
};

TEST_F(AudioTest, ClipsKnowTheirLengthAndKeepTheirNumber) {
    struct Case {
        const char* path;
        double length;
        int rate, channels;
    };
    const Case cases[] = {
        {"sounds/half.wav", 0.5, 11025, 2},
        {"sounds/quarter.wav", 0.25, 8000, 1},
        {"tone.ogg", 0.75, 22050, 1},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases) {
        auto clip = world->assets().load<AudioClip>(c.path);
        EXPECT_NEAR(clip->length(), c.length, 1e-3) << c.path;
        EXPECT_EQ(clip->frequency(), c.rate) << c.path;
        EXPECT_EQ(clip->channels(), c.channels) << c.path;
        // Loading the same path again must give the same id, while different files get different
        // ones.
        EXPECT_EQ(world->assets().load<AudioClip>(c.path)->id(), clip->id());
        ids.push_back(clip->id());
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);

    for (const char* bad : {"sounds/notes.txt", "sounds/cut.wav"}) {
        try {
            world->assets().load<AudioClip>(bad);
            ADD_FAILURE() << "loaded " << bad;
        } catch (const ContentError& e) {
            // The error carries the path as it was asked for, not the full path on disk.
            EXPECT_EQ(e.file, bad);
        }
    }
}

// Loading a bad clip directly throws, but building objects from content logs the error, leaves the
// field empty and carries on.
TEST_F(AudioTest, ABrokenSoundInContentIsLeftSilentAndTheRestLoads) {
    LogCapture cap;
    BuiltObjects built = buildObjects(*world, world->assets(), json::parse(R"([
        {"name": "Speaker", "components": [{"type": "AudioSource", "clip": "sounds/cut.wav", "loop": true}]}])"),
                                      "scenes/x.json");
    ASSERT_EQ(built.roots.size(), 1u);
    auto* s = built.roots[0]->getComponent<AudioSource>();
    EXPECT_FALSE(s->clip);
    EXPECT_TRUE(s->loop) << "the fields after the broken one are set";
    EXPECT_TRUE(cap.contains(LogLevel::Error, "scenes/x.json: object 'Speaker', field 'AudioSource.clip'"));
    EXPECT_TRUE(cap.contains(LogLevel::Error, "sounds/cut.wav"));
}

TEST_F(AudioTest, SourcesKeepTheirStateWithoutADevice) {
    // The device is one instance shared by the tests, so it is switched on again at the end.
    AudioDevice::instance().setEnabled(false);
    expectSourceState();
    AudioSource* s = source();
    // Volume is clamped to the range 0 to 1.
    for (auto [in, out] : {std::pair{-1.0f, 0.0f}, {0.25f, 0.25f}, {3.0f, 1.0f}}) {
        s->setVolume(in);
        EXPECT_EQ(s->volume(), out);
    }
    AudioDevice::instance().setEnabled(true);
}

TEST_F(AudioTest, SourcesKeepTheSameStateWithADevice) {
    // The last argument 0 keeps a driver that the environment already names.
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // SDL's device that plays into nothing
    if (!AudioDevice::instance().ensureOpen()) GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    expectSourceState();
    // With the device open, both the WAV and the OGG clip must have a chunk.
    EXPECT_NE(world->assets().load<AudioClip>("sounds/half.wav")->chunk(), nullptr);
    EXPECT_NE(world->assets().load<AudioClip>("tone.ogg")->chunk(), nullptr);
}

}  // namespace
}  // namespace clamber::test
