/*
 * Plays a level by trial: when the current input runs out, decide forks the process once per
 * candidate input, tryMove plays it in the copy, and the parent adopts the input with the lowest
 * score. beforeFrame drives this per frame: it follows the game's signal for wins and lost lives,
 * decides if needed, then presses keys. Scores rest on RouteMap's distance to the goal and on how
 * often a place was visited. Command-line runs end with an exit code and an optional recorded
 * scenario. WatchHowCtr starts the same driver as a demo after idling and restores the save values
 * afterwards.
 */
#include "game/play/bot/bot.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/sandbox.h"
#include "engine/graph/signal.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "engine/ui/ui.h"
#include "game/play/body.h"
#include "game/play/bot/route.h"
#include "game/play/game_manager.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_data_manager.h"
#include "game/menu/full_screen_mask.h"
#include "game/play/level_objects.h"

namespace clamber {

namespace {

// Frame counts refer to the 1/60 s step that tryMove plays, so 45 frames are 0.75 s.
constexpr int kLongestMove = 45;   // frames one tried input lasts at most
constexpr int kShortestMove = 6;   // a new hold ends a tried input only after this
constexpr int kSettle = 20;        // frames a copy lets the character settle before scoring
constexpr double kGiveUpSeconds = 12;
constexpr float kProgress = 0.25f;   // less than this is no progress
constexpr float kVisitCost = 0.3f;   // per earlier decision made near the same place
constexpr float kVisitCell = 0.5f;
constexpr int kAfterWin = 90;        // the result panel saves the record 1.2 s after the report
constexpr int kDemoAfterWin = 50;    // a demo leaves before that
constexpr float kDeath = 1e6f;
constexpr float kWin = -1e6f;
constexpr int kNone = 8;             // no steering

// One input held for a while: a steering direction (0 east, then every 45
// degrees anticlockwise; kNone for none) and the grab control.
struct Move {
    int dir = kNone;
    bool grab = false;
};

// The keys of the controls: J grabs, W/A/S/D steer.
constexpr std::array<Key, 5> kKeys{Key::J, Key::W, Key::A, Key::S, Key::D};

// The result lines up with kKeys by index. Direction 1, north-east, sets entries 4 and 1, which
// are D and W.
std::array<bool, 5> keysOf(Move m) {
    std::array<bool, 5> k{};
    k[0] = m.grab;
    switch (m.dir) {
        case 0: k[4] = true; break;
        case 1: k[4] = k[1] = true; break;
        case 2: k[1] = true; break;
        case 3: k[1] = k[2] = true; break;
        case 4: k[2] = true; break;
        case 5: k[2] = k[3] = true; break;
        case 6: k[3] = true; break;
        case 7: k[3] = k[4] = true; break;
        default: break;
    }
    return k;
}

// Sent through a pipe as raw bytes, so it must stay trivially copyable: no strings, vectors or
// pointers.
struct Outcome {
    float score = kDeath;
    int frames = kShortestMove;
};

BotOptions& botOptions() {
    static BotOptions o;
    return o;
}

class ClimbBot : public AppDriver {
public:
    ClimbBot(World& world, BotOptions options) : world_(world), opt_(std::move(options)) {
        // Nine inputs with the grab control (eight directions and none) and seven without make 16
        // candidates, or 7 under noGrab. decide starts one copy for each, so a longer list makes
        // each decision dearer.
        for (int d = 0; d <= kNone; ++d)
            if (!opt_.noGrab) moves_.push_back({d, true});
        // Released: walking without taking hold of the floor, letting go to drop.
        for (int d : {kNone, 0, 4, 1, 3, 2, 6}) moves_.push_back({d, false});
        // Ties go to the first: keep still rather than wander.
        std::stable_sort(moves_.begin(), moves_.end(), [](Move a, Move b) { return (a.dir == kNone) > (b.dir == kNone); });
    }

    std::optional<int> beforeFrame(World& world, long long frame) override {
        if (done_) return std::nullopt;
        if (!started_) {
            started_ = true;
            bestFrame_ = frame;
        }
        frame_ = frame;
        if (opt_.demo) {
            if (playerTookOver()) return endDemo();
            labelDemo(world);
        }
        watchSignals();
        if (won_) {
            // Steering ends but the grab control stays as it is, so a won character does not drop
            // while the wait runs.
            press({kNone, held_[0]});
            if (frame - wonFrame_ >= (opt_.demo ? kDemoAfterWin : kAfterWin)) return finish(true);
            return std::nullopt;
        }
        if (livesLost_ >= 3) return finish(false);
        BodyBhr* body = BodyBhr::S.get();
        if (!body) {  // between a death and the respawn
            press({kNone, false});
            // Drops what is left of the old input, so the respawned character gets a fresh
            // decision.
            left_ = 0;
            return std::nullopt;
        }
        if (map_.empty()) map_.build(world, &body->object());
        if (left_ <= 0 && map_.inGoal(bodyPosition(*body))) {
            // At the flag: stay put while its bar fills.
            move_ = {kNone, held_[0]};
            // One frame at a time, so the goal is tested again on the next frame. Moving
            // bestFrame_ along keeps the waiting from counting towards giving up.
            left_ = 1;
            bestFrame_ = frame;
        }
        if (left_ <= 0) {
            noteProgress(*body);
            // 12 seconds make 720 frames without progress. noteProgress runs first so that a gain
            // made by the last input still resets the clock.
            if (frame - bestFrame_ > static_cast<long long>(kGiveUpSeconds * 60)) {
                logInfo("autoplay: no way up found; giving up");
                return finish(false);
            }
            decide();
        }
        press(move_);
        --left_;
        return std::nullopt;
    }

    int framesRanOut(World&) override {
        // A demo gives no exit code here, which becomes 0; other runs get 3.
        std::optional<int> code = finish(false);
        return code ? *code : 0;
    }

    bool finished() const override { return done_; }

private:
    // --- the demo ---

    // A touch, a click or a key that the bot does not use.
    bool playerTookOver() const {
        if (input().anyPointerDown()) return true;
        // The bot's own J, W, A, S and D go through the same input(), so listening for those would
        // end the demo by itself.
        for (Key k : {Key::Escape, Key::Space, Key::Enter})
            if (input().getKeyDown(k)) return true;
        return false;
    }

    // The level's title says what this is.
    void labelDemo(World& world) {
        if (labelled_) return;
        if (Object* o = world.findByPath("LevelTitle/Banner/Number"))
            if (Text* t = o->getComponent<Text>()) {
                t->setText("Watch how");
                labelled_ = true;
            }
    }

    std::optional<int> endDemo() {
        // Keys still held would otherwise stay down in the scene loaded next.
        for (size_t i = 0; i < kKeys.size(); ++i)
            if (held_[i]) input().keyUp(kKeys[i]);
        held_ = {};
        done_ = true;
        world_.loadScene(0);
        return std::nullopt;
    }

    // --- what the screen shows ---

    void watchSignals() {
        GameManagerCtr* gm = GameManagerCtr::S.get();
        // Subscribes once per manager: the pointer is only compared, and a different manager, as
        // after a reload, gets a new subscription.
        if (!gm || !gm->gameSignal || connectedTo_ == gm) return;
        connectedTo_ = gm;
        game_ = gm->gameSignal->subscribe([this](const SignalEvent& e) {
            if (!e.global) return;
            if (e.arg(0).as<bool>() && !won_) {
                won_ = true;
                wonFrame_ = frame_;
            }
            if (e.arg(1).as<bool>()) ++livesLost_;
        });
    }

    static Vec2 bodyPosition(const BodyBhr& b) { return b.transform().position().xy(); }

    // Packs the cell's x into the high half and its y into the low half. (1.2, -0.3) lies in cell
    // (2, -1); the mask keeps the sign bits of a negative y out of the x half.
    long long visitKey(Vec2 p) const {
        long long x = static_cast<long long>(std::floor(p.x / kVisitCell));
        long long y = static_cast<long long>(std::floor(p.y / kVisitCell));
        return (x << 32) ^ (y & 0xffffffff);
    }

    float score(const BodyBhr& body) const {
        Vec2 p = bodyPosition(body);
        float s = map_.distance(p);
        // Lower is better, so a running flag timer improves the score. The visit cost pushes the
        // other way: distance 5 at a place with three earlier decisions scores 5.9, which drives
        // the bot out of dead ends.
        if (FinalFlagCtr* flag = world_.findComponent<FinalFlagCtr>()) s -= 2 * flag->timer();
        if (auto it = visits_.find(visitKey(p)); it != visits_.end()) s += kVisitCost * static_cast<float>(it->second);
        return s;
    }

    void noteProgress(const BodyBhr& body) {
        Vec2 p = bodyPosition(body);
        // Counted before the copies are forked, so a candidate that ends in this same cell already
        // pays for the present decision.
        ++visits_[visitKey(p)];
        float d = map_.distance(p);
        // best_ moves only on a real gain, so small ones add up: from 10, a distance of 9.8
        // changes nothing, but 9.7 becomes the new best and restarts the clock.
        if (d < best_ - kProgress) {
            best_ = d;
            bestFrame_ = frame_;
        }
    }

    // --- the controls ---

    void press(Move m) {
        std::array<bool, 5> want = keysOf(m);
        for (size_t i = 0; i < kKeys.size(); ++i) {
            // Only changes are sent and recorded, so a key held over many frames gives one
            // key_down. In a copy the recorded steps vanish with the process.
            if (want[i] == held_[i]) continue;
            held_[i] = want[i];
            if (want[i]) input().keyDown(kKeys[i]);
            else input().keyUp(kKeys[i]);
            steps_.push_back({{"frame", frame_}, {"do", want[i] ? "key_down" : "key_up"},
                              {"key", std::string(keyName(kKeys[i]))}});
        }
    }

    // --- trying inputs on copies ---

    // In a copy: plays `m` until a hand takes a new hold (after the shortest
    // move) or the longest move is over, lets the character settle, scores.
    Outcome tryMove(Move m) {
        BodyBhr* body = BodyBhr::S.get();
        Object* start = &body->object();
        auto holding = [&] {
            BodyBhr* b = BodyBhr::S.get();
            std::array<bool, 2> h{};
            if (b && b->leftHandBhr) h[0] = b->leftHandBhr->IsHolding();
            if (b && b->rightHandBhr) h[1] = b->rightHandBhr->IsHolding();
            return h;
        };
        // A respawn shows as a different body object, so comparing with the one at the start
        // catches a death even when a new body is already there.
        auto gone = [&] { return !BodyBhr::S || &BodyBhr::S->object() != start || livesLost_ >= 3; };
        Outcome out;
        std::array<bool, 2> before = holding();
        int f = 0;
        for (; f < kLongestMove; ++f) {
            press(m);
            world_.frame(1.0 / 60.0);
            ++frame_;
            // An earlier win scores lower: after 10 full frames it is -999990, after 30 it is
            // -999970.
            if (won_) return {kWin + static_cast<float>(f), f + 1};
            if (gone()) return {kDeath, f + 1};
            std::array<bool, 2> now = holding();
            // Only the change from free to holding counts. A hold taken on the third frame comes
            // before the shortest move of 6 and is ignored; since before is updated each frame, it
            // does not end the move later either.
            bool newHold = (now[0] && !before[0]) || (now[1] && !before[1]);
            before = now;
            if (newHold && f + 1 >= kShortestMove) {
                ++f;
                break;
            }
        }
        // The settling frames are left out: the parent plays just the move itself and then decides
        // again from there.
        out.frames = f;
        for (int s = 0; s < kSettle; ++s) {
            // The grab control stays as in the move, or a hold just taken would be judged after
            // letting go.
            press({kNone, m.grab});
            world_.frame(1.0 / 60.0);
            ++frame_;
            if (won_) return {kWin + static_cast<float>(out.frames + s), out.frames};
            if (gone()) return {kDeath, out.frames};
        }
        out.score = score(*BodyBhr::S);
        return out;
    }

    void decide() {
        struct Trial {
            pid_t pid;
            CopyPipe pipe;
        };
        std::vector<Trial> trials;
        trials.reserve(moves_.size());
        // All copies are started before the first result is read, so they can run side by side.
        for (Move m : moves_) {
            Trial t{-1, {}};
            t.pid = forkCopy(t.pipe);
            // The copy's branch has to end in endCopy; if it went on through the loop it would
            // fork copies of its own.
            if (t.pid == 0) {
                Outcome o = tryMove(m);
                writeAll(t.pipe.fd, &o, sizeof o);
                endCopy();
            }
            trials.push_back(t);
        }
        size_t best = 0;
        Outcome bestOut;
        bool any = false;
        for (size_t i = 0; i < trials.size(); ++i) {
            Outcome o;
            // A copy that could not be started or sent no full Outcome is left out of the choice.
            bool ok = trials[i].pid > 0 && readAll(trials[i].pipe.fd, &o, sizeof o);
            if (trials[i].pid > 0) {
                ::close(trials[i].pipe.fd);
                waitCopy(trials[i].pid);
            }
            // The strict comparison keeps the earlier of two equal scores, which is what gives the
            // order of moves_ its meaning.
            if (ok && (!any || o.score < bestOut.score)) {
                any = true;
                best = i;
                bestOut = o;
            }
        }
        if (!any) {
            // No copies on this platform: head for the goal, holding on.
            move_ = {headingToGoal(), !opt_.noGrab};
            left_ = kLongestMove;
            return;
        }
        // One trial is stored per move even when the fork fails, so an index into trials is also
        // one into moves_.
        move_ = moves_[best];
        left_ = std::max(1, bestOut.frames);
        ++decisions_;
    }

    int headingToGoal() const {
        BodyBhr* body = BodyBhr::S.get();
        Rect g = map_.goal();
        Vec2 d = g.center() - bodyPosition(*body);
        float a = std::atan2(d.y, d.x);
        // Rounds to the nearest eighth of a turn. Straight down gives -90 degrees and so -2, and
        // the double modulo brings that to 6, the direction for S.
        int dir = static_cast<int>(std::lround(a / (3.14159265f / 4)));
        return (dir % 8 + 8) % 8;
    }

    // --- the end of the run ---

    std::optional<int> finish(bool won) {
        if (opt_.demo) return endDemo();
        logInfo("autoplay: " + std::string(won ? "won" : "not won") + " after " + std::to_string(frame_) +
                " frames, " + std::to_string(decisions_) + " decisions of " + std::to_string(moves_.size()) +
                " tries each");
        if (!opt_.record.empty() && !written_) {
            written_ = true;
            nlohmann::json steps = steps_;
            const int scene = world_.activeSceneIndex();
            // A won run also records a check that the level's record starts with 1, placed before
            // the quit step one frame later.
            if (won)
                steps.push_back({{"frame", frame_}, {"do", "expect"},
                                 {"pointer", "/data/LevelRecords/" + std::to_string(scene)}, {"startsWith", "1"}});
            steps.push_back({{"frame", frame_ + 1}, {"do", "quit"}});
            nlohmann::json doc = {
                {"comment", won ? "Recorded by the climbing bot (clamber --autoplay --record): wins the level."
                                : "Recorded by the climbing bot (clamber --autoplay --record): did not win."},
                {"scene", scene}, {"seed", runSeed()}, {"steps", steps}};
            std::ofstream out(opt_.record);
            out << doc.dump(1) << "\n";
            if (!out) logError("autoplay: cannot write the record " + opt_.record.string());
        }
        return won ? 0 : 3;
    }

    World& world_;
    BotOptions opt_;
    RouteMap map_;
    std::vector<Move> moves_;
    std::array<bool, 5> held_{};
    nlohmann::json steps_ = nlohmann::json::array();
    long long frame_ = 0;
    bool won_ = false;
    long long wonFrame_ = 0;
    int livesLost_ = 0;
    GameManagerCtr* connectedTo_ = nullptr;
    SignalConnection game_;
    Move move_;
    int left_ = 0;
    std::unordered_map<long long, int> visits_;
    float best_ = RouteMap::kFar;
    long long bestFrame_ = 0;
    bool written_ = false;
    int decisions_ = 0;
    bool started_ = false;
    bool done_ = false;
    bool labelled_ = false;
};

// The constant exists for its initializer, which registers the options at static initialization.
// The driver lambda reads botOptions() when it is called, so options parsed after --autoplay still
// count.
const bool botOptionsRegistered = [] {
    addAppOption({"--autoplay", "", "the climbing bot plays the level; exit 0 when it wins, 3 when it does not",
                  [](const std::string&, AppOptions&) {
                      botOptions().autoplay = true;
                      setAppDriver([](World& w, const AppOptions&) { return makeClimbBot(w, botOptions()); });
                      return std::string();
                  }});
    addAppOption({"--no-grab", "", "with --autoplay: the grab control stays released throughout",
                  [](const std::string&, AppOptions&) {
                      botOptions().noGrab = true;
                      return std::string();
                  }});
    addAppOption({"--record", "FILE", "with --autoplay: write the bot's inputs to FILE as a scenario",
                  [](const std::string& v, AppOptions&) {
                      botOptions().record = v;
                      return std::string();
                  }});
    return true;
}();

}  // namespace

std::unique_ptr<AppDriver> makeClimbBot(World& world, const BotOptions& options) {
    return std::make_unique<ClimbBot>(world, options);
}

namespace {

// What a level changes in the save as it starts (the menu's selection),
// kept while a demo plays and put back after it.
const char* const kDemoKeeps[] = {"CurSelectLevel", "ScrollIndex"};
// Static because the values must outlive the WatchHowCtr that stored them, which leaves with its
// scene.
std::vector<Value>& keptByDemo() {
    static std::vector<Value> v;
    return v;
}

Blackboard* saveBoard() {
    GameDataManager* data = GameDataManager::S();
    return data ? data->blackboard.get() : nullptr;
}

}  // namespace

void WatchHowCtr::onStart() {
    // Back from a demo: the start picture, its music and the save as it was.
    FullScreenMask* mask = FullScreenMask::S();
    if (mask && mask->openImg && !mask->openImg->object().activeSelf()) {
        mask->openImg->object().setActive(true);
        if (AudioManager* audio = AudioManager::Instance()) audio->PlayMusic(audio->openBGM);
    }
    std::vector<Value>& kept = keptByDemo();
    // The list is empty unless a demo filled it, so an ordinary start fails the size test and
    // leaves the save alone.
    if (Blackboard* bb = saveBoard(); bb && kept.size() == std::size(kDemoKeeps)) {
        for (size_t i = 0; i < kept.size(); ++i) bb->set(kDemoKeeps[i], kept[i]);
        if (GameDataManager* data = GameDataManager::S()) data->SavePlayerData();
    }
    kept.clear();
}

void WatchHowCtr::onUpdate() {
    if (appHeadless()) return;
    FullScreenMask* mask = FullScreenMask::S();
    // Only while the start picture waits for the player.
    if (!mask || !mask->openImg || !mask->openImg->object().activeInHierarchy() || mask->asyncOperation) return;
    if (input().anyInputThisFrame() || input().anyPointerDown()) idle_ = 0;
    else idle_ += world().time().unscaledDeltaTime;
    if (idle_ < idleSeconds) return;
    idle_ = 0;
    mask->openImg->object().setActive(false);
    keptByDemo().clear();
    // Taken before the scene is loaded, in the order of kDemoKeeps, because onStart puts them back
    // by index.
    if (Blackboard* bb = saveBoard())
        for (const char* key : kDemoKeeps) keptByDemo().push_back(bb->getValue(key));
    // A separate set of options, copied into the lambda, so the demo leaves the command line's
    // botOptions() unchanged.
    BotOptions demo;
    demo.autoplay = true;
    demo.demo = true;
    startAppDriver([demo](World& w, const AppOptions&) { return makeClimbBot(w, demo); });
    world().loadScene(scene);
}

CLAMBER_COMPONENT(WatchHowCtr, "WatchHowCtr") {
    type.field("idleSeconds", &WatchHowCtr::idleSeconds).field("scene", &WatchHowCtr::scene);
}

}  // namespace clamber
