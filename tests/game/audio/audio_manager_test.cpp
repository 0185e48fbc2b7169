/*
 * Drives AudioManager in a bare World with silent clips built in memory and looks at what its
 * sound, music and loop sources hold after each request. The worlds advance through frames(), by
 * default 0.01 s a step, so a wait is a count of frames: 50 are half a second. Mutes are stored
 * through prefs() in a folder named after the process, which SetUp clears and TearDown removes.
 * Prefs or settings that the manager has to find at its start must be written before create().
 */
#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/prefs/prefs.h"
#include "game/audio/audio_manager.h"
#include "game/core/settings.h"

namespace clamber {
namespace {

namespace fs = std::filesystem;

// A silent 16-bit mono WAV of the given length.
std::shared_ptr<AudioClip> makeClip(const std::string& name, double seconds) {
    // Two seconds give 16000 samples and 32000 bytes of data, at two bytes a sample.
    const uint32_t rate = 8000, samples = static_cast<uint32_t>(seconds * rate), data = samples * 2;
    std::vector<uint8_t> b;
    // WAV numbers are little-endian, so the low byte goes first whatever the machine's own order
    // is.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    // The 36 counts what follows the size field besides the samples: 4 bytes of "WAVE", 24 of the
    // format chunk and 8 of the data chunk's header.
    tag("RIFF"); u32(36 + data); tag("WAVE");
    tag("fmt "); u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    tag("data"); u32(data);
    // Zero is silence in signed 16-bit samples.
    b.resize(b.size() + data, 0);
    return AudioClip::fromBytes(name, std::move(b));
}

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("clamber_audio_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // The folder is set before prefs() is used, so that deleteAll() works on the test's own
        // store.
        setDataDir(dir);
        prefs().deleteAll();
        a = makeClip("a", 2);
        b = makeClip("b", 2);
    }
    void TearDown() override {
        // The settings are shared by the whole process, so a volume set in one test would carry
        // into the next. The world goes while prefs() is still open, and the folder goes last.
        settings() = {};
        world.reset();
        prefs().close();
        fs::remove_all(dir);
    }
    AudioManager* create() {
        // A second call reuses the world, which is how two managers come to meet in one. No frame
        // runs here, so a test that reads the manager straight away sees it before its first
        // frame.
        if (!world) world = std::make_unique<World>();
        Object* o = world->createObject("AudioManager");
        return o->addComponent<AudioManager>();
    }
    void frames(int n, double dt = 0.01) {
        for (int i = 0; i < n; ++i) world->frame(dt);
    }
    fs::path dir;
    std::unique_ptr<World> world;
    std::shared_ptr<AudioClip> a, b;
};

// The repeat after 0.03 s is dropped and the one after 0.06 s is played, so the guard's limit lies
// between them. The clips last 2 s, long enough that none ends during the test and the count can
// only grow.
TEST_F(AudioManagerTest, OneShotGuardPerClipOnGameTime) {
    AudioManager* m = create();
    frames(1);
    m->PlaySound(a);
    frames(3);  // 0.03 s
    m->PlaySound(a);
    EXPECT_EQ(m->soundSource()->oneShotsPlaying(), 1u);
    frames(3);  // 0.06 s after the first
    m->PlaySound(a);
    EXPECT_EQ(m->soundSource()->oneShotsPlaying(), 2u);
    m->PlaySound(b);  // another clip is never blocked
    EXPECT_EQ(m->soundSource()->oneShotsPlaying(), 3u);
    world->time().timeScale = 0;
    // These 20 frames are 0.2 s of real time but no game time, so b still counts as just played
    // and the total stays at 3.
    frames(20);
    m->PlaySound(b);  // the game clock stands still
    EXPECT_EQ(m->soundSource()->oneShotsPlaying(), 3u);
    m->PlaySound(nullptr);
}

TEST_F(AudioManagerTest, PlayMusicSwitchesAtOnceUpToATenthOfASecond) {
    AudioManager* m = create();
    m->PlayMusic(a, 0.1f);
    EXPECT_TRUE(m->music2()->isPlaying());  // first request: source 2
    EXPECT_EQ(m->music2()->clip, a);
    EXPECT_FALSE(m->music1()->isPlaying());
    EXPECT_FLOAT_EQ(m->music2()->volume(), 1.0f);
    EXPECT_FLOAT_EQ(m->music1()->volume(), 0.0f);
    // At 0.1 s the switch was immediate; 0.11 s is just over that limit. The sources take turns,
    // so the second request goes to source 1.
    m->PlayMusic(b, 0.11f);  // a cross-fade towards source 1
    EXPECT_TRUE(m->music1()->isPlaying());
    EXPECT_EQ(m->music1()->clip, b);
    EXPECT_TRUE(m->musicFlag());
    m->PlayMusic(nullptr);
    EXPECT_FALSE(m->music1()->isPlaying());
    EXPECT_FALSE(m->music2()->isPlaying());
    EXPECT_EQ(m->music1()->clip, nullptr);
}

TEST_F(AudioManagerTest, CrossFadeIsLinearInRealTimeAndStopsTheOldSourceAFrameLater) {
    AudioManager* m = create();
    // A source's volume is this value times its own fade factor: half way through the fade both
    // play at 0.5 x 0.5 = 0.25.
    m->MusicVolume(0.5f);
    m->PlayMusic(a);
    frames(1);
    world->time().timeScale = 0;  // real time still runs
    m->PlayMusic(b, 1.0f);
    EXPECT_FLOAT_EQ(m->music1()->volume(), 0.0f);
    EXPECT_FLOAT_EQ(m->music2()->volume(), 0.5f);
    frames(50);  // 0.5 s of real time
    EXPECT_NEAR(m->music1()->volume(), 0.25f, 0.01f);
    EXPECT_NEAR(m->music2()->volume(), 0.25f, 0.01f);
    frames(50);  // the end: new source full, old at 0 and still playing
    EXPECT_FLOAT_EQ(m->music1()->volume(), 0.5f);
    EXPECT_FLOAT_EQ(m->music2()->volume(), 0.0f);
    EXPECT_TRUE(m->music2()->isPlaying());
    frames(1);
    EXPECT_FALSE(m->music2()->isPlaying());
    EXPECT_TRUE(m->music1()->isPlaying());
}

TEST_F(AudioManagerTest, ARequestForTheCurrentClipStopsARunningFadeWhereItIs) {
    AudioManager* m = create();
    m->PlayMusic(a);
    m->PlayMusic(b, 1.0f);
    // About 0.31 of the one-second fade is done here, hence a factor above 0.2 for the incoming
    // source.
    frames(31);
    float f1 = m->musicFactor1(), f2 = m->musicFactor2();
    EXPECT_GT(f1, 0.2f);
    m->PlayMusic(b, 1.0f);  // b is current: the fade stops, nothing restarts
    frames(100);
    EXPECT_FLOAT_EQ(m->musicFactor1(), f1);
    EXPECT_FLOAT_EQ(m->musicFactor2(), f2);
    EXPECT_TRUE(m->music2()->isPlaying());
    // The halted factors are not carried on: the outgoing source 1 jumps to 1 and the incoming
    // source 2 to 0 before the fade moves.
    m->PlayMusic(a, 1.0f);  // a new fade sets its own factors at once
    EXPECT_FLOAT_EQ(m->musicFactor1(), 1.0f);
    EXPECT_FLOAT_EQ(m->musicFactor2(), 0.0f);
    EXPECT_EQ(m->music2()->clip, a);
}

TEST_F(AudioManagerTest, LoopingSoundsById) {
    AudioManager* m = create();
    m->SoundVolume(0.3f);
    m->PlayLoopSound("wind", a);
    m->PlayLoopSound("wind", b);  // already playing: neither restarted nor changed
    EXPECT_EQ(m->loopCount(), 1u);
    AudioSource* s = m->loopSource("wind");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->clip, a);
    EXPECT_TRUE(s->loop);
    EXPECT_FLOAT_EQ(s->volume(), 0.3f);
    // The sources are counted before the stop, and the frame after it lets the removal take
    // effect. Stopping an id that is not playing changes nothing.
    size_t sources = m->object().getComponents<AudioSource>().size();
    m->StopLoopSound("wind");
    m->StopLoopSound("nothing");
    frames(1);
    EXPECT_EQ(m->loopCount(), 0u);
    EXPECT_EQ(m->object().getComponents<AudioSource>().size(), sources - 1);
}

TEST_F(AudioManagerTest, MutesAreReadOnceAndStoredOnEveryWrite) {
    // The values are stored before create() because the manager reads them once.
    prefs().setInt("Sound", 1);
    prefs().setInt("Music", 2);  // anything but 1 is "not muted"
    AudioManager* m = create();
    EXPECT_TRUE(m->SoundMute());
    EXPECT_FALSE(m->MusicMute());
    m->SoundMute(false);
    // The default of -1 tells a stored 0 from a key that was not written.
    EXPECT_EQ(prefs().getInt("Sound", -1), 0);
    m->MusicMute(true);
    EXPECT_TRUE(m->music1()->mute());
    EXPECT_TRUE(m->music2()->mute());
    EXPECT_EQ(prefs().getInt("Music", -1), 1);
}

// The transitions' hold and the player's volume levels lie over what the
// game sets, and store nothing.
TEST_F(AudioManagerTest, TheHoldAndThePlayersLevelsLieOverWhatTheGameSets) {
    settings().musicVolume = 0.5f;
    settings().soundVolume = 0.4f;
    AudioManager* m = create();
    m->MusicVolume(0.5f);
    m->PlayMusic(a);  // on source 2 at factor 1
    // The volume set by the game, the source's factor and the player's level multiply: 0.5 x 1 x
    // 0.5 = 0.25. With the level clamped to 1 below, the same music plays at 0.5.
    EXPECT_FLOAT_EQ(m->music2()->volume(), 0.25f);
    EXPECT_FLOAT_EQ(m->soundSource()->volume(), 0.4f);
    m->PlayLoopSound("wind", b);
    EXPECT_FLOAT_EQ(m->loopSource("wind")->volume(), 0.4f);
    m->MusicLevel(2);  // clamped
    EXPECT_FLOAT_EQ(m->music2()->volume(), 0.5f);
    m->SoundLevel(0);
    EXPECT_FLOAT_EQ(m->soundSource()->volume(), 0.0f);
    // The level silences the source, while the volume the game reads back stays at 1.
    EXPECT_FLOAT_EQ(m->SoundVolume(), 1.0f);

    // Both mute states are tried because lifting the hold has to bring back the game's own choice.
    // During the hold the sources are muted, yet MusicMute() and the stored value keep that
    // choice.
    for (bool muted : {false, true}) {
        m->MusicMute(muted);
        m->HoldMusic(true);
        EXPECT_TRUE(m->music1()->mute() && m->music2()->mute());
        EXPECT_EQ(m->MusicMute(), muted);
        EXPECT_EQ(prefs().getInt("Music", -1), muted ? 1 : 0);
        m->HoldMusic(false);
        EXPECT_EQ(m->music1()->mute(), muted);
        EXPECT_EQ(m->music2()->mute(), muted);
    }
}

TEST_F(AudioManagerTest, ASecondManagerRemovesItself) {
    AudioManager* first = create();
    AudioManager* second = create();
    // A Ref reads as empty once its object is gone, so it can be tested after the frame where the
    // plain pointer could not.
    Ref<Object> secondObject = second->object().ref();
    frames(1);
    EXPECT_EQ(AudioManager::Instance(), first);
    EXPECT_FALSE(secondObject);
}

}  // namespace
}  // namespace clamber
