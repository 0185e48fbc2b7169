// The character's life in a level: created from the chosen skin's template
// at the respawn point, killed on the player signal's request with its
// effect and sound, reported to the level run, and respawned while spawns
// are left (three per level; no limit and no reports in the guide level).
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/graph/signal.h"
#include "engine/ui/particles.h"

namespace clamber {

class PlayerStateCtr : public Component {
public:
    std::shared_ptr<SignalChannel> playerSignal;  // [kill, false, false]
    std::shared_ptr<SignalChannel> gameSignal;    // [victory, life lost]
    std::shared_ptr<Template> playerT;            // the guide level's character
    std::vector<std::shared_ptr<Template>> players;  // one per fashion skin
    Ref<Object> victoryEffect;
    std::shared_ptr<Template> deathEffect;
    std::shared_ptr<AudioClip> loseAudio;
    std::shared_ptr<AudioClip> interAudio;

    int spawnsLeft() const { return hpCount; }

    void onCreate() override;
    void onUpdate() override;

private:
    Routine guideSpawn();
    Routine spawn();
    void created(Object* character);

    bool isReborn = true;
    Ref<Object> respawn;
    int hpCount = 3;
    bool playerSignalFlag = false;
    bool gameSignalFlag = false;
    SignalConnection playerConnection_, gameConnection_;
};

// Tints the death effect's particles with the current skin's colour.
// The effect also removes itself once its particles are gone, so deaths
// do not pile effects up in the level.
class DeathEffectCtr : public Component {
public:
    std::vector<Color> colors;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;

private:
    Ref<ParticleSystem> particles_;
};

}  // namespace clamber
