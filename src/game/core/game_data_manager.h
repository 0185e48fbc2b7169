// The game data store: the one persistent object that owns the data
// blackboard, where all progress lives, and saves it to the preference store.
//
//   GameDataManager* gd = GameDataManager::S();       // null before start-up
//   gd->ChangeCoinCount(20);                          // adds and saves
//   int energy = gd->blackboard->get<int>("Energy");
//   gd->blackboard->set("ScrollIndex", 2);  gd->SavePlayerData();
//
// Life. Start-up creates it from the resource "GlobalInitialize/GameDataManager"
// (content/resources/GlobalInitialize/GameDataManager.json), whose object also
// carries the Blackboard with the initial variables. The first manager
// created becomes S(), loads the save record at once and survives every
// scene load. A manager created while S() is live destroys its own object
// and does nothing else: it neither loads nor saves.
//
// Save record. The data blackboard as compact JSON under "PlayerDataSlot" +
// slot ("PlayerDataSlot1") in prefs() (docs/save-file.md). Every operation
// here that changes a variable saves the whole record at once; code that
// sets a variable on the blackboard itself calls SavePlayerData right after.
// The lifecycle save (pause, quit, destruction of the live manager) first
// stores "DateTime", "ColdTotalSec", "OnlineIndex" and "OnlineTimer".
//
// Loading. An empty or missing record leaves the resource's values. A
// record's variables are put over the resource's: its extra ones are added,
// and the ones it lacks (a save from an older version of the game) keep
// their initial values. A variable that cannot be read keeps its initial
// value too; all of them are named in one error, and the record as it was
// is first kept under "PlayerDataSlot1.unreadable.<UTC date>" (the last
// kKeptCopies such copies stay). A BLOB record reads as its text.
//
// Saving never loses progress: while the record could not be read, or the
// copy of an unreadable record could not be made, or the store cannot be
// written (read-only, locked, full disk), nothing is written over the
// record. saveProblem() then says why, the game plays on, and every
// kRetrySeconds of real time it tries again: it reopens the store, reads
// the record if it could not before (the stored progress then stands over
// this run's), makes the copy, and saves what is owed.
//
// Clocks. When the live manager starts (its first frame) it credits the
// energy earned while the game was closed: one point per coldTime seconds
// since "DateTime", up to energyMax, and resumes the countdown at
// "ColdTotalSec" less that time. Then the online reward's day check: on a
// later local day than "OnlineDate" (yyyy-MM-dd) the sequence starts again
// at step 0 with its full time and the new date is saved at once; on the
// same day it resumes at "OnlineIndex" with "OnlineTimer" left (a negative
// timer: the step's full time). Every frame, on game time (standing still
// at time scale 0): below energyMax a countdown of coldTime is armed, and a
// point is granted in the first frame it is no longer positive; the online
// timer runs down to 0 and stops, ready to collect (OnlineCoinCtr).
// A device clock set back credits nothing and resumes at "ColdTotalSec";
// a "DateTime" or "OnlineDate" that cannot be read is reported and treated
// as a first start for that clock. The resource's coldTime must be positive
// (else 30 is used, with an error naming the file and field), onlineTimes
// must have an entry and onlineCoins one per entry of onlineTimes (a step
// without coins pays none).
//
// Bounds. Energy and coins have no game bound here (callers check before
// they spend), only the int range: a change that would pass INT_MAX or
// INT_MIN stops there instead of wrapping round to the other sign. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graph/blackboard.h"
#include "engine/scene/object.h"
#include "game/core/date_time_ext.h"

namespace clamber {

class GameDataManager : public Component {
public:
    // The live manager, or null.
    static GameDataManager* S();

    int slot = 1;                 // save slot; part of the preference key
    Ref<Blackboard> blackboard;   // the data blackboard, set in the resource

    // TimeConvertEnergy: energy regeneration.
    int energyMax = 5;            // energy regenerates up to this level
    int coldTime = 30;            // seconds per regenerated point
    float timer = 0;              // seconds left until the next point

    // OnlineConvertCoin: the daily online reward.
    std::vector<float> onlineTimes;  // waiting time of each step, seconds
    std::vector<int> onlineCoins;    // coins paid at each step
    int onlineIndex = 0;             // current step
    float onlineTimer = 0;           // seconds left until the step can be collected
    bool onlineFlag = true;          // the online timer is running

    // StarConvertCoin: star totals at which the star-coin rewards are due.
    std::vector<int> starCounts;

    // Reads the save record into the data blackboard.
    void LoadPlayerData();
    // Writes the data blackboard to the save record.
    void SavePlayerData();
    // Adds num (may be negative) to "Energy" and saves; no game bounds,
    // saturates at the int limits.
    void ChangeEnergyCount(int num);
    // Adds num (may be negative) to "CoinCount" and saves; the same bounds.
    void ChangeCoinCount(int num);
    // count + num, held at INT_MAX or INT_MIN where the sum would overflow:
    // every code that adds to a saved count goes through it.
    static int AddCount(int count, int num);
    // "StarCount" = the stars of "LevelRecords", stored after each counted
    // (not locked) entry, and the record saved once at the end when any
    // entry counted; unchanged when none does.
    void CalcuStarCount();
    // "NeedStarCount" = starCounts["CurStarIndex"], then saves. An index
    // outside starCounts logs an error and changes nothing.
    void CalcuStarCoin();
    // Seconds as "mm:ss"; minutes are not carried into hours, negative
    // parts are 0: 65 -> "01:05", 3725 -> "62:05", -30 -> "00:00".
    static std::string ConvertTimes(int totalSeconds);
    // The same text with the minutes taken from one reading and the seconds
    // from another (ConvertTimes(t) is MinutesSecondsText(t, t)).
    static std::string MinutesSecondsText(int minutesFrom, int secondsFrom);

    static constexpr size_t kKeptCopies = 5;
    static constexpr double kRetrySeconds = 5;

    // Seconds until the next energy point: the countdown while it runs,
    // coldTime when it is about to be armed, 0 in the frame a point is
    // due, and -1 at or above energyMax (no point is coming).
    float NextEnergySeconds() const;
    // The waiting time and the coins of an online step; 0 for a step that
    // the resource's lists do not have.
    float onlineTimeAt(int step) const;
    int onlineCoinAt(int step) const;

    // "PlayerDataSlot" + slot, and the start of the keys an unreadable record
    // is kept under (a copy is BackupKey() + "." + its UTC date).
    std::string SaveKey() const;
    std::string BackupKey() const { return SaveKey() + ".unreadable"; }
    // Records written by this manager so far (tests, dumps).
    uint64_t saveCount() const { return saveCount_; }
    // Why progress is not being saved now, in a few words for the player
    // ("the save folder is read-only"); empty while saves are written.
    const std::string& saveProblem() const { return saveProblem_; }
    // What the player should know about the last load ("Part of the save
    // could not be read.\nA copy of it was kept."); empty when all went well.
    const std::string& loadNote() const { return loadNote_; }
    // Changes that must land together (energy bought with coins): saves
    // asked for while a batch is open are written once, when the last open
    // batch ends, so no record in between is ever written.
    //   { GameDataManager::SaveBatch batch(gd); gd->ChangeEnergyCount(1); gd->ChangeCoinCount(-50); }
    class SaveBatch {
    public:
        explicit SaveBatch(GameDataManager* gd);
        ~SaveBatch();
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;

    private:
        Ref<GameDataManager> gd_;
    };
    // The retry described above, when one is due; onUpdate calls it.
    void RetrySaving();
    // Whether this manager is the live one (S()).
    bool isLive() const;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onApplicationPause(bool pause) override;
    void onApplicationQuit() override;
    void onDestroy() override;

    // Where the resource's fields came from (set while it loads), for messages.
    void setLoadedFrom(std::string file) { loadedFrom_ = std::move(file); }

private:
    // The lifecycle save.
    void SaveGameInfo();
    // The restore when the manager starts, at the moment `now`.
    void restoreEnergy(DateTimeExt::Clock::time_point now);
    void checkOnlineDay(DateTimeExt::Clock::time_point now);
    // The energy and online countdowns of one frame.
    void runCountdowns();
    // Refuses resource values the clocks cannot run on.
    void checkResource();
    // Adds num to the int variable and saves.
    void addAndSave(const char* variable, int num);
    // The data blackboard, or null with an error logged once.
    Blackboard* board();

    // Keeps an unreadable record before anything may be written over it;
    // the key of the copy, or empty (saves held back) when it cannot be made.
    std::string keepUnreadable(const std::string& text);
    // Records why progress is not being saved, logging each new reason.
    void notSaving(std::string reason);

    bool startCount = true;  // the energy countdown is to be armed again
    bool duplicate_ = false;
    bool reportedNoBoard_ = false;
    uint64_t saveCount_ = 0;
    std::string text_;  // reused for every save

    bool recordRead_ = false;   // the load knows what the store holds
    bool unsaved_ = false;      // a save was asked for and not written
    std::string pendingCopy_;   // an unreadable record whose copy is still owed
    std::string saveProblem_, loadNote_;
    double nextRetry_ = 0;      // real time of the next retry
    int deferSaves_ = 0;        // saves asked for inside a batch wait for its end
    bool savesDeferred_ = false;
    std::string loadedFrom_;
};

}  // namespace clamber
