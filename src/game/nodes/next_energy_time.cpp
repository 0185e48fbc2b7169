// NextEnergyTime: the time to the next energy point, for a graph that shows
// "+1 in 00:17" beside the energy counter.
//   Seconds:float  GameDataManager::NextEnergySeconds; -1 while no point is
//                  coming (energy at or above energyMax) or without game data
//   Text:string    the same as mm:ss rounded up (29.2 s -> "00:30"); "" while
//                  no point is coming
#include "engine/graph/graph.h"
#include "game/core/game_data_manager.h"
#include "game/core/player_data_text.h"

namespace clamber {

namespace {

float nextEnergySeconds() {
    GameDataManager* gd = GameDataManager::S();
    return gd ? gd->NextEnergySeconds() : -1.0f;
}

}  // namespace

class NextEnergyTime : public PlainNode {
public:
    void registerPorts() override {
        addValueOutput<float>("Seconds", [] { return nextEnergySeconds(); });
        addValueOutput<std::string>("Text", [] { return NextEnergyClock(nextEnergySeconds()); });
    }
};

CLAMBER_NODE(NextEnergyTime, "Game/Data", "NextEnergyTime", "NextEnergyTime");

}  // namespace clamber
