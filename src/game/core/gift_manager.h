// The gift box: grants a fashion skin not owned yet from one rarity tier, or
// 20 coins when the whole tier is owned. The menu graphs pick the tier and
// show the outcome by the result code.
//
//   tier     entries of "FashionList"   operation
//   blue     1 to 12                    CalcuFashionBlueRate
//   purple   13 to 18                   CalcuFashionPurpleRate
//   orange   19 to 21                   CalcuFashionOrangeRate
//
// Entry i of "FashionList" is "1" when skin i is owned; any other text means
// not owned. Entry 0 is in no tier and never granted.
//
// Result codes:
//   0  every skin of the tier was owned; 20 coins were paid instead
//   1  the first draw hit a skin not owned yet; it is now owned
//   2  the first draw hit an owned skin; a later draw granted one not owned
//  -1  nothing happened: no live GameDataManager, or "FashionList" is
//      shorter than the tier needs (an error is logged)
// Each skin of the tier not owned yet is equally likely. Draws come from
// random() (seeded by --seed). The grant and the coins are saved at once.
#pragma once

#include "engine/scene/object.h"

namespace clamber {

class GiftManager : public Component {
public:
    int CalcuFashionBlueRate();
    int CalcuFashionPurpleRate();
    int CalcuFashionOrangeRate();

    // The draw over the inclusive entry range [lo, hi].
    static int DrawFashion(int lo, int hi);
};

}  // namespace clamber
