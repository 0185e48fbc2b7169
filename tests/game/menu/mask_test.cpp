#include "engine/prefs/prefs.h"
#include "game/audio/audio_manager.h"
#include "game/menu/full_screen_mask.h"
#include "game/menu/video_player_ctr.h"
#include "../play/play_fixture.h"

namespace clamber {
namespace {

class MaskTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        json scenes = json::array();
        for (int i = 0; i < 66; ++i) scenes.push_back(i == 0 || i == 65 ? json("scenes/empty.json") : json(nullptr));
        std::ofstream(dir_ / "content/build.json") << json{{"scenes", scenes}}.dump();
        world->loadBuildList();
        world->waitForBackgroundLoads = true;
        world->loadSceneNow(0);
        audio = world->createObject("Audio")->addComponent<AudioManager>();
        Object* canvas = world->createObject("LoadIngCanvas");
        mask = canvas->addComponent<FullScreenMask>();
        Object* img = world->createObject("Mask", &canvas->transform());
        mask->image = img->addComponent<Image>()->ref<Image>();
        mask->image->setEnabled(false);
        Object* open = world->createObject("Open", &canvas->transform());
        mask->openImg = open->addComponent<Image>()->ref<Image>();
        mask->loadingItem = world->createObject("Loading", &canvas->transform())->ref();
        mask->loadingItem->setActive(false);
        data().set("MusicToggle", false);
        data().set("SFXToggle", true);
        world->frame(0.02);  // starts: music at half volume, toggles applied
    }
    AudioManager* audio = nullptr;
    FullScreenMask* mask = nullptr;
};

TEST_F(MaskTest, StartingPlaysTheOpeningMusicAndAppliesTheToggles) {
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.5f);
    EXPECT_TRUE(audio->MusicMute());
    EXPECT_FALSE(audio->SoundMute());
}

TEST_F(MaskTest, FadesRunOnUnscaledTime) {
    world->time().timeScale = 0;
    mask->On();
    EXPECT_TRUE(mask->image->enabled());
    EXPECT_TRUE(mask->loadingItem->activeSelf());
    EXPECT_FLOAT_EQ(mask->image->color.a, 0.0f);
    run(0.5);
    EXPECT_GT(mask->image->color.a, 0.3f);  // under way, eased
    EXPECT_LT(mask->image->color.a, 0.95f);
    run(0.6);
    EXPECT_FLOAT_EQ(mask->image->color.a, 1.0f);
    mask->OffOne();
    run(1.1);
    EXPECT_FALSE(mask->image->enabled());
    EXPECT_FALSE(mask->loadingItem->activeSelf());
}

// The transitions silence the music while the screen is masked, then give
// back exactly the player's setting, and never store a mute of their own.
TEST_F(MaskTest, TheMusicSettingHoldsThroughEveryTransition) {
    for (bool musicOn : {false, true}) {
        SCOPED_TRACE(musicOn ? "music on" : "music off");
        data().set("MusicToggle", musicOn);
        audio->MusicMute(!musicOn);
        const int stored = prefs().getInt("Music", -1);
        auto silent = [&] { return audio->music1()->mute() && audio->music2()->mute(); };

        mask->On();  // leaving the menu for a level
        EXPECT_TRUE(silent());
        run(1.1);
        mask->OffOne();  // the level starts: its music plays at once if the player has it on
        EXPECT_EQ(silent(), !musicOn);
        run(1.1);
        EXPECT_EQ(silent(), !musicOn);
        EXPECT_EQ(audio->MusicMute(), !musicOn);
        EXPECT_EQ(prefs().getInt("Music", -1), stored);

        mask->OnAndOff();  // the start screen's way to the menu
        EXPECT_TRUE(silent());
        run(1.3);
        EXPECT_EQ(silent(), !musicOn);
        EXPECT_EQ(prefs().getInt("Music", -1), stored);
    }
}

TEST_F(MaskTest, PlayLoadsTheMenuBehindTheFadeAndActivatesItAfterwards) {
    mask->OnClickPlayBtn();
    ASSERT_TRUE(mask->asyncOperation);
    EXPECT_FALSE(mask->openImg->object().activeSelf());
    EXPECT_TRUE(audio->music2()->mute());  // held silent while the menu music fades in
    run(0.5);
    EXPECT_EQ(world->activeSceneIndex(), 0);  // held back during the fade
    for (int i = 0; i < 200 && world->activeSceneIndex() != 65; ++i) {
        run(0.02);
    }
    EXPECT_EQ(world->activeSceneIndex(), 65);
    EXPECT_GT(world->time().time, 1.1);
    EXPECT_TRUE(audio->MusicMute());  // the music toggle is off
    EXPECT_NE(world->findByPath("LoadIngCanvas"), nullptr);  // the canvas persists
}

TEST_F(MaskTest, ASecondMaskRemovesItself) {
    Object* other = world->createObject("Second");
    other->addComponent<FullScreenMask>();
    Ref<Object> ref = other->ref();
    world->frame(0.02);
    EXPECT_FALSE(ref);
    EXPECT_EQ(FullScreenMask::S(), mask);
}

TEST_F(MaskTest, TheGuideVideoCompletesHeadless) {
    auto* v = world->createObject("Video")->addComponent<VideoPlayerCtr>();
    run(0.1);
    EXPECT_TRUE(v->finished());
}

}  // namespace
}  // namespace clamber
