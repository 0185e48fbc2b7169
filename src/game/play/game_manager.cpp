/*
 * Runs a level from signal reports to a saved record. The signal handlers only raise flags,
 * onUpdate acts on them once a frame, and a win or the third lost life sets over_ and starts
 * result(). That routine fills the panel in timed steps, collecting one digit per star, and ends
 * with SaveLevelRecords, which merges the digits into the list on the shared blackboard. Widgets
 * are tested for null before use, so a scene may leave some of them out.
 */
#include "game/play/game_manager.h"

#include <cmath>

#include "engine/services/log.h"
#include "engine/video/video.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_data_manager.h"
#include "game/menu/full_screen_mask.h"

namespace clamber {

Ref<GameManagerCtr> GameManagerCtr::S;

// 0.125 is exact in binary, so multiples of eight stay whole: 8 gives 1.0 and group 1, 9 gives
// 1.125 and group 2. Index 0 gives group 0, which has no music track.
int levelGroup(int buildIndex) { return static_cast<int>(std::ceil(buildIndex * 0.125)); }

// A star once earned stays: stored "010" with a run of 1, 0, 0 gives "110". Missing positions
// count as not earned, so a stored "0" with the same run gives "100", three digits again.
std::string mergeLevelRecord(const std::string& stored, int pass, int time, int collect) {
    const int run[3] = {pass, time, collect};
    std::string out;
    for (int k = 0; k < 3; ++k) {
        bool had = k < static_cast<int>(stored.size()) && stored[static_cast<size_t>(k)] == '1';
        out += had || run[k] == 1 ? '1' : '0';
    }
    return out;
}

static Blackboard* dataBoard() {
    GameDataManager* data = GameDataManager::S();
    return data ? data->blackboard.get() : nullptr;
}

static void setActive(const Ref<Object>& o, bool on) {
    if (Object* p = o.get()) p->setActive(on);
}

// Counted at creation for the total and again in result() for what is left; the difference is what
// the player took.
int GameManagerCtr::countCollectibles() const {
    return static_cast<int>(world().findAllWithTag("Collect").size());
}

void GameManagerCtr::onCreate() {
    // A manager whose object died counts as absent.
    if (!S) S = ref<GameManagerCtr>();
    else if (S.get() != this) world().destroy(&object());
    timer_ = timeMax;
    collectMax = countCollectibles();
    if (playSignal)
        playConnection_ = playSignal->subscribe(
            [this](const SignalEvent& e) {
                if (e.global) isStop_ = e.arg(0).as<bool>();
            },
            ref());
    if (gameSignal)
        gameConnection_ = gameSignal->subscribe(
            [this](const SignalEvent& e) {
                // Once the level is over, a late report (a death during the
                // result routine's first second) cannot turn a win into a loss.
                if (!e.global || over_) return;
                // Only flags are set here, so several reports between two updates count as one.
                // The second argument is tested last: if both are true, the report is a lost life.
                if (e.arg(0).as<bool>()) {
                    isVictory_ = true;
                    gameSignalFlag_ = true;
                }
                if (e.arg(1).as<bool>()) {
                    isVictory_ = false;
                    gameSignalFlag_ = true;
                }
            },
            ref());
}

void GameManagerCtr::onDestroy() {
    // A duplicate destroyed by onCreate must not clear the reference to the manager in charge.
    if (S.get() == this) S.reset();
}

void GameManagerCtr::onStart() {
    const int i = world().activeSceneIndex();
    const int g = levelGroup(i);
    if (AudioManager* audio = AudioManager::Instance()) {
        if (g >= 1 && g <= static_cast<int>(audioClips.size())) audio->PlayMusic(audioClips[static_cast<size_t>(g - 1)], 1.0f);
        else logError("GameManagerCtr: no music track for scene " + std::to_string(i));
    }
    // Scene 9 is in group 2 and stores "LevelItem9" and index 1; the max keeps group 0 from
    // storing -1. Both are set ahead of the save below.
    if (Blackboard* bb = dataBoard()) {
        bb->set("CurSelectLevel", "LevelItem" + std::to_string(i));
        bb->set("ScrollIndex", std::max(0, g - 1));
    }
    if (GameDataManager* data = GameDataManager::S()) data->SavePlayerData();
    if (FullScreenMask* mask = FullScreenMask::S()) mask->OffOne();
}

void GameManagerCtr::onUpdate() {
    // The level clock waits while the guide video has the screen.
    if (!isStop_ && !VideoPlayer::hasScreen(world())) {
        // The timer is not clamped and runs on below zero. Running out does not end the level: it
        // shows redTime and costs the time star in result().
        timer_ -= world().time().deltaTime;
        const float r = timeMax > 0 ? timer_ / timeMax : 0.0f;
        if (timeSprites.size() >= 4) {
            // The sprites come in pairs, timeImg's first and fillImg's second: 0 and 1 from a
            // fifth of the time up, 2 and 3 below it. With timeMax 60 the change comes under 12
            // seconds.
            const size_t base = r >= 0.2f ? 0 : 2;
            if (timeImg) timeImg->sprite = timeSprites[base];
            if (fillImg) fillImg->sprite = timeSprites[base + 1];
        }
        setActive(redTime, timer_ <= 0);
        if (timeSlider) timeSlider->setValue(r);
    }
    if (!gameSignalFlag_) return;
    gameSignalFlag_ = false;
    if (isVictory_) {
        isStop_ = true;
        // From here the signal handler drops further reports, which keeps isVictory_ unchanged
        // while result() reads it across its waits.
        over_ = true;
        if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(flagAudio);
        startRoutine(result());
        return;
    }
    // The count is used before it is raised, so the first loss breaks hearts[0]. A list that is
    // too short only leaves out the animation.
    if (hpCount_ < static_cast<int>(hearts.size()))
        if (Animator* heart = hearts[static_cast<size_t>(hpCount_)].get()) heart->setTrigger("break");
    ++hpCount_;
    if (hpCount_ < 3) {
        timer_ = timeMax;  // each life starts the clock afresh
        return;
    }
    isStop_ = true;
    over_ = true;
    // livesLost() therefore reads 0 once the level is lost; isOver() tells that state from a fresh
    // level.
    hpCount_ = 0;
    startRoutine(result());
}

void GameManagerCtr::onApplicationPause(bool pause) {
    // Not over a result, nor twice: a level already paused (time scale 0)
    // keeps its panel as it is.
    if (!pause || over_ || world().time().timeScale == 0) return;
    if (Button* b = pauseBtn.get()) b->click();
}

Routine GameManagerCtr::result() {
    // The star digits are filled in between the waits, so the save has to stay at the end of the
    // routine.
    co_await wait::seconds(1.0);
    const int scene = world().activeSceneIndex();
    setActive(resultUI, true);
    // A win in scene 64 gets the button layout of a loss, without the continue button.
    if (isVictory_ && scene != 64) {
        if (restartBtn) restartBtn->transform().setLocalPosition({0, -250, 0});
        setActive(continueBtn, true);
    } else {
        if (restartBtn) restartBtn->transform().setLocalPosition({190, -250, 0});
        setActive(continueBtn, false);
    }
    if (isVictory_) {
        setActive(passStar, true);
        if (passImgGO) passImgGO->sprite = passIcon;
        if (passText) passText->setText("1/1");
        passStr_ = 1;
    } else {
        setActive(passStar, false);
        if (passText) passText->setText("0/1");
        passStr_ = 0;
    }
    co_await wait::seconds(0.1);
    // Needs time left in the last life as well as a win; exactly 0 is too late. The text below
    // cuts both numbers to whole seconds before subtracting: timeMax 60 with 41.7 left shows 60 -
    // 41 = 19.
    if (timer_ > 0 && isVictory_) {
        setActive(timeStar, true);
        if (timeImgGO) timeImgGO->sprite = timeIcon;
        timeStr_ = 1;
    } else {
        setActive(timeStar, false);
        timeStr_ = 0;
    }
    // The seconds used in the last life.
    if (timeText)
        timeText->setText(GameDataManager::ConvertTimes(static_cast<int>(timeMax) - static_cast<int>(timer_)));
    co_await wait::seconds(0.1);
    // With 3 in the level and 1 left the text reads 2/3. A level without collectibles counts as
    // cleared, so a win there earns the star.
    const int n = countCollectibles();
    if (n <= 0 && isVictory_) {
        setActive(collectStar, true);
        if (collectImgGO) collectImgGO->sprite = collectIcon;
        collectStr_ = 1;
    } else {
        setActive(collectStar, false);
        collectStr_ = 0;
    }
    if (collectText) collectText->setText(std::to_string(collectMax - n) + "/" + std::to_string(collectMax));
    SaveLevelRecords();
}

void GameManagerCtr::SaveLevelRecords() {
    Blackboard* bb = dataBoard();
    StringList* records = bb ? bb->getList("LevelRecords") : nullptr;
    const int i = world().activeSceneIndex();
    if (!records || i < 0 || i >= static_cast<int>(records->size())) {
        logError("GameManagerCtr: no level record for scene " + std::to_string(i));
        return;
    }
    recordStr_ = (*records)[static_cast<size_t>(i)];
    std::string merged = mergeLevelRecord(recordStr_, passStr_, timeStr_, collectStr_);
    if (!isVictory_) return;  // a lost level changes no record
    (*records)[static_cast<size_t>(i)] = merged;
    // Just the exact value "0" is replaced, which opens the next level with no stars; one already
    // open keeps its stars when this level is won again.
    if (static_cast<size_t>(i + 1) < records->size() && (*records)[static_cast<size_t>(i + 1)] == "0")
        (*records)[static_cast<size_t>(i + 1)] = "000";
    if (GameDataManager* data = GameDataManager::S()) data->SavePlayerData();
}

// The strings are the registered names and may differ from the C++ ones: hpCount reads
// livesLost(). Private state such as timer_ is given out through const getters.
CLAMBER_COMPONENT(GameManagerCtr, "GameManagerCtr") {
    type.field("timeMax", &GameManagerCtr::timeMax)
        .property("timer", &GameManagerCtr::timer)
        .property("isStop", &GameManagerCtr::isStop)
        .property("hpCount", &GameManagerCtr::livesLost)
        .property("isOver", &GameManagerCtr::isOver)
        .property("collectMax", &GameManagerCtr::collectMax)
        .field("resultUI", &GameManagerCtr::resultUI)
        .field("pauseBtn", &GameManagerCtr::pauseBtn)
        .field("hearts", &GameManagerCtr::hearts)
        .field("passStar", &GameManagerCtr::passStar)
        .field("timeStar", &GameManagerCtr::timeStar)
        .field("collectStar", &GameManagerCtr::collectStar)
        .field("passText", &GameManagerCtr::passText)
        .field("timeText", &GameManagerCtr::timeText)
        .field("collectText", &GameManagerCtr::collectText)
        .field("passImgGO", &GameManagerCtr::passImgGO)
        .field("timeImgGO", &GameManagerCtr::timeImgGO)
        .field("collectImgGO", &GameManagerCtr::collectImgGO)
        .field("passIcon", &GameManagerCtr::passIcon)
        .field("timeIcon", &GameManagerCtr::timeIcon)
        .field("collectIcon", &GameManagerCtr::collectIcon)
        .field("timeSlider", &GameManagerCtr::timeSlider)
        .field("redTime", &GameManagerCtr::redTime)
        .field("timeImg", &GameManagerCtr::timeImg)
        .field("fillImg", &GameManagerCtr::fillImg)
        .field("timeSprites", &GameManagerCtr::timeSprites)
        .field("audioClips", &GameManagerCtr::audioClips)
        .field("restartBtn", &GameManagerCtr::restartBtn)
        .field("continueBtn", &GameManagerCtr::continueBtn)
        .field("playSignal", &GameManagerCtr::playSignal)
        .field("gameSignal", &GameManagerCtr::gameSignal)
        .field("flagAudio", &GameManagerCtr::flagAudio)
        .op("SaveLevelRecords", &GameManagerCtr::SaveLevelRecords);
}

}  // namespace clamber
