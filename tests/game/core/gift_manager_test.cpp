/*
 * Runs GiftManager's three fashion draws against the live FashionList, where "1" marks an owned
 * skin. The fixture creates the game data and the gift component; the tests then set list entries,
 * draw, and compare the return code with the list, the coins and the save count. A draw returns 0
 * for a complete tier, 1 or 2 for a granted skin, and -1 when the list is too short for the tier.
 */
#include "game/core/gift_manager.h"

#include "data_fixture.h"
#include "engine/services/log.h"
#include "engine/services/random.h"

namespace clamber {
namespace {

struct Tier {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture; each test passes in
    // its own gift component.
    int (*draw)(GiftManager&);
    // Both ends are inclusive indexes into FashionList. Index 0 belongs to no tier.
    int lo, hi;
};
const Tier kTiers[] = {
    {"blue", [](GiftManager& g) { return g.CalcuFashionBlueRate(); }, 1, 12},
    {"purple", [](GiftManager& g) { return g.CalcuFashionPurpleRate(); }, 13, 18},
    {"orange", [](GiftManager& g) { return g.CalcuFashionOrangeRate(); }, 19, 21},
};

class GiftTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        gd = create();
        gift = world->createObject("Gift")->addComponent<GiftManager>();
    }
    StringList& fashion() { return *board().getList("FashionList"); }
    void ownTier(const Tier& t) {
        for (int i = t.lo; i <= t.hi; ++i) fashion()[i] = "1";
    }
    GameDataManager* gd = nullptr;
    GiftManager* gift = nullptr;
};

TEST_F(GiftTest, ACompleteTierPaysTwentyCoins) {
    for (auto& t : kTiers) {
        ownTier(t);
        // A copy, because fashion() returns the live list and would otherwise be compared with
        // itself.
        StringList before = fashion();
        board().set("CoinCount", 7);
        uint64_t saves = gd->saveCount();
        EXPECT_EQ(t.draw(*gift), 0) << t.name;
        EXPECT_EQ(board().get<int>("CoinCount"), 27) << t.name;
        EXPECT_EQ(saved()->get<int>("CoinCount"), 27) << t.name;
        EXPECT_EQ(fashion(), before) << t.name;
        EXPECT_EQ(gd->saveCount(), saves + 1) << t.name;
    }
}

// With one skin of the tier free, the draw always grants it; the code says
// whether the seeded generator's first number hit it.
TEST_F(GiftTest, TheLastFreeSkinIsAlwaysGrantedWithTheRightCode) {
    for (auto& t : kTiers) {
        int codes[3] = {0, 0, 0};
        for (uint64_t seed = 1; seed <= 24; ++seed) {
            // Walks the free slot through the tier: for orange, seeds 1, 2 and 3 free 20, 21 and
            // 19. 24 seeds visit each blue slot twice.
            int free = t.lo + static_cast<int>(seed % static_cast<uint64_t>(t.hi - t.lo + 1));
            ownTier(t);
            fashion()[free] = seed % 2 ? "0" : "";
            random().seed(seed);
            // A twin generator with the same seed foretells the draw's first number without
            // consuming it from the shared one.
            Random first(seed);
            int expected = first.range(t.lo, t.hi) == free ? 1 : 2;
            uint64_t saves = gd->saveCount();
            int code = t.draw(*gift);
            EXPECT_EQ(code, expected) << t.name << " seed " << seed;
            EXPECT_EQ(fashion()[free], "1") << t.name;
            EXPECT_EQ(saved()->get<StringList>("FashionList"), fashion());
            EXPECT_EQ(gd->saveCount(), saves + 1);
            ++codes[code];
        }
        // Both outcomes must turn up among the seeds, or one of the two codes would go untested.
        EXPECT_GT(codes[1], 0) << t.name;
        EXPECT_GT(codes[2], 0) << t.name;
    }
}

TEST_F(GiftTest, DrawsStayInTheirTierAndAnyOtherTextIsNotOwned) {
    StringList& list = fashion();
    for (size_t i = 0; i < list.size(); ++i) list[i] = i % 3 == 0 ? "0" : i % 3 == 1 ? "" : "yes";
    random().seed(7);
    for (auto& t : kTiers) {
        // As many draws as the tier has skins: each must grant a new one, so the next draw finds
        // the tier complete.
        for (int n = t.lo; n <= t.hi; ++n) EXPECT_NE(t.draw(*gift), 0) << t.name;
        for (int i = t.lo; i <= t.hi; ++i) EXPECT_EQ(list[i], "1") << t.name << " " << i;
        EXPECT_EQ(t.draw(*gift), 0) << t.name;
    }
    EXPECT_EQ(list[0], "0");
    // 12 + 6 + 3 skins, so nothing outside the three tiers was granted.
    EXPECT_EQ(std::count(list.begin(), list.end(), "1"), 21);
}

TEST_F(GiftTest, AShortFashionListChangesNothing) {
    // Leaves indexes 0 to 19, so orange keeps its first skin but lacks 20 and 21.
    fashion().resize(20);
    board().set("CoinCount", 3);
    LogCapture cap;
    EXPECT_EQ(gift->CalcuFashionOrangeRate(), -1);
    EXPECT_TRUE(cap.contains(LogLevel::Error, "FashionList"));
    EXPECT_EQ(fashion().size(), 20u);
    EXPECT_EQ(board().get<int>("CoinCount"), 3);
    EXPECT_EQ(gd->saveCount(), 0u);
}

}  // namespace
}  // namespace clamber
