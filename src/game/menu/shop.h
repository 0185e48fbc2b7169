// The shop: the persistent shop canvas "IAPCanvas" and its items.
//
// The canvas is reached by its object name: child 1 is the energy panel
// (energy for coins), child 2 the coin panel (coin packs and the rewarded
// video); opening a panel means showing that child. It is created at
// start-up (resource "GlobalInitialize/IAPCanvas"), so it exists however the
// game is started, and it carries the ads and purchase managers too.
//
// IAPCanvasCtr: the first one created is S() and survives every scene load;
// a later copy destroys its own object and does nothing else. Every frame it
// shows `upUI` only in the level select (scene 65) and `upUI1`, `upUI2` only
// in the other scenes.
//
// ShopItemCtr: one item of a panel. When it starts its price label shows the
// coin price (Coin items) or "<moneyType> <moneyPrice>" (Money items). A
// click, by shopType:
//   Coin   too few coins opens the coin panel; an Energy item adds `num`
//          energy for `coinPrice` coins in one save, plays energySFX and, in
//          a level, spends one energy at once and reloads the level after a
//          failed restart or loads the next after a failed next
//          ("RestartOrContunue"); then the panel slides away (notOneMenu).
//   Ad     a Coin item shows a rewarded video (ADSManager), coinSFX1 at once.
//   Money  a Coin item of 499 or 999 coins hands its anchor to the purchase
//          manager; the item's PurchaseButton starts the purchase.
// Any other combination does nothing.
#pragma once

#include <string>

#include "engine/scene/world.h"
#include "engine/ui/text.h"

namespace clamber {

enum class ShopType : int32_t { Money = 0, Ad = 1, Coin = 2 };
template <>
struct EnumNames<ShopType> {
    static constexpr std::array names{"Money", "Ad", "Coin"};
};
enum class ShopItemType : int32_t { Coin = 0, Energy = 1 };
template <>
struct EnumNames<ShopItemType> {
    static constexpr std::array names{"Coin", "Energy"};
};

class ShopItemCtr : public Component {
public:
    ShopType shopType = ShopType::Coin;
    ShopItemType shopItemType = ShopItemType::Coin;
    int num = 0;              // energy given, or the coin pack's coins (499, 999)
    int coinPrice = 0;        // price in coins (Coin items)
    float moneyPrice = 0;     // price in money (Money items), shown on the label
    std::string moneyType;    // currency sign shown before the money price
    Ref<Text> priceText;      // the price label
    Ref<Object> parentPos;    // the coin burst starts at its local position
    bool notOneMenu = true;   // a successful energy purchase slides the panel away

    void OnClickBuyBtn();
    // The label of a money price: "$ 0.99" (at most 7 significant digits).
    static std::string MoneyLabel(const std::string& moneyType, float price);

    static constexpr int kMenuScene = 65;

    void onStart() override;

private:
    void buyWithCoins();
};

class IAPCanvasCtr : public Component {
public:
    static IAPCanvasCtr* S() { return instance_.get(); }

    Ref<Object> upUI;           // shown in the level select only
    Ref<Object> upUI1, upUI2;   // shown in every other scene

    // Shows or hides child `index` (1 energy panel, 2 coin panel); the
    // panels' open and close buttons.
    void ShowPanel(int index);
    void HidePanel(int index);

    void onCreate() override;
    void onUpdate() override;
    void onDestroy() override;

private:
    static Ref<IAPCanvasCtr> instance_;
    bool duplicate_ = false;
};

}  // namespace clamber
