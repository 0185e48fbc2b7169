// A world with the shipped content, its own data folder and the data store,
// in which a test opens an empty scene under any build index.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "engine/app/app.h"
#include "engine/graph/blackboard.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/world.h"
#include "game/core/game_data_manager.h"
#include "game/play/body.h"

namespace clamber {

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "clamber-play-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        setDataDir(dir_ / "data");
        std::filesystem::create_directories(dir_ / "content/scenes");
        std::ofstream(dir_ / "content/scenes/empty.json") << R"({"objects": []})";
        world = std::make_unique<World>(std::vector<std::filesystem::path>{
            dir_ / "content", std::filesystem::path(CLAMBER_SOURCE_DIR) / "content"});
        world->instantiate(*world->loadResource("GlobalInitialize/GameDataManager"));
    }
    void TearDown() override {
        world.reset();
        prefs().close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void openScene(int buildIndex) { world->loadSceneFileNow("scenes/empty.json", buildIndex); }
    Blackboard& data() { return *GameDataManager::S()->blackboard; }
    StringList& records() { return *data().getList("LevelRecords"); }
    void run(double seconds, double dt = 0.02) {
        for (double t = 0; t < seconds - 1e-9; t += dt) world->frame(dt);
    }

    // A character without the physics engine: a body and two hands whose
    // grab joints are off; tests move the hands and report contacts by hand.
    struct BareCharacter {
        BodyBhr* body;
        HandBhr* left;
        HandBhr* right;
    };
    BareCharacter makeBareCharacter() {
        Object* b = world->createObject("Body");
        BareCharacter c{b->addComponent<BodyBhr>(), nullptr, nullptr};
        for (HandBhr** h : {&c.left, &c.right}) {
            Object* o = world->createObject(h == &c.left ? "Left" : "Right", &b->transform());
            *h = o->addComponent<HandBhr>();
            (*h)->j = o->addComponent<HingeJoint2D>()->ref<HingeJoint2D>();
            (*h)->j->setEnabled(false);
            (*h)->bodyBhr = c.body->ref<BodyBhr>();
        }
        c.left->otherHand = c.right->ref<HandBhr>();
        c.right->otherHand = c.left->ref<HandBhr>();
        c.body->leftHandBhr = c.left->ref<HandBhr>();
        c.body->rightHandBhr = c.right->ref<HandBhr>();
        return c;
    }

    std::unique_ptr<World> world;
    std::filesystem::path dir_;
};

}  // namespace clamber
