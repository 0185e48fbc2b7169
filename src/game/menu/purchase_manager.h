// Coin packs: the store's two consumable products, 499 and 999 coins.
//
// The first PurchaseManager created is S() and survives every scene load;
// it registers the two products with the store and initialises it with
// itself as the listener. A later copy destroys its own object and does
// neither. The coin-pack items' purchase controls credit a bought pack
// through OnPurchaseCoinComplete: coins, a coin burst from the pressed
// item's anchor (10 coins for 499, 20 for 999) and coinSFX2 or coinSFX3.
#pragma once

#include <string>

#include "engine/store/store.h"

namespace clamber {

class PurchaseManager : public Component, public StoreListener {
public:
    static PurchaseManager* S() { return instance_.get(); }

    static constexpr const char* kCoins499 = "com.clamber.coins.499";
    static constexpr const char* kCoins999 = "com.clamber.coins.999";

    StoreController* controller = nullptr;  // set once the store is initialised
    Vec3 parentPos;                         // where the pack's coin burst starts

    // Credits num coins, saved at once; 499 and 999 also burst and sound.
    void OnPurchaseCoinComplete(int num);
    void OnPurchaseClicked(const std::string& productId) { (void)productId; }
    void OnPurchaseADComplete(int num) { (void)num; }

    bool initialised() const { return controller != nullptr; }

    void onInitialized(StoreController& c) override { controller = &c; }
    void onInitializeFailed(InitializationFailureReason) override {}
    ProcessingResult processPurchase(const PurchaseEvent&) override { return ProcessingResult::Complete; }
    void onPurchaseFailed(const Product&, PurchaseFailureReason) override {}

    void onCreate() override;
    void onDestroy() override;

private:
    static Ref<PurchaseManager> instance_;
    bool duplicate_ = false;
};

}  // namespace clamber
