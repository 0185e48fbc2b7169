// One level from its first frame to the result panel: the level clock and
// its time bar, the hearts, victory and lost-life reports from the game
// signal, the result panel star by star and the merge of the result into
// the level's record ("LevelRecords"), which unlocks the next level.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/graph/signal.h"
#include "engine/ui/animator.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace clamber {

class GameManagerCtr : public Component {
public:
    static Ref<GameManagerCtr> S;

    float timeMax = 60;
    int collectMax = 0;
    Ref<Object> resultUI;
    std::vector<Ref<Animator>> hearts;
    Ref<Object> passStar, timeStar, collectStar;
    Ref<Text> passText, timeText, collectText;
    Ref<Image> passImgGO, timeImgGO, collectImgGO;
    std::shared_ptr<Sprite> passIcon, timeIcon, collectIcon;
    Ref<Slider> timeSlider;
    Ref<Object> redTime;
    Ref<Image> timeImg, fillImg;
    std::vector<std::shared_ptr<Sprite>> timeSprites;
    std::vector<std::shared_ptr<AudioClip>> audioClips;
    Ref<Object> restartBtn, continueBtn;
    std::shared_ptr<SignalChannel> playSignal;
    std::shared_ptr<SignalChannel> gameSignal;
    std::shared_ptr<AudioClip> flagAudio;
    // Pressed when the window loses focus or the game goes to the
    // background during the level: the level pauses as the player would
    // pause it, and stays paused until the player resumes it.
    Ref<Button> pauseBtn;

    void SaveLevelRecords();

    // For tests and tools.
    float timer() const { return timer_; }
    bool isStop() const { return isStop_; }
    int livesLost() const { return hpCount_; }
    // The level is won or lost: the result panel is on its way and further
    // reports change nothing.
    bool isOver() const { return over_; }

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;
    void onApplicationPause(bool pause) override;

private:
    Routine result();
    int countCollectibles() const;

    float timer_ = 60;
    bool isStop_ = false;
    bool isVictory_ = false;
    bool gameSignalFlag_ = false;
    int passStr_ = 0, timeStr_ = 0, collectStr_ = 0;
    std::string recordStr_;
    int hpCount_ = 0;
    bool over_ = false;
    SignalConnection playConnection_, gameConnection_;
};

// The group of eight scenes a build index belongs to: 1 for scenes 1 to 8,
// 2 for 9 to 16, ..., 8 for 57 to 64.
int levelGroup(int buildIndex);
// A stored record merged with a run's three stars, digit by digit.
std::string mergeLevelRecord(const std::string& stored, int pass, int time, int collect);

}  // namespace clamber
