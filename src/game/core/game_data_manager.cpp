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

Ref<GameDataManager>& liveManager() {
    static Ref<GameDataManager> s;
    return s;
}

std::string twoDigits(long long n) {
    std::string s = std::to_string(n);
    return n <= 9 ? "0" + s : s;
}

}  // namespace

GameDataManager* GameDataManager::S() { return liveManager().get(); }

bool GameDataManager::isLive() const { return !duplicate_ && S() == this; }

std::string GameDataManager::SaveKey() const { return "PlayerDataSlot" + std::to_string(slot); }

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
    LoadPlayerData();
    world().keepAlive(&object());
}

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
    if (!store.writable()) notSaving(store.problem());
    if (text.empty()) return;

    std::vector<Blackboard::Variable> vars;
    std::vector<std::string> faults;
    const bool whole = Blackboard::salvage(text, vars, faults);
    std::string missing;
    for (const auto& v : bb->variables())
        if (std::none_of(vars.begin(), vars.end(), [&](const auto& r) { return r.name == v.name; }))
            missing += (missing.empty() ? "'" : ", '") + v.name + "'";
    bb->assign(std::move(vars), false);
    if (whole) {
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

std::string GameDataManager::keepUnreadable(const std::string& text) {
    PrefStore& store = prefs();
    std::string key;
    if (store.writable() && store.addDatedCopy(BackupKey(), text, kKeptCopies, &key)) {
        pendingCopy_.clear();
        return key;
    }
    pendingCopy_ = text;
    notSaving(store.problem());
    return "";
}

void GameDataManager::notSaving(std::string reason) {
    if (reason.empty()) reason = "the save file cannot be written";
    if (reason == saveProblem_) return;
    saveProblem_ = std::move(reason);
    logError("progress is not being saved: " + saveProblem_ + " (" + prefs().file().string() +
             "); trying again every few seconds");
}

void GameDataManager::SavePlayerData() {
    Blackboard* bb = board();
    if (!bb) return;
    if (deferSaves_ > 0) {
        savesDeferred_ = true;
        return;
    }
    unsaved_ = true;
    PrefStore& store = prefs();
    if (!recordRead_ || !pendingCopy_.empty()) return;  // the reason is on screen already
    if (!store.writable()) return notSaving(store.problem());
    text_.clear();
    bb->serialize(text_);
    if (!store.setString(SaveKey(), text_)) return notSaving(store.problem());
    ++saveCount_;
    unsaved_ = false;
    if (!saveProblem_.empty()) {
        logInfo("progress is being saved again (" + store.file().string() + ")");
        saveProblem_.clear();
    }
}

void GameDataManager::RetrySaving() {
    if (recordRead_ && pendingCopy_.empty() && !unsaved_ && saveProblem_.empty()) return;
    const double now = world().time().realtimeSinceStartup;
    if (now < nextRetry_) return;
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
    if (unsaved_ || !saveProblem_.empty()) SavePlayerData();
}

void GameDataManager::onUpdate() {
    if (isLive()) RetrySaving();
}

int GameDataManager::AddCount(int count, int num) {
    long long sum = static_cast<long long>(count) + num;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

void GameDataManager::addAndSave(const char* variable, int num) {
    Blackboard* bb = board();
    if (!bb) return;
    if (!bb->set(variable, AddCount(bb->get<int>(variable), num))) {
        logError(std::string("GameDataManager: the data blackboard has no variable '") + variable + "'; " +
                 std::to_string(num) + " not added");
        return;
    }
    SavePlayerData();
}

void GameDataManager::ChangeEnergyCount(int num) { addAndSave("Energy", num); }

void GameDataManager::ChangeCoinCount(int num) { addAndSave("CoinCount", num); }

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
    if (savesDeferred_ && deferSaves_ == 0) {
        savesDeferred_ = false;
        SavePlayerData();
    }
}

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

std::string GameDataManager::MinutesSecondsText(int minutesFrom, int secondsFrom) {
    int minutes = std::max(0, minutesFrom / 60);
    // 64 bits: 60 * minutes cannot overflow, whatever the two readings are.
    long long seconds = std::max(0LL, static_cast<long long>(secondsFrom) - 60LL * minutes);
    return twoDigits(minutes) + ":" + twoDigits(seconds);
}

std::string GameDataManager::ConvertTimes(int totalSeconds) { return MinutesSecondsText(totalSeconds, totalSeconds); }

void GameDataManager::SaveGameInfo() {
    Blackboard* bb = board();
    if (!bb) return;
    bb->set("DateTime", DateTimeExt::NowText());
    bb->set("ColdTotalSec", static_cast<int>(timer));
    bb->set("OnlineIndex", onlineIndex);
    bb->set("OnlineTimer", onlineTimer);
    SavePlayerData();
}

void GameDataManager::onApplicationPause(bool pause) {
    if (pause && isLive()) SaveGameInfo();
}

void GameDataManager::onApplicationQuit() {
    if (isLive()) SaveGameInfo();
}

void GameDataManager::onDestroy() {
    if (isLive()) SaveGameInfo();
}

CLAMBER_COMPONENT(GameDataManager, "GameDataManager") {
    type.field("slot", &GameDataManager::slot)
        .field("blackboard", &GameDataManager::blackboard)
        .field("energyMax", &GameDataManager::energyMax)
        .field("coldTime", &GameDataManager::coldTime)
        .field("timer", &GameDataManager::timer)
        .field("onlineTimes", &GameDataManager::onlineTimes)
        .field("onlineCoins", &GameDataManager::onlineCoins)
        .field("onlineIndex", &GameDataManager::onlineIndex)
        .field("onlineTimer", &GameDataManager::onlineTimer)
        .field("onlineFlag", &GameDataManager::onlineFlag)
        .field("starCounts", &GameDataManager::starCounts)
        .op("LoadPlayerData", &GameDataManager::LoadPlayerData)
        .op("SavePlayerData", &GameDataManager::SavePlayerData)
        .op("ChangeEnergyCount", &GameDataManager::ChangeEnergyCount)
        .op("ChangeCoinCount", &GameDataManager::ChangeCoinCount)
        .op("CalcuStarCount", &GameDataManager::CalcuStarCount)
        .op("CalcuStarCoin", &GameDataManager::CalcuStarCoin);
}

namespace {

const bool dataDumpRegistered = [] {
    addDumpSection("data", [](World&) {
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
