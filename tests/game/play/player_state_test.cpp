/*
 * Drives the player state component through its signals and checks spawning, deaths, lost lives
 * and the victory effect. The fixture writes small signals, templates and a scene into the test's
 * own content folder, then listens on the game channel for lost lives. A test opens the scene
 * under a build index, runs frames until a character should exist, and sends kill requests on the
 * player channel. Index 1 is the guide level, with quick respawns and no limit; the tests at index
 * 5 have three characters to lose.
 */
#include "game/play/player_state.h"

#include "engine/services/log.h"
#include "play_fixture.h"

namespace clamber {
namespace {

class PlayerStateTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        namespace fs = std::filesystem;
        // These files must exist before the channels are loaded below and before a test opens the
        // scene. They lie in the content folder that the world was given first, ahead of the
        // shipped one.
        fs::create_directories(dir_ / "content/signals");
        fs::create_directories(dir_ / "content/templates");
        std::ofstream(dir_ / "content/signals/game.json") << R"({"name": "game"})";
        std::ofstream(dir_ / "content/signals/player.json") << R"({"name": "player"})";
        for (const char* n : {"Guide", "Skin0", "Skin1"})
            std::ofstream(dir_ / "content/templates" / (std::string(n) + ".json"))
                << json{{"name", n}, {"tag", "Player"}}.dump();
        std::ofstream(dir_ / "content/templates/Puff.json") << R"({"name": "Puff"})";
        std::ofstream(dir_ / "content/scenes/level.json") << R"({"objects": [
            {"name": "Victory", "active": false},
            {"name": "PlayerState", "components": [{"type": "PlayerStateCtr",
               "playerSignal": "signals/player.json", "gameSignal": "signals/game.json",
               "playerT": "templates/Guide.json", "players": ["templates/Skin0.json", "templates/Skin1.json"],
               "victoryEffect": "Victory", "deathEffect": "templates/Puff.json"}],
             "children": [{"name": "Respawn", "position": [3, 4, 0]}]}]})";
        player = world->assets().load<SignalChannel>("signals/player.json");
        game = world->assets().load<SignalChannel>("signals/game.json");
        game->add([this](const SignalEvent& e) {
            // The second argument marks a lost life. Global and local events are both counted
            // here.
            if (e.arg(1).as<bool>()) ++livesLost;
        });
    }
    // Loads the scene afresh, so a test may call it repeatedly. The returned pointer belongs to
    // the scene just loaded.
    PlayerStateCtr* open(int buildIndex) {
        world->loadSceneFileNow("scenes/level.json", buildIndex);
        return world->find("PlayerState")->getComponent<PlayerStateCtr>();
    }
    Object* character() { return world->findWithTag("Player"); }
    // A global event with no sender whose first argument asks for the death. The tests run at
    // least one frame before they look at the result.
    void kill() { player->invoke(nullptr, nullptr, true, {true, false, false}); }

    std::shared_ptr<SignalChannel> player, game;
    int livesLost = 0;
};

TEST_F(PlayerStateTest, TheFirstCharacterComesHalfASecondInWithTheChosenSkin) {
    data().set("FashionIndex", 1);
    PlayerStateCtr* ps = open(5);
    // 0.46 s ends just short of the half second and the next 0.1 s passes it, so the spawn is
    // pinned between 0.46 s and 0.56 s.
    run(0.46);
    EXPECT_EQ(character(), nullptr);
    run(0.1);
    ASSERT_NE(character(), nullptr);
    EXPECT_EQ(character()->name(), "Skin1");
    EXPECT_EQ(character()->transform().position(), (Vec3{3, 4, 0}));
    // The first character is already taken from the three, which leaves two.
    EXPECT_EQ(ps->spawnsLeft(), 2);
}

TEST_F(PlayerStateTest, ASkinWithoutACharacterPlaysAsTheFirstSkin) {
    // The scene lists two skins, so 2 is the first index past the end; -1 and 99 cover a negative
    // and a distant one.
    for (int skin : {2, -1, 99}) {
        SCOPED_TRACE(skin);
        data().set("FashionIndex", skin);
        // Created before the scene opens so that the error logged on the way to the spawn is
        // caught.
        LogCapture log;
        open(5);
        run(0.56);
        ASSERT_NE(character(), nullptr);
        EXPECT_EQ(character()->name(), "Skin0");
        EXPECT_TRUE(log.contains(LogLevel::Error, "skin " + std::to_string(skin)));
    }
}

TEST_F(PlayerStateTest, ThreeDeathsReportThreeLostLivesAndLeaveNoCharacter) {
    open(5);
    for (int death = 0; death < 3; ++death) {
        // Enough for the half second wait before each character, the first as well as the
        // respawned ones.
        run(0.6);
        ASSERT_NE(character(), nullptr) << death;
        kill();
        run(0.02);
        EXPECT_NE(world->find("Puff"), nullptr);  // the effect where it died
    }
    // Far longer than a respawn takes, so a fourth character would have appeared by now.
    run(2);
    EXPECT_EQ(livesLost, 3);
    EXPECT_EQ(character(), nullptr);
}

TEST_F(PlayerStateTest, TheGuideLevelRespawnsWithoutLimitOrReports) {
    open(1);
    // Five deaths go past the limit of three that applies at index 5, and 0.14 s is too short for
    // the normal half second wait.
    for (int death = 0; death < 5; ++death) {
        run(0.14);
        ASSERT_NE(character(), nullptr) << death;
        EXPECT_EQ(character()->name(), "Guide");
        kill();
        run(0.02);
    }
    EXPECT_EQ(livesLost, 0);
}

TEST_F(PlayerStateTest, AKillWhilePausedHappensAtOnceAndTheRespawnWaits) {
    open(5);
    run(0.6);
    world->time().timeScale = 0;
    kill();
    kill();  // two requests before a frame: one death
    // Frames still run at time scale 0, and the death is handled in them. The respawn wait counts
    // scaled time, so even the 2 s below do not bring a character back.
    run(0.04);
    EXPECT_EQ(character(), nullptr);
    run(2);
    EXPECT_EQ(character(), nullptr);
    world->time().timeScale = 1;
    run(0.6);
    EXPECT_NE(character(), nullptr);
    EXPECT_EQ(livesLost, 1);
}

TEST_F(PlayerStateTest, UnderTheResultPanelTheCharacterNeitherDiesNorRespawns) {
    // Reuses the fixture's scene and adds a game manager, which listens to the same game signal,
    // so that the win sent below reaches it too.
    json scene = json::parse(std::ifstream(dir_ / "content/scenes/level.json"));
    scene["objects"].push_back({{"name", "GameManager"},
                                {"components", {{{"type", "GameManagerCtr"}, {"gameSignal", "signals/game.json"}}}}});
    std::ofstream(dir_ / "content/scenes/run.json") << scene.dump();
    world->loadSceneFileNow("scenes/run.json", 5);
    run(0.6);
    ASSERT_NE(character(), nullptr);
    game->invoke(nullptr, nullptr, true, {true, false});  // the flag
    run(0.1);
    kill();
    run(1.0);
    // A death followed by a respawn would also leave a character after one second. The checks for
    // lost lives and for the effect rule that out.
    EXPECT_NE(character(), nullptr);
    EXPECT_EQ(livesLost, 0);
    EXPECT_EQ(world->find("Puff"), nullptr);
}

TEST_F(PlayerStateTest, DeathEffectsGoAwayWhenTheyHaveFinished) {
    std::ofstream(dir_ / "content/scenes/level_fx.json") << R"({"objects": [
        {"name": "PlayerState", "components": [{"type": "PlayerStateCtr",
           "playerSignal": "signals/player.json", "gameSignal": "signals/game.json",
           "playerT": "templates/Guide.json", "players": ["templates/Skin0.json"],
           "deathEffect": "templates/effects/death.json"}]}]})";
    world->loadSceneFileNow("scenes/level_fx.json", 1);  // the guide level: deaths without end
    // Objects already marked for destruction can still be in the world's list, so they are left
    // out. Each match adds 1 to the count.
    auto effects = [&] {
        int n = 0;
        for (const auto& o : world->objects()) n += o->getComponent<DeathEffectCtr>() && !o->destroying();
        return n;
    };
    for (int death = 0; death < 4; ++death) {
        run(0.2);
        kill();
        run(0.1);
        EXPECT_EQ(effects(), 1) << "its burst plays where the character died";
        // Waiting until the count is back to 0 ensures that the 1 seen in the next round is that
        // round's own effect.
        run(2.0);
        EXPECT_EQ(effects(), 0) << "and is gone once its particles are";
    }
}

TEST_F(PlayerStateTest, TheVictoryEffectFollowsTheLastGameReport) {
    open(5);
    // Looked up while still inactive, as the scene file sets it, and the same pointer is used
    // after each report.
    Object* victory = world->findByPath("Victory");
    game->invoke(nullptr, nullptr, true, {true, false});
    run(0.02);
    EXPECT_TRUE(victory->activeSelf());
    game->invoke(nullptr, nullptr, false, {false, true});  // not global: ignored
    run(0.02);
    EXPECT_TRUE(victory->activeSelf());
    // A global report whose first argument is false takes the effect away again.
    game->invoke(nullptr, nullptr, true, {false, true});
    run(0.02);
    EXPECT_FALSE(victory->activeSelf());
}

}  // namespace
}  // namespace clamber
