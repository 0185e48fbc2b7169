// The climbing bot: plays the current level the way a player does, to prove
// that it can be won and to show how.
//
//   clamber --headless --autoplay --scene 3 --frames 7200 --record level03.json
//
// It uses the player's controls only: J (the grab control) and W/A/S/D
// (steering), fed through the game's input like keys from the keyboard, so
// the character is moved by nothing but its own hands. It sees what the
// screen shows: the walls, holds, hazards, the flag and the collectibles
// (RouteMap), the character's body and hands and whether a hand holds, the
// hearts, the clock and the flag's progress.
//
// How it decides. The game runs the same way every time from the same
// state, so at each decision the bot forks copies of the game
// (engine/app/sandbox.h), each trying one input for up to
// `kLongestMove` frames (steering one of eight ways or not at all, with the
// grab control held or released), stopping early when a hand takes a new
// hold. Each copy then lets the character settle and scores where it ended
// up: the RouteMap's cost to the goal, plus a little for places it has been
// before (so it tries something new when stuck), with death the worst and
// winning the best. The bot plays the best input in the game itself and
// decides again where that input ended.
//
// Outcomes (the exit code of an autoplay run):
//   0  the level was won: the result panel shows a passed level
//   3  not won: --frames ran out, the last life was lost, or the bot found
//      no progress for `kGiveUpSeconds` of game time
//
// Options:
//   --autoplay      the bot plays the level
//   --no-grab       the grab control stays released throughout
//   --record FILE   writes the bot's inputs as a scenario (docs/automation.md)
//                   that replays the run and checks the level record
//
// In a window the bot plays at the normal pace: each frame is 1/60 s of game
// time, as in the copies it tries.
//
// "Watch how": left idle on the start screen, the game lets the bot show a
// level (WatchHowCtr on the start scene). The demo ends, back on the start
// screen, when the player touches the screen or presses a key of theirs, or
// soon after the bot reaches the flag, before the level's result is saved:
// a demo wins no record.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/app/app.h"
#include "engine/scene/world.h"

namespace clamber {

struct BotOptions {
    bool autoplay = false;
    bool noGrab = false;
    std::filesystem::path record;  // empty: none
    bool demo = false;             // "watch how": ends on the start screen, not the run
};

// Runs the bot in the loaded level; the app calls it before every frame.
std::unique_ptr<AppDriver> makeClimbBot(World& world, const BotOptions& options);

// On the start screen: after `idleSeconds` without input, in a window, the
// bot shows level `scene` as a demo.
class WatchHowCtr : public Component {
public:
    float idleSeconds = 20;
    int scene = 2;

    void onStart() override;
    void onUpdate() override;

private:
    float idle_ = 0;
};

}  // namespace clamber
