#include "game/core/gift_manager.h"

#include "engine/graph/blackboard.h"
#include "engine/scene/content.h"
#include "engine/services/log.h"
#include "engine/services/random.h"
#include "game/core/game_data_manager.h"

namespace clamber {

int GiftManager::CalcuFashionBlueRate() { return DrawFashion(1, 12); }
int GiftManager::CalcuFashionPurpleRate() { return DrawFashion(13, 18); }
int GiftManager::CalcuFashionOrangeRate() { return DrawFashion(19, 21); }

int GiftManager::DrawFashion(int lo, int hi) {
    GameDataManager* gd = GameDataManager::S();
    Blackboard* bb = gd ? gd->blackboard.get() : nullptr;
    if (!bb) {
        logError("gift box: no live GameDataManager with a data blackboard");
        return -1;
    }
    const int size = hi - lo + 1;
    bool redrawn = false;
    for (;;) {
        // The draw comes first, as the tier check may make it unused: a seeded
        // run takes the same numbers either way.
        int index = random().range(lo, hi);
        StringList* list = bb->getList("FashionList");
        if (!list || list->size() <= static_cast<size_t>(hi)) {
            logError("gift box: FashionList needs at least " + std::to_string(hi + 1) + " entries, has " +
                     std::to_string(list ? list->size() : 0));
            return -1;
        }
        int owned = 0;
        for (int i = lo; i <= hi; ++i) owned += (*list)[static_cast<size_t>(i)] == "1";
        if (owned == size) {
            gd->ChangeCoinCount(20);
            return 0;  // only on the first draw: a redraw follows a tier with a free skin
        }
        std::string& entry = (*list)[static_cast<size_t>(index)];
        if (entry == "1") {
            redrawn = true;
            continue;
        }
        entry = "1";
        gd->SavePlayerData();
        return redrawn ? 2 : 1;
    }
}

// The operations return a code for the graphs; content that calls one from
// a button ignores it.
CLAMBER_COMPONENT(GiftManager, "GiftManager") {
    type.op("CalcuFashionBlueRate", &GiftManager::CalcuFashionBlueRate)
        .op("CalcuFashionPurpleRate", &GiftManager::CalcuFashionPurpleRate)
        .op("CalcuFashionOrangeRate", &GiftManager::CalcuFashionOrangeRate);
}

}  // namespace clamber
