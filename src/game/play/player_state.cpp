/*
 * Takes a level's character through spawning, death and respawning. The signal handlers only
 * record flags; onUpdate acts on them once a frame, starting a delayed spawn routine when no
 * object tagged Player exists and destroying the character on a kill request. isReborn is the
 * latch between the two: it is cleared when a routine starts and set again by created() when the
 * routine ends, so one absence starts one spawn. The death effect is a separate component that
 * tints and plays its particles, then destroys itself.
 */
#include "game/play/player_state.h"

#include "engine/render/camera_follow.h"
#include "engine/services/log.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_data_manager.h"
#include "game/play/game_manager.h"

namespace clamber {

// Shared by the spawn and the death effect, so both follow the same skin. Without game data or a
// blackboard it gives 0, the first skin.
static int fashionIndex() {
    GameDataManager* data = GameDataManager::S();
    Blackboard* bb = data ? data->blackboard.get() : nullptr;
    return bb ? bb->get<int>("FashionIndex") : 0;
}

static void playOneShot(const std::shared_ptr<AudioClip>& clip) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(clip);
}

void PlayerStateCtr::onCreate() {
    if (playerSignal)
        playerConnection_ = playerSignal->subscribe(
            [this](const SignalEvent& e) {
                // A false first argument leaves a pending request standing; only onUpdate clears
                // the flag.
                if (e.global && e.arg(0).as<bool>()) playerSignalFlag = true;
            },
            ref());
    if (gameSignal)
        gameConnection_ = gameSignal->subscribe(
            [this](const SignalEvent& e) {
                // Unlike the kill flag this one follows the latest value, so a later false hides
                // the victory effect again.
                if (e.global) gameSignalFlag = e.arg(0).as<bool>();
            },
            ref());
    // The first child marks the respawn point; without one the spawn routines use this object's
    // own position.
    if (Transform* first = transform().child(0)) respawn = first->object().ref();
}

void PlayerStateCtr::onUpdate() {
    // Under the result panel the character neither dies nor respawns.
    if (GameManagerCtr* level = GameManagerCtr::S.get(); level && level->isOver()) {
        // Dropped here, so that a kill requested under the panel does not stay pending.
        playerSignalFlag = false;
        if (Object* fx = victoryEffect.get()) fx->setActive(gameSignalFlag);
        return;
    }
    const bool noCharacter = world().findWithTag("Player") == nullptr;
    const int scene = world().activeSceneIndex();
    // The guide level, scene 1, leaves hpCount alone, which is why its spawns have no limit.
    if (noCharacter && scene == 1 && isReborn) {
        isReborn = false;
        startRoutine(guideSpawn());
        return;
    }
    if (noCharacter && isReborn && hpCount > 0) {
        // The level's first character uses up a spawn too: hpCount goes from 3 to 2 at once, and
        // after the third spawn it is 0 and this branch stays closed.
        --hpCount;
        isReborn = false;
        startRoutine(spawn());
    }
    if (playerSignalFlag) {
        playerSignalFlag = false;
        // A request while no character lives is dropped.
        if (Object* character = world().findWithTag("Player")) {
            // The effect takes the character's position, so it is placed before the character is
            // destroyed.
            if (deathEffect) world().instantiate(*deathEffect, character->transform().position(), Quat{});
            playOneShot(loseAudio);
            world().destroy(character);
            if (scene != 1) {
                // The first argument is false, so the handler set up in onCreate does not take
                // this for another kill.
                if (playerSignal) playerSignal->invoke(&transform(), nullptr, true, {false, false, false});
                if (gameSignal) gameSignal->invoke(&transform(), nullptr, true, {false, true});
            }
        }
    }
    if (Object* fx = victoryEffect.get()) fx->setActive(gameSignalFlag);
}

// Also called with null when no template could be placed. isReborn is set in that case as well,
// which lets onUpdate start another attempt.
void PlayerStateCtr::created(Object* character) {
    playOneShot(interAudio);
    if (CameraFollow* cam = CameraFollow::find(world())) cam->follow(character);
    isReborn = true;
}

Routine PlayerStateCtr::guideSpawn() {
    co_await wait::seconds(0.1);
    Vec3 at = respawn ? respawn->transform().position() : transform().position();
    Object* character = playerT ? world().instantiate(*playerT, at, Quat{}) : nullptr;
    created(character);
}

Routine PlayerStateCtr::spawn() {
    co_await wait::seconds(0.5);
    int index = fashionIndex();
    // The range is tested before the slot is read, and an empty slot counts as unusable. With two
    // players, -1 and 2 both fail.
    const auto usable = [this](int i) {
        return i >= 0 && i < static_cast<int>(players.size()) && players[static_cast<size_t>(i)];
    };
    // A skin the build has no character for (an edited or newer record)
    // plays as the first skin rather than losing the spawn.
    if (!usable(index)) {
        logError("PlayerStateCtr: no character template for skin " + std::to_string(index) + " (\"FashionIndex\"); skin 0 is used");
        index = 0;
    }
    Object* character = nullptr;
    // Skin 0 can be unusable as well, for example when players is empty; character then stays
    // null.
    if (usable(index)) {
        Vec3 at = respawn ? respawn->transform().position() : transform().position();
        character = world().instantiate(*players[static_cast<size_t>(index)], at, Quat{});
    }
    created(character);
}

CLAMBER_COMPONENT(PlayerStateCtr, "PlayerStateCtr") {
    type.field("playerSignal", &PlayerStateCtr::playerSignal)
        .field("gameSignal", &PlayerStateCtr::gameSignal)
        .field("playerT", &PlayerStateCtr::playerT)
        .field("players", &PlayerStateCtr::players)
        .field("victoryEffect", &PlayerStateCtr::victoryEffect)
        .field("deathEffect", &PlayerStateCtr::deathEffect)
        .field("loseAudio", &PlayerStateCtr::loseAudio)
        .field("interAudio", &PlayerStateCtr::interAudio)
        .property("hpCount", &PlayerStateCtr::spawnsLeft);
}

// --- death effect ---

void DeathEffectCtr::onCreate() {
    if (auto* ps = object().getComponent<ParticleSystem>()) particles_ = ps->ref<ParticleSystem>();
}

void DeathEffectCtr::onStart() {
    ParticleSystem* ps = particles_.get();
    if (!ps) return;
    const int index = fashionIndex();
    // The colour is set before play() so that the first particles already carry it; an index
    // outside colors keeps the effect's own colour.
    if (index >= 0 && index < static_cast<int>(colors.size())) ps->startColor = colors[static_cast<size_t>(index)];
    ps->play();
}

void DeathEffectCtr::onUpdate() {
    ParticleSystem* ps = particles_.get();
    // Without a particle system the object goes at its first update.
    if (!ps || !ps->isAlive()) world().destroy(&object());
}

CLAMBER_COMPONENT(DeathEffectCtr, "DeathEffectCtr") { type.field("colors", &DeathEffectCtr::colors); }

}  // namespace clamber
