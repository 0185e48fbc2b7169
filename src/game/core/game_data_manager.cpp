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
    std::string key = SaveKey();
    std::string text = store.getString(key);
    if (text.empty()) return;
    std::string why;
    if (bb->deserialize(text, true, &why)) return;
    // The next save would overwrite the only copy of the player's progress;
    // keep it where a tester can find it first.
    store.setString(BackupKey(), text);
    logError("save record '" + key + "' in " + store.file().string() + " cannot be read (" + why +
             "); starting from the initial values, the record is kept under '" + BackupKey() + "'");
}

void GameDataManager::SavePlayerData() {
    Blackboard* bb = board();
    if (!bb) return;
    text_.clear();
    bb->serialize(text_);
    prefs().setString(SaveKey(), text_);
    ++saveCount_;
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
