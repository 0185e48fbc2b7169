/*
 * Runs a pretend shop that matches the configured products against a built-in catalogue, takes
 * purchases and reports how they end. The functions share one process-wide state. A purchase
 * request ends up as a queued call or as a dialog to open; Store::deliver, run by the store
 * system, empties both lists and from there calls the listener and the purchase controls. An
 * approved purchase is written to the preferences before it is queued, and initialize queues the
 * records it still finds there.
 */
#include "engine/store/store.h"

#include <chrono>
#include <deque>

#include "engine/app/app.h"
#include "engine/prefs/prefs.h"
#include "engine/services/log.h"
#include "engine/ui/text.h"
#include "engine/video/video.h"

namespace clamber {

namespace {

// What the sandbox store sells.
struct CatalogueEntry {
    const char* id;
    const char* title;
    double price;
};
constexpr CatalogueEntry kCatalogue[] = {
    {"com.clamber.coins.499", "499 coins", 0.99},
    {"com.clamber.coins.999", "999 coins", 1.99},
};
constexpr const char* kCurrency = "$";
constexpr const char* kStoreName = "Sandbox";
constexpr const char* kDialogTemplate = "templates/services/store_dialog.json";

// One result waiting for deliver. The kind decides which fields count: initReason for
// InitializeFailed, reason for Failed, transactionId for Process.
struct Call {
    enum Kind { Initialized, InitializeFailed, Process, Failed } kind;
    std::string productId;
    std::string transactionId;  // Process: the kept purchase
    InitializationFailureReason initReason = InitializationFailureReason::PurchasingUnavailable;
    PurchaseFailureReason reason = PurchaseFailureReason::Unknown;
};

struct State {
    StoreListener* listener = nullptr;
    bool initialized = false;
    std::vector<Product> products;
    std::deque<Call> queue;
    StoreOutcome outcome = StoreOutcome::Interactive;
    std::string asking;               // the product the dialog shows, if any
    std::vector<std::string> opens;   // dialogs to open in the frame loop
    StoreController controller;
    uint64_t serial = 0;
};

State& state() {
    static State s;
    return s;
}

// Returns null for an id that was not configured. The pointer leads into the products vector, so
// it must not be held across initialize or reset, which refill or replace that vector.
Product* findProduct(const std::string& id) {
    for (Product& p : state().products)
        if (p.id == id) return &p;
    return nullptr;
}

// The id becomes part of a preference key, so two purchases must not share one. The clock
// separates runs and the counter separates purchases within one millisecond, as in
// sandbox-1700000000000-1 and sandbox-1700000000000-2.
std::string newTransactionId() {
    using namespace std::chrono;
    long long ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return "sandbox-" + std::to_string(ms) + "-" + std::to_string(++state().serial);
}

// The empty braces fill initReason, which deliver does not read for a Failed call.
void failed(const std::string& productId, PurchaseFailureReason reason) {
    state().queue.push_back({Call::Failed, productId, "", {}, reason});
}

// The money changes hands: the purchase is kept before anything else.
void approve(const std::string& productId) {
    const std::string tx = newTransactionId();
    nlohmann::json receipt = {{"Store", kStoreName}, {"TransactionID", tx}, {"Product", productId}};
    // The write has to come before the queueing: if the process ended between the two, the next
    // initialize would still find the record and queue the purchase. If the write fails, nothing
    // but a failure is queued.
    if (!prefs().setString(std::string(Store::kPendingPrefix) + tx, receipt.dump())) {
        logError("store: the purchase of '" + productId + "' cannot be kept (" + prefs().problem() +
                 "); it was not made");
        failed(productId, PurchaseFailureReason::PurchasingUnavailable);
        return;
    }
    state().queue.push_back({Call::Process, productId, tx});
}

// Ends in one of two ways: a shown dialog, whose answer arrives later through Store::answer, or a
// queued failure.
void openDialog(World& world, const std::string& productId) {
    State& s = state();
    const Product* p = findProduct(productId);
    Object* o = nullptr;
    try {
        if (world.assets().exists(kDialogTemplate)) o = world.instantiate(*world.assets().load<Template>(kDialogTemplate));
    } catch (const ContentError& e) {
        logError(std::string("store: ") + e.what());
    }
    StoreDialogCtr* dialog = o ? o->getComponent<StoreDialogCtr>() : nullptr;
    if (!dialog || !p) {
        logError(std::string("store: no purchase dialog (") + kDialogTemplate + "); the purchase failed");
        if (o) world.destroy(o);
        // If asking stayed set, later purchases would be refused as ExistingPurchasePending, with
        // no dialog left to answer.
        s.asking.clear();
        failed(productId, PurchaseFailureReason::PurchasingUnavailable);
        return;
    }
    world.keepAlive(o);
    dialog->show(*p);
}

// The first purchase control of a product, shown or not.
PurchaseButton* controlFor(World& world, const std::string& productId) {
    for (auto& o : world.objects())
        if (o->alive())
            for (PurchaseButton* b : o->getComponents<PurchaseButton>())
                if (b->alive() && b->productId == productId) return b;
    return nullptr;
}

void process(World& world, const Call& c) {
    State& s = state();
    const std::string key = std::string(Store::kPendingPrefix) + c.transactionId;
    std::string receipt;
    // One purchase can be queued twice, by approve and by an initialize that finds its record
    // before delivery. Once the first call has deleted the record, the second stops here.
    if (prefs().readString(key, receipt) != PrefStore::Read::Found) return;  // already completed
    Product* product = findProduct(c.productId);
    if (!product || !Store::validateReceipt(receipt, c.productId, c.transactionId)) {
        logError("store: kept purchase '" + key + "' has a receipt that this store did not issue for a product "
                 "it sells; nothing credited");
        // Deleted so that the next initialize does not queue the same bad record again.
        prefs().deleteKey(key);
        if (product && s.listener) s.listener->onPurchaseFailed(*product, PurchaseFailureReason::SignatureInvalid);
        return;
    }
    PurchaseButton* control = controlFor(world, c.productId);
    if (!control) {
        logError("store: no purchase control for product '" + c.productId + "'; its purchase is kept for later");
        return;
    }
    // The listener receives a reference to this very Product. Both fields are filled for the
    // delivery and cleared after it, so a listener that needs them later must copy them.
    product->transactionId = c.transactionId;
    product->receipt = receipt;
    bool committed = prefs().transaction([&] {
        control->onPurchaseComplete.invoke();
        // Without a listener the answer counts as Complete, so the control's credit alone finishes
        // the purchase.
        ProcessingResult r = s.listener ? s.listener->processPurchase(PurchaseEvent{*product}) : ProcessingResult::Complete;
        if (r != ProcessingResult::Complete) return true;  // the credit stands, the purchase stays kept
        return prefs().deleteKey(key);
    });
    if (!committed) logError("store: the purchase of '" + c.productId + "' could not be recorded as credited");
    product->transactionId.clear();
    product->receipt.clear();
}

class StoreSystem : public System {
public:
    void update(World& world) override { Store::deliver(world); }
};

CLAMBER_SYSTEM(Store, 91, [](World&) { return std::make_unique<StoreSystem>(); });

// Initialising this constant registers the option. The handler returns a message for a value it
// does not know and a blank text for one it accepts.
const bool optionRegistered = [] {
    addAppOption({"--store", "approve|cancel|fail",
                  "answer every purchase this way at once (scripted runs; default: ask in a dialog)",
                  [](const std::string& v, AppOptions&) {
                      if (v == "approve") Store::setOutcome(StoreOutcome::Approve);
                      else if (v == "cancel") Store::setOutcome(StoreOutcome::Cancel);
                      else if (v == "fail") Store::setOutcome(StoreOutcome::Fail);
                      else return std::string("--store takes approve, cancel or fail, not '") + v + "'";
                      return std::string();
                  }});
    return true;
}();

}  // namespace

// Sets just the id and type; title, price, currency and availability are filled in by initialize
// from the catalogue. Returns the builder so that calls can be chained.
ConfigurationBuilder& ConfigurationBuilder::addProduct(std::string id, ProductType type) {
    Product p;
    p.id = std::move(id);
    p.type = type;
    products_.push_back(std::move(p));
    return *this;
}

const std::vector<Product>& StoreController::products() const { return state().products; }
// A configured product that the catalogue lacks is still found here, with availableToPurchase
// false.
const Product* StoreController::withId(const std::string& id) const { return findProduct(id); }
void StoreController::initiatePurchase(const std::string& productId) { Store::initiatePurchase(productId); }

// Stores the listener by address, so the listener must call removeListener before it is destroyed.
// On a first initialisation isInitialized stays false until deliver handles the call queued here.
void Store::initialize(StoreListener& listener, const ConfigurationBuilder& config) {
    State& s = state();
    s.listener = &listener;
    s.products.clear();
    for (const Product& wanted : config.products()) {
        Product p = wanted;
        for (const CatalogueEntry& e : kCatalogue)
            if (p.id == e.id) {
                p.title = e.title;
                p.price = e.price;
                p.currency = kCurrency;
                p.availableToPurchase = true;
            }
        if (!p.availableToPurchase) logError("store: the store sells no product '" + p.id + "'");
        s.products.push_back(std::move(p));
    }
    bool any = false;
    for (const Product& p : s.products) any = any || p.availableToPurchase;
    // One product on sale is enough: with com.clamber.coins.499 and an unknown id, the store
    // initialises and merely logs the unknown one.
    if (!any) {
        s.queue.push_back({Call::InitializeFailed, "", "", InitializationFailureReason::NoProductsAvailable});
        return;
    }
    // Queued ahead of the kept purchases, so that the listener gets onInitialized before
    // processPurchase.
    s.queue.push_back({Call::Initialized, "", ""});
    // Purchases paid for in an earlier run and never completed.
    for (const std::string& key : prefs().keysWithPrefix(kPendingPrefix)) {
        std::string receipt = prefs().getString(key);
        std::string product;
        try {
            product = nlohmann::json::parse(receipt).value("Product", "");
        } catch (const nlohmann::json::exception&) {
        }
        // The transaction id is the rest of the key: Store.pending.sandbox-5-1 gives sandbox-5-1.
        // A receipt that does not parse leaves product blank and is queued all the same, so that
        // process can reject and delete its record.
        s.queue.push_back({Call::Process, product, key.substr(std::string(kPendingPrefix).size())});
    }
}

bool Store::isInitialized() { return state().initialized; }
StoreController* Store::controller() { return state().initialized ? &state().controller : nullptr; }

// A listener that is no longer the current one is ignored, so its going away does not cut off its
// successor.
void Store::removeListener(StoreListener& listener) {
    if (state().listener == &listener) state().listener = nullptr;
}

// The checks run in order, and a refusal is queued rather than returned, so the caller learns of
// it through deliver.
void Store::initiatePurchase(const std::string& productId) {
    State& s = state();
    const Product* p = findProduct(productId);
    if (!s.initialized) return failed(productId, PurchaseFailureReason::PurchasingUnavailable);
    if (!p || !p->availableToPurchase) {
        logError("store: no product '" + productId + "' to buy");
        return failed(productId, PurchaseFailureReason::ProductUnavailable);
    }
    // asking is set from the request until the answer, so a second purchase in that time is
    // refused rather than lined up.
    if (!s.asking.empty()) return failed(productId, PurchaseFailureReason::ExistingPurchasePending);
    switch (s.outcome) {
        case StoreOutcome::Approve: return approve(productId);
        case StoreOutcome::Cancel: return failed(productId, PurchaseFailureReason::UserCancelled);
        case StoreOutcome::Fail: return failed(productId, PurchaseFailureReason::PaymentDeclined);
        case StoreOutcome::Interactive: break;
    }
    if (!videoIsShown()) return approve(productId);  // headless: nobody to ask
    s.asking = productId;
    // Instantiating the dialog needs a World, which this call does not have, so deliver opens it.
    s.opens.push_back(productId);
}

void Store::answer(bool buy) {
    State& s = state();
    if (s.asking.empty()) return;
    std::string id = std::move(s.asking);
    // A moved-from string has unspecified content, and asking must be empty for the next purchase
    // to be accepted.
    s.asking.clear();
    if (buy) approve(id);
    else failed(id, PurchaseFailureReason::UserCancelled);
}

void Store::setOutcome(StoreOutcome outcome) { state().outcome = outcome; }
StoreOutcome Store::outcome() { return state().outcome; }

bool Store::validateReceipt(const std::string& receipt, const std::string& productId,
                            const std::string& transactionId) {
    if (!findProduct(productId)) return false;
    try {
        nlohmann::json r = nlohmann::json::parse(receipt);
        // A missing field reads as blank, so without the test for a blank transactionId a receipt
        // with no TransactionID would match a blank id.
        return r.is_object() && r.value("Store", "") == kStoreName && r.value("Product", "") == productId &&
               !transactionId.empty() && r.value("TransactionID", "") == transactionId;
    } catch (const nlohmann::json::exception&) {
        // Reached when the text does not parse, and also when a field has another type, such as a
        // number under Product.
        return false;
    }
}

void Store::deliver(World& world) {
    State& s = state();
    std::vector<std::string> opens;
    // Swapped out before the walk, as is the queue below, because the calls made from here can
    // start purchases that append to the shared lists. Those wait for the next deliver, and
    // neither loop walks a container that is growing.
    opens.swap(s.opens);
    for (const std::string& id : opens) openDialog(world, id);
    // Taken after the dialogs are opened, so a dialog that cannot be opened reports its failure in
    // this same call.
    std::deque<Call> calls;
    calls.swap(s.queue);
    for (const Call& c : calls) {
        switch (c.kind) {
            case Call::Initialized:
                // Set before the listener is told, so that it can start a purchase from inside
                // onInitialized.
                s.initialized = true;
                if (s.listener) s.listener->onInitialized(s.controller);
                break;
            case Call::InitializeFailed:
                if (s.listener) s.listener->onInitializeFailed(c.initReason);
                break;
            case Call::Process: process(world, c); break;
            case Call::Failed: {
                // An id that was not configured still reaches the listener, as a bare Product that
                // carries just the id.
                Product unknown;
                unknown.id = c.productId;
                const Product* p = findProduct(c.productId);
                if (s.listener) s.listener->onPurchaseFailed(p ? *p : unknown, c.reason);
                if (PurchaseButton* b = controlFor(world, c.productId)) b->onPurchaseFailed.invoke();
                break;
            }
        }
    }
}

void Store::reset() {
    State& s = state();
    // The outcome survives, so an answer fixed with --store still holds after a reset.
    StoreOutcome keep = s.outcome;
    s = State{};
    s.outcome = keep;
}

// --- the purchase control ---

void PurchaseButton::Purchase() { Store::initiatePurchase(productId); }

CLAMBER_COMPONENT(PurchaseButton, "PurchaseButton") {
    type.field("productId", &PurchaseButton::productId)
        .field("onPurchaseComplete", &PurchaseButton::onPurchaseComplete)
        .field("onPurchaseFailed", &PurchaseButton::onPurchaseFailed)
        .op("Purchase", &PurchaseButton::Purchase);
}

// --- the dialog ---

static void setLabel(const Ref<Object>& o, const std::string& s) {
    // A label that is unset or has no Text is passed over.
    if (Object* p = o.get())
        if (Text* t = p->getComponent<Text>()) t->setText(s);
}

void StoreDialogCtr::show(const Product& p) {
    setLabel(productText, p.title);
    char price[32];
    // Two decimals: 0.99 with the currency "$" is shown as "$ 0.99".
    std::snprintf(price, sizeof price, "%.2f", p.price);
    setLabel(priceText, p.currency + " " + price);
}

void StoreDialogCtr::Buy() {
    if (answered_) return;
    // Set before anything else, so that a second click does nothing and onDestroy does not answer
    // again, which could cancel a purchase asked for in the meantime.
    answered_ = true;
    Store::answer(true);
    world().destroy(&object());
}

void StoreDialogCtr::Cancel() {
    if (answered_) return;
    answered_ = true;
    Store::answer(false);
    world().destroy(&object());
}

void StoreDialogCtr::onDestroy() {
    // A dialog that goes unanswered (the game ends) cancels its purchase.
    if (!answered_) Store::answer(false);
}

CLAMBER_COMPONENT(StoreDialogCtr, "StoreDialogCtr") {
    type.field("productText", &StoreDialogCtr::productText)
        .field("priceText", &StoreDialogCtr::priceText)
        .op("Buy", &StoreDialogCtr::Buy)
        .op("Cancel", &StoreDialogCtr::Cancel);
}

}  // namespace clamber
