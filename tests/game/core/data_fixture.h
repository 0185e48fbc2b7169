// A world with the shipped content and a data folder of its own, for the
// tests of the game data store.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "engine/app/app.h"
#include "engine/graph/blackboard.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/world.h"
#include "game/core/game_data_manager.h"

namespace clamber {

class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "clamber-data-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        setDataDir(dir_);
        world = newWorld();
    }
    void TearDown() override {
        world.reset();
        prefs().close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    static std::unique_ptr<World> newWorld() {
        // The generated overlay too: the loading canvas that start-up creates plays generated sounds.
        return std::make_unique<World>(std::vector<std::filesystem::path>{
            std::filesystem::path(CLAMBER_SOURCE_DIR) / "content", std::filesystem::path(CLAMBER_GENERATED_CONTENT)});
    }
    // A copy of the shipped resource, as start-up makes it.
    GameDataManager* create() {
        Object* o = world->instantiate(*world->loadResource("GlobalInitialize/GameDataManager"));
        // Also a copy that is already being destroyed (getComponent skips those).
        for (auto& c : o->components())
            if (auto* gd = dynamic_cast<GameDataManager*>(c.get())) return gd;
        return nullptr;
    }
    Blackboard& board() { return *GameDataManager::S()->blackboard; }
    static std::string record() { return prefs().getString("PlayerDataSlot1"); }
    // The stored record read back into a blackboard of its own.
    static std::unique_ptr<Blackboard> saved() {
        auto b = std::make_unique<Blackboard>();
        EXPECT_TRUE(b->deserialize(record())) << record();
        return b;
    }

    std::unique_ptr<World> world;

private:
    std::filesystem::path dir_;
};

}  // namespace clamber
