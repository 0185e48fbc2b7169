// The player's settings in the preference store: kept across a restart and
// applied at start-up, bad values named and left at their defaults, keys
// bound one action each.
#include "data_fixture.h"
#include "engine/services/log.h"
#include "engine/services/window.h"
#include "game/audio/audio_manager.h"
#include "game/core/settings.h"
#include "game/core/startup.h"

namespace clamber {
namespace {

class SettingsTest : public DataTest {
protected:
    void TearDown() override {
        settings() = {};
        requestFullscreen(false);
        takeFullscreenRequest();
        DataTest::TearDown();
    }
};

TEST_F(SettingsTest, SettingsSurviveARestartAndApplyAtStart) {
    Settings& s = settings();
    s.musicVolume = 0.3f;
    s.soundVolume = 0.75f;
    s.controlType = ControlType::PlayerType;
    s.toggleGrab = true;
    s.leftHanded = true;
    s.fullscreen = true;
    ASSERT_TRUE(s.bind(Action::Grab, Key::Space));
    ASSERT_TRUE(s.bind(Action::Up, Key::Up));
    ASSERT_TRUE(s.save(prefs()));
    const Settings chosen = s;

    // A new run: nothing in memory, the store closed and opened again.
    world = newWorld();
    prefs().close();
    settings() = {};
    takeFullscreenRequest();
    Startup::Initialize(*world);
    EXPECT_EQ(settings(), chosen);
    EXPECT_EQ(takeFullscreenRequest(), std::optional<bool>(true));
    AudioManager* audio = AudioManager::Instance();
    ASSERT_TRUE(audio);
    EXPECT_FLOAT_EQ(audio->MusicLevel(), 0.3f);
    EXPECT_FLOAT_EQ(audio->SoundLevel(), 0.75f);
    EXPECT_EQ(prefs().getString("Settings.Key.Grab"), "Space");
    EXPECT_EQ(prefs().getInt("Settings.ControlType", -1), 2);
}

TEST_F(SettingsTest, ABadValueKeepsItsDefaultAndIsNamed) {
    struct Case {
        const char* key;
        std::variant<long long, std::string> value;
    };
    const Case bad[] = {
        {"Settings.MusicVolume", 101LL},      {"Settings.SoundVolume", std::string("loud")},
        {"Settings.ControlType", 3LL},        {"Settings.ToggleGrab", -1LL},
        {"Settings.Key.Grab", std::string("NoSuchKey")}, {"Settings.Key.Up", 7LL},
        {"Settings.Key.Left", std::string("Escape")},
    };
    for (const Case& c : bad) {
        if (auto* i = std::get_if<long long>(&c.value)) prefs().setInt(c.key, static_cast<int>(*i));
        else prefs().setString(c.key, std::get<std::string>(c.value));
    }
    prefs().setInt("Settings.LeftHanded", 1);  // good values beside them are kept
    LogCapture cap;
    Settings s = Settings::load(prefs());
    Settings expected;
    expected.leftHanded = true;
    EXPECT_EQ(s, expected);
    ASSERT_EQ(cap.count(LogLevel::Error), 1u);
    for (const Case& c : bad) EXPECT_TRUE(cap.contains(LogLevel::Error, c.key)) << c.key;
    EXPECT_FALSE(cap.contains(LogLevel::Error, "LeftHanded"));
}

TEST_F(SettingsTest, AKeyDoesOneThing) {
    Settings s;
    EXPECT_TRUE(s.bind(Action::Grab, Key::W));  // W was Up's: Up takes J
    EXPECT_EQ(s.key(Action::Grab), Key::W);
    EXPECT_EQ(s.key(Action::Up), Key::J);
    EXPECT_FALSE(s.bind(Action::Left, Key::Escape));
    EXPECT_FALSE(s.bind(Action::Left, Key::None));
    EXPECT_EQ(s.key(Action::Left), Key::A);
    s.resetKeys();
    EXPECT_EQ(s.keys, Settings::kDefaultKeys);

    // Stored keys that clash still come back one action each.
    prefs().setString("Settings.Key.Down", "W");
    Settings loaded = Settings::load(prefs());
    EXPECT_EQ(loaded.key(Action::Down), Key::W);
    EXPECT_EQ(loaded.key(Action::Up), Key::S);
}

}  // namespace
}  // namespace clamber
