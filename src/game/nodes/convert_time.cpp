// ConvertTime: seconds as "mm:ss", the text of GameDataManager::ConvertTimes.
// The input is read once for the minutes and once more for the seconds, so
// an input that changes between the reads mixes the two.
#include <string>

#include "engine/graph/graph.h"
#include "game/core/game_data_manager.h"

namespace clamber {

class ConvertTime : public FlowControlNode {
public:
    void registerPorts() override {
        totalSeconds_ = addValueInput<int>("totalSeconds");
        addValueOutput<std::string>("Value", [this] {
            int forMinutes = totalSeconds_.value();
            int forSeconds = totalSeconds_.value();
            return GameDataManager::MinutesSecondsText(forMinutes, forSeconds);
        });
    }

private:
    ValueIn<int> totalSeconds_;
};

CLAMBER_NODE(ConvertTime, "Game/UI", "ConvertTime", "ConvertTime");

}  // namespace clamber
