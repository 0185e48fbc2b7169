/*
 * Keeps the player's progress: it loads the record into a blackboard, runs the energy and online
 * reward countdowns, and writes the board back to the preference store. onCreate loads, onStart
 * then credits the time the game was closed, and onUpdate retries failed saves before it moves the
 * countdowns on. Changes go to the board first and then through SavePlayerData, which can be
 * deferred, blocked or fail and remembers what is still unsaved. Saving waits until the old record
 * has been read and any damaged one copied. Pause, quit and destruction store the countdowns for
 * the next start.
 */
#include "game/core/game_data_manager.h"

#include <algorithm>
#include <climits>

#include "engine/app/app.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/content.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "game/core/date_time_ext.h"

namespace clamber {

namespace {

// Set by the first manager in onCreate. Being a function-local static, it exists from its first
// use.
Ref<GameDataManager>& liveManager() {
    static Ref<GameDataManager> s;
    return s;
}

// Pads and does not cut: 7 gives "07", 125 gives "125". Callers pass no negative numbers.
std::string twoDigits(long long n) {
    std::string s = std::to_string(n);
    return n <= 9 ? "0" + s : s;
}

}  // namespace

GameDataManager* GameDataManager::S() { return liveManager().get(); }

// A duplicate lives on for a while after its destruction is asked for; this test keeps it from
// running countdowns or saving over the live manager's record.
bool GameDataManager::isLive() const { return !duplicate_ && S() == this; }

std::string GameDataManager::SaveKey() const { return "PlayerDataSlot" + std::to_string(slot); }

// Logs a missing blackboard once per manager, so callers that run each frame can simply return on
// null.
Blackboard* GameDataManager::board() {
    if (Blackboard* b = blackboard.get()) return b;
    if (!reportedNoBoard_) {
        logError("GameDataManager on '" + object().path() + "': field 'blackboard' names no Blackboard");
        reportedNoBoard_ = true;
    }
    return nullptr;
}

void GameDataManager::onCreate() {
    if (GameDataManager* live = S(); live && live != this) {
        duplicate_ = true;
        world().destroy(&object());
        return;
    }
    liveManager() = ref<GameDataManager>();
    // Runs before anything uses coldTime, and the load comes before onStart, which reads the
    // loaded values.
    checkResource();
    LoadPlayerData();
    world().keepAlive(&object());
}

void GameDataManager::checkResource() {
    auto report = [this](const char* field, const std::string& what) {
        logError(ContentError(loadedFrom_, object().path(), std::string("GameDataManager.") + field, what).what());
    };
    // restoreEnergy divides by coldTime, so zero must not get through, and a negative value would
    // turn the credit into a loss.
    if (coldTime <= 0) {
        report("coldTime", std::to_string(coldTime) + " is not a positive number of seconds per energy point; using 30");
        coldTime = 30;
    }
    if (onlineTimes.empty()) report("onlineTimes", "the online reward needs at least one step; it stays at 00:00");
    if (onlineCoins.size() < onlineTimes.size())
        report("onlineCoins", std::to_string(onlineCoins.size()) + " entries for the " +
                                  std::to_string(onlineTimes.size()) +
                                  " steps of onlineTimes; the steps without an entry pay no coins");
}

// A step outside the list takes 0 seconds, which also covers an empty list and a saved index
// beyond a shortened one.
float GameDataManager::onlineTimeAt(int step) const {
    return step >= 0 && static_cast<size_t>(step) < onlineTimes.size() ? onlineTimes[static_cast<size_t>(step)] : 0;
}

int GameDataManager::onlineCoinAt(int step) const {
    return step >= 0 && static_cast<size_t>(step) < onlineCoins.size() ? onlineCoins[static_cast<size_t>(step)] : 0;
}

void GameDataManager::onStart() {
    if (!isLive()) return;
    // One reading of the clock serves both calls, so the energy and the online day are judged at
    // the same moment.
    const DateTimeExt::Clock::time_point now = DateTimeExt::Now();
    restoreEnergy(now);
    checkOnlineDay(now);
}

// Credits one energy point per full coldTime that the game was closed, up to energyMax. With
// coldTime 30, energy 2 and 100 s closed, 100 / 30 gives 3 points; an energyMax of 4 cuts that to
// 2.
void GameDataManager::restoreEnergy(DateTimeExt::Clock::time_point now) {
    Blackboard* bb = board();
    if (!bb) return;
    const std::string saved = bb->get<std::string>("DateTime");
    if (saved.empty()) return;  // no lifecycle save yet: nothing to credit
    std::optional<DateTimeExt::Clock::time_point> then = DateTimeExt::Parse(saved);
    if (!then) {
        logError("DateTime '" + saved + "' is not a saved moment; no energy is credited for the time the game was closed");
        return;
    }
    // Whole seconds closed; a device clock set back gives none, so nothing is
    // taken away and the countdown does not grow.
    const double elapsed = std::chrono::duration<double>(now - *then).count();
    const long long closed = elapsed > 0 ? static_cast<long long>(elapsed) : 0;
    const int energy = bb->get<int>("Energy");
    // Energy at or above the maximum is left alone; the cap below would otherwise come out
    // negative and take the surplus away.
    if (energy < energyMax) {
        long long regained = closed / coldTime;
        if (energy + regained > energyMax) regained = energyMax - energy;
        ChangeEnergyCount(static_cast<int>(regained));
    }
    const int coldTotal = bb->get<int>("ColdTotalSec");
    // A countdown was under way when the game closed, so runCountdowns must go on with its rest
    // and not start a full one. 20 s saved and 8 s closed leave 12.
    if (coldTotal >= 1) startCount = false;
    timer = static_cast<float>(std::max(0LL, coldTotal - closed));
}

void GameDataManager::checkOnlineDay(DateTimeExt::Clock::time_point now) {
    Blackboard* bb = board();
    if (!bb) return;
    const std::string savedText = bb->get<std::string>("OnlineDate");
    std::optional<DateTimeExt::Date> saved = DateTimeExt::ParseShortDate(savedText);
    const DateTimeExt::Date today = DateTimeExt::LocalDate(now);
    if (!saved)
        logError("OnlineDate '" + savedText + "' is not a date of the form yyyy-MM-dd; the online reward starts a new day");
    // Compares calendar days, not 24-hour spans: a save at 23:59 and a start at 00:01 are a day
    // apart.
    if (!saved || (today - *saved).count() >= 1) {
        onlineFlag = true;
        onlineIndex = 0;
        onlineTimer = onlineTimeAt(0);
        // Stored together with the reset, so another start on the same day finds today's date and
        // keeps its step.
        bb->set("OnlineDate", DateTimeExt::ShortDate(today));
        SavePlayerData();
        return;
    }
    // The same day, or a saved day in the future (the clock set back): the
    // reward stays on its step.
    onlineIndex = bb->get<int>("OnlineIndex");
    const float left = bb->get<float>("OnlineTimer");
    // A negative saved value starts the step's full time; 0 is kept as a finished wait.
    onlineTimer = left >= 0 ? left : onlineTimeAt(onlineIndex);
}

// The energy countdown goes round in three steps: startCount with no time left sets timer to
// coldTime, timer runs down, and the update after it has run out adds a point and sets startCount
// again. At full energy a running timer still runs down but pays nothing.
void GameDataManager::runCountdowns() {
    Blackboard* bb = board();
    if (!bb) return;
    // This is the world's frame time, whereas restoreEnergy works from the clock's moments.
    const float dt = world().time().deltaTime;
    const int energy = bb->get<int>("Energy");
    if (energy < energyMax && timer <= 0 && startCount) {
        startCount = false;
        timer = static_cast<float>(coldTime);
    }
    if (timer > 0) {
        timer -= dt;
    } else if (energy < energyMax) {
        // This also saves, so each regained point is written at once.
        ChangeEnergyCount(1);
        startCount = true;
    }
    if (onlineFlag) {
        if (onlineTimer > 0) {
            onlineTimer -= dt;
        } else {
            // Going below 0 is corrected in the update after: 0.01 s left less a frame of 0.016 s
            // gives -0.006, then 0 here. The cleared flag stops this countdown until it is set
            // again.
            onlineTimer = 0;
            onlineFlag = false;
        }
    }
}

// Gives -1 when no point is due (full energy or no board), otherwise the seconds left. Between two
// countdowns the full coldTime is still ahead; 0 means the next update adds the point. It reads
// the board reference directly, because board() is not const.
float GameDataManager::NextEnergySeconds() const {
    Blackboard* bb = blackboard.get();
    if (!bb || bb->get<int>("Energy") >= energyMax) return -1;
    if (timer > 0) return timer;
    return startCount ? static_cast<float>(coldTime) : 0;
}

// Reads the slot's record into the board and tells three outcomes apart: the store cannot be read,
// there is no record, or there is one, whole or damaged. RetrySaving calls it again after the
// first.
void GameDataManager::LoadPlayerData() {
    Blackboard* bb = board();
    if (!bb) return;
    PrefStore& store = prefs();
    const std::string key = SaveKey();
    std::string text;
    if (store.readString(key, text) == PrefStore::Read::Failed) {
        // Nothing is known of the record, so a save could overwrite it.
        recordRead_ = false;
        notSaving(store.problem().empty() ? "the save file cannot be read" : store.problem());
        return;
    }
    recordRead_ = true;
    if (!store.movedAside().empty()) loadNote_ = "The save file was damaged.\nWhat could be read was kept.";
    // A store that can be read but not written still loads; the warning comes now instead of at
    // the first save.
    if (!store.writable()) notSaving(store.problem());
    // With no record the board keeps the initial values it already has.
    if (text.empty()) return;

    std::vector<Blackboard::Variable> vars;
    std::vector<std::string> faults;
    // vars takes what could be read and faults the reasons for the rest; the result is true only
    // if the record was whole.
    const bool whole = Blackboard::salvage(text, vars, faults);
    std::string missing;
    for (const auto& v : bb->variables())
        if (std::none_of(vars.begin(), vars.end(), [&](const auto& r) { return r.name == v.name; }))
            missing += (missing.empty() ? "'" : ", '") + v.name + "'";
    // The list of missing names is built before this line, because vars is moved from here.
    bb->assign(std::move(vars), false);
    if (whole) {
        // A variable absent from a whole record is not damage, so it is logged as information and
        // no copy is made.
        if (!missing.empty())
            logInfo("save record '" + key + "' has no " + missing + "; they keep their initial values (an older save)");
        return;
    }

    std::string why;
    for (const std::string& f : faults) why += (why.empty() ? "" : "; ") + f;
    loadNote_ = "Part of the save could not be read.\nA copy of it was kept.";
    // Before any save can overwrite the only copy of the player's progress.
    const std::string copy = keepUnreadable(text);
    logError("save record '" + key + "' in " + store.file().string() + " cannot be read whole (" + why +
             "); what could not be read keeps its initial value, " +
             (copy.empty() ? "and nothing is saved over the record until a copy of it can be made"
                           : "the record as it was is kept under '" + copy + "'"));
}

// Stores the damaged text under a dated key and returns that key, or "" on failure. A failure
// leaves the text in pendingCopy_, and SavePlayerData writes nothing while that is filled.
std::string GameDataManager::keepUnreadable(const std::string& text) {
    PrefStore& store = prefs();
    std::string key;
    if (store.writable() && store.addDatedCopy(BackupKey(), text, kKeptCopies, &key)) {
        // RetrySaving passes pendingCopy_ itself as text, so it may be cleared only after the last
        // use of text.
        pendingCopy_.clear();
        return key;
    }
    pendingCopy_ = text;
    notSaving(store.problem());
    return "";
}

void GameDataManager::notSaving(std::string reason) {
    if (reason.empty()) reason = "the save file cannot be written";
    // The same reason is logged once. RetrySaving comes back here on each failed try and would
    // otherwise fill the log.
    if (reason == saveProblem_) return;
    saveProblem_ = std::move(reason);
    logError("progress is not being saved: " + saveProblem_ + " (" + prefs().file().string() +
             "); trying again every few seconds");
}

void GameDataManager::SavePlayerData() {
    Blackboard* bb = board();
    if (!bb) return;
    // While a batch is open the request is only noted; whoever brings the count back to 0 makes
    // the one real save.
    if (deferSaves_ > 0) {
        savesDeferred_ = true;
        return;
    }
    // Set before the checks, so each early return below leaves it true and RetrySaving picks the
    // save up later.
    unsaved_ = true;
    PrefStore& store = prefs();
    if (!recordRead_ || !pendingCopy_.empty()) return;  // the reason is on screen already
    if (!store.writable()) return notSaving(store.problem());
    // The buffer is a member used again for each save, so the previous text has to go first.
    text_.clear();
    bb->serialize(text_);
    if (!store.setString(SaveKey(), text_)) return notSaving(store.problem());
    ++saveCount_;
    unsaved_ = false;
    // Only a successful write gets here, which makes this the one place where a reported problem
    // is cleared.
    if (!saveProblem_.empty()) {
        logInfo("progress is being saved again (" + store.file().string() + ")");
        saveProblem_.clear();
    }
}

// Repairs in a fixed order: reopen the store, read the record, copy a damaged one, then save. Each
// step depends on the one before, so a failure ends the try.
void GameDataManager::RetrySaving() {
    // The usual case: nothing is outstanding, and the frame costs only these tests.
    if (recordRead_ && pendingCopy_.empty() && !unsaved_ && saveProblem_.empty()) return;
    const double now = world().time().realtimeSinceStartup;
    if (now < nextRetry_) return;
    // Set before the try, so a failed one waits the full interval too. Real time keeps the retries
    // going while the game's time stands still.
    nextRetry_ = now + kRetrySeconds;
    PrefStore& store = prefs();
    if (!store.reopen()) return notSaving(store.problem());
    if (!recordRead_) {
        LoadPlayerData();
        if (!recordRead_) return;
    }
    if (!pendingCopy_.empty()) {
        std::string copy = keepUnreadable(pendingCopy_);
        if (copy.empty()) return;
        logInfo("the unreadable save record is now kept under '" + copy + "'");
    }
    // A reported problem calls for a save even with nothing unsaved, because only a successful
    // save clears it.
    if (unsaved_ || !saveProblem_.empty()) SavePlayerData();
}

void GameDataManager::onUpdate() {
    if (!isLive()) return;
    RetrySaving();
    runCountdowns();
}

// Adds in 64 bits and limits the result to the int range: INT_MAX plus 5 stays INT_MAX instead of
// overflowing.
int GameDataManager::AddCount(int count, int num) {
    long long sum = static_cast<long long>(count) + num;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

void GameDataManager::addAndSave(const char* variable, int num) {
    Blackboard* bb = board();
    if (!bb) return;
    // A variable the board lacks makes set() return false; the amount is then reported and nothing
    // is saved.
    if (!bb->set(variable, AddCount(bb->get<int>(variable), num))) {
        logError(std::string("GameDataManager: the data blackboard has no variable '") + variable + "'; " +
                 std::to_string(num) + " not added");
        return;
    }
    SavePlayerData();
}

// Applies no limit of energyMax. restoreEnergy and runCountdowns check it themselves, so other
// callers can go above it, and a negative num takes energy away.
void GameDataManager::ChangeEnergyCount(int num) { addAndSave("Energy", num); }

void GameDataManager::ChangeCoinCount(int num) { addAndSave("CoinCount", num); }

// Adds up the first three digits of each unlocked level's record. The entries "110", "0" and "111"
// give 2, nothing and 3, so StarCount becomes 5. Missing or non-digit characters count as 0.
void GameDataManager::CalcuStarCount() {
    Blackboard* bb = board();
    if (!bb) return;
    StringList* records = bb->getList("LevelRecords");
    if (!records) return;
    auto digit = [](const std::string& s, size_t i) {
        return i < s.size() && s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : 0;
    };
    // One write for the whole walk: the record that stands afterwards is
    // the same as with a save after each entry.
    ++deferSaves_;
    int sum = 0;
    for (size_t i = 0; i < records->size(); ++i) {
        const std::string& e = (*records)[i];
        if (e.size() == 1) continue;  // "0": a locked level
        if (e.empty()) {
            logError("LevelRecords entry " + std::to_string(i) + " is empty; counted as no stars");
            continue;
        }
        sum += digit(e, 0) + digit(e, 1) + digit(e, 2);
        bb->set("StarCount", sum);
        SavePlayerData();
    }
    --deferSaves_;
    // Inside an outer SaveBatch the count is still above 0 here, so the noted save is left for
    // that batch to make.
    if (savesDeferred_ && deferSaves_ == 0) {
        savesDeferred_ = false;
        SavePlayerData();
    }
}

// Batches may nest, as each adds one to the count. The manager is held by a Ref and not a pointer,
// since it may be destroyed before the batch ends; a null manager makes an empty batch.
GameDataManager::SaveBatch::SaveBatch(GameDataManager* gd) {
    if (!gd) return;
    gd_ = gd->ref<GameDataManager>();
    ++gd->deferSaves_;
}

GameDataManager::SaveBatch::~SaveBatch() {
    GameDataManager* gd = gd_.get();
    if (!gd) return;
    if (--gd->deferSaves_ == 0 && gd->savesDeferred_) {
        gd->savesDeferred_ = false;
        gd->SavePlayerData();
    }
}

// Looks up the stars needed for the current step: with starCounts 5, 10, 20 and CurStarIndex 1,
// NeedStarCount becomes 10. A bad index changes and saves nothing.
void GameDataManager::CalcuStarCoin() {
    Blackboard* bb = board();
    if (!bb) return;
    int index = bb->get<int>("CurStarIndex");
    if (index < 0 || static_cast<size_t>(index) >= starCounts.size()) {
        logError("CurStarIndex " + std::to_string(index) + " is outside starCounts (" +
                 std::to_string(starCounts.size()) + " entries); NeedStarCount left as it is");
        return;
    }
    bb->set("NeedStarCount", starCounts[static_cast<size_t>(index)]);
    SavePlayerData();
}

// Minutes come from one reading and seconds from the other. 125 for both gives "02:05"; 119 and
// 120 give 1 minute and 120 - 60 seconds, so "01:60". Negative readings give "00:00", and hours
// stay in the minutes: 3700 is "61:40".
std::string GameDataManager::MinutesSecondsText(int minutesFrom, int secondsFrom) {
    int minutes = std::max(0, minutesFrom / 60);
    // 64 bits: 60 * minutes cannot overflow, whatever the two readings are.
    long long seconds = std::max(0LL, static_cast<long long>(secondsFrom) - 60LL * minutes);
    return twoDigits(minutes) + ":" + twoDigits(seconds);
}

std::string GameDataManager::ConvertTimes(int totalSeconds) { return MinutesSecondsText(totalSeconds, totalSeconds); }

// Writes the values that restoreEnergy and checkOnlineDay read at the next start. DateTime and
// ColdTotalSec belong together, because the time closed is taken off the countdown stored with it.
void GameDataManager::SaveGameInfo() {
    Blackboard* bb = board();
    if (!bb) return;
    bb->set("DateTime", DateTimeExt::NowText());
    // The cast drops the fraction: 12.9 s is stored as 12, and less than a second as 0, which
    // restoreEnergy does not treat as a running countdown.
    bb->set("ColdTotalSec", static_cast<int>(timer));
    bb->set("OnlineIndex", onlineIndex);
    bb->set("OnlineTimer", onlineTimer);
    SavePlayerData();
}

void GameDataManager::onApplicationPause(bool pause) {
    // Only going into the pause saves; coming back out of it does nothing here.
    if (pause && isLive()) SaveGameInfo();
}

void GameDataManager::onApplicationQuit() {
    if (isLive()) SaveGameInfo();
}

void GameDataManager::onDestroy() {
    if (isLive()) SaveGameInfo();
}

CLAMBER_COMPONENT(GameDataManager, "GameDataManager") {
    // The fields that checkResource reports on use setters with the load context, which note the
    // content file so that its messages can name it.
    type.field("slot", &GameDataManager::slot)
        .field("blackboard", &GameDataManager::blackboard)
        .field("energyMax", &GameDataManager::energyMax)
        .setterWithLoad<int>("coldTime",
                             [](GameDataManager& gd, int v, const LoadContext& ctx) {
                                 gd.coldTime = v;
                                 gd.setLoadedFrom(ctx.file());
                             })
        .field("timer", &GameDataManager::timer)
        .setterWithLoad<std::vector<float>>("onlineTimes",
                                            [](GameDataManager& gd, std::vector<float> v, const LoadContext& ctx) {
                                                gd.onlineTimes = std::move(v);
                                                gd.setLoadedFrom(ctx.file());
                                            })
        .setterWithLoad<std::vector<int>>("onlineCoins",
                                          [](GameDataManager& gd, std::vector<int> v, const LoadContext& ctx) {
                                              gd.onlineCoins = std::move(v);
                                              gd.setLoadedFrom(ctx.file());
                                          })
        .field("onlineIndex", &GameDataManager::onlineIndex)
        .field("onlineTimer", &GameDataManager::onlineTimer)
        .field("onlineFlag", &GameDataManager::onlineFlag)
        .field("starCounts", &GameDataManager::starCounts)
        .op("LoadPlayerData", &GameDataManager::LoadPlayerData)
        .op("SavePlayerData", &GameDataManager::SavePlayerData)
        .op("ChangeEnergyCount", &GameDataManager::ChangeEnergyCount)
        .op("ChangeCoinCount", &GameDataManager::ChangeCoinCount)
        .op("CalcuStarCount", &GameDataManager::CalcuStarCount)
        .op("CalcuStarCoin", &GameDataManager::CalcuStarCoin)
        .op("NextEnergySeconds", &GameDataManager::NextEnergySeconds);
}

namespace {

// The lambda runs while the program's statics are set up and registers the section; the bool only
// gives that call a place to stand.
const bool dataDumpRegistered = [] {
    addDumpSection("data", [](World&) {
        // Without a manager or a board the section is an empty object.
        nlohmann::json out = nlohmann::json::object();
        if (GameDataManager* gd = GameDataManager::S())
            if (Blackboard* bb = gd->blackboard.get())
                for (const auto& v : bb->variables()) out[v.name] = valueToJson(v.value);
        return out;
    });
    return true;
}();

}  // namespace

}  // namespace clamber
