// In-app purchases: the store the game talks to, with a sandbox store
// behind it that sells the game's coin packs for pretend money.
//
//   ConfigurationBuilder config;
//   config.addProduct("com.clamber.coins.499", ProductType::Consumable);
//   Store::initialize(*this, config);      // a StoreListener: onInitialized(controller)
//   ...
//   Store::initiatePurchase("com.clamber.coins.499");
//   // later: the product's PurchaseButton credits it, then processPurchase
//
// Delivery. Listener calls and purchase controls are never called from
// inside the calls above: everything is queued and delivered on the main
// thread in the frame loop (the store system's update, order 91).
//
// Purchases are kept until processed. An approved purchase is first written
// to the preference store ("Store.pending.<transaction>": its receipt). It
// is then delivered: its receipt is checked, the product's purchase control
// (the first PurchaseButton of that product, shown or not) credits it, and
// the listener's processPurchase answers. Only when a control credited it
// and the answer is Complete is the record removed, in the same transaction
// of the preference store as the credit's own writes, so a crash at any
// point either leaves both undone (the purchase is delivered again at the
// next initialisation) or both done (never credited twice). A purchase
// that cannot be credited now (no control for its product) stays kept,
// with an error naming the product.
//
// The sandbox. Its catalogue holds the two coin packs, 0.99 and 1.99 in
// "$". In a window a purchase asks first: a dialog with the product, its
// price, Buy and Cancel (template "templates/services/store_dialog.json",
// component StoreDialogCtr). Headless runs buy at once. For scripted runs
// --store approve|cancel|fail fixes the answer of every purchase. A store
// that cannot keep a purchase (the preference store is read-only) fails it
// before any money would change hands.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/world.h"

namespace clamber {

enum class ProductType { Consumable, NonConsumable };

struct Product {
    std::string id;
    ProductType type = ProductType::Consumable;
    std::string title;
    double price = 0;
    std::string currency;        // the sign shown before the price ("$")
    bool availableToPurchase = false;
    std::string transactionId;   // of the purchase being delivered
    std::string receipt;         // likewise
};

class ConfigurationBuilder {
public:
    ConfigurationBuilder& addProduct(std::string id, ProductType type);
    const std::vector<Product>& products() const { return products_; }

private:
    std::vector<Product> products_;
};

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
enum class PurchaseFailureReason {
    PurchasingUnavailable,
    ExistingPurchasePending,
    ProductUnavailable,
    SignatureInvalid,
    UserCancelled,
    PaymentDeclined,
    Unknown,
};
enum class ProcessingResult { Complete, Pending };

struct PurchaseEvent {
    const Product& purchasedProduct;
};

// The store as the game sees it once initialised.
class StoreController {
public:
    const std::vector<Product>& products() const;
    const Product* withId(const std::string& id) const;
    void initiatePurchase(const std::string& productId);
};

class StoreListener {
public:
    virtual ~StoreListener() = default;
    virtual void onInitialized(StoreController& controller) = 0;
    virtual void onInitializeFailed(InitializationFailureReason reason) = 0;
    virtual ProcessingResult processPurchase(const PurchaseEvent& e) = 0;
    virtual void onPurchaseFailed(const Product& product, PurchaseFailureReason reason) = 0;
};

enum class StoreOutcome { Interactive, Approve, Cancel, Fail };

struct Store {
    static constexpr const char* kPendingPrefix = "Store.pending.";

    // Starts the initialisation; the listener hears of it in the frame loop.
    static void initialize(StoreListener& listener, const ConfigurationBuilder& config);
    static bool isInitialized();
    static StoreController* controller();  // null until initialised
    static void initiatePurchase(const std::string& productId);
    // The listener goes away (it must say so).
    static void removeListener(StoreListener& listener);

    // The sandbox's answer to every purchase (--store); Interactive by default.
    static void setOutcome(StoreOutcome outcome);
    static StoreOutcome outcome();
    // The dialog's answer for the purchase it shows.
    static void answer(bool buy);
    // Whether a receipt is one this store issued for that product and
    // transaction, for a product of the configuration.
    static bool validateReceipt(const std::string& receipt, const std::string& productId,
                                const std::string& transactionId);
    // Delivers what is queued (the store system calls it every frame).
    static void deliver(World& world);
    // Forgets listener, configuration and queue; kept purchases stay (tests).
    static void reset();
};

// The purchase control of a shop item: Purchase() (its button's click)
// starts the purchase of productId; when the store delivers a purchase of
// it, onPurchaseComplete is invoked (that is the credit), and when one
// fails, onPurchaseFailed.
class PurchaseButton : public Component {
public:
    std::string productId;
    Event onPurchaseComplete;
    Event onPurchaseFailed;

    void Purchase();
};

// The sandbox store's confirmation dialog: the product, its price, Buy and
// Cancel. Made by the store for each purchase it asks about; it removes
// itself once answered.
class StoreDialogCtr : public Component {
public:
    Ref<Object> productText, priceText;  // labels (Text)

    void Buy();
    void Cancel();
    void show(const Product& p);

    void onDestroy() override;

private:
    bool answered_ = false;
};

}  // namespace clamber
