/*
 * Shows rewarded videos as clips inside the game and tells listeners how they went. Requests only
 * write to one shared state: show() queues either finished answers or an id to open, and
 * deliver(), driven by a system, opens the waiting clips and then passes the queued calls on. No
 * listener is therefore called from inside show() or initialize(). A clip's end comes back through
 * finishShow() and takes the same queue.
 */
#include "engine/ads/ads.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "engine/app/app.h"
#include "engine/ads/sponsored_clip.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "engine/video/video.h"

namespace clamber {

namespace {

struct Call {
    enum Kind { Ready, Error, Start, Finish } kind;
    std::string text;  // placement id or message
    // Read for Finish calls alone; the other kinds leave it at the default.
    ShowResult result = ShowResult::Failed;
};

struct State {
    bool initialized = false;
    bool testMode = false;
    std::string gameId;
    // Not owned: a listener has to remove itself before it is destroyed.
    std::vector<AdsListener*> listeners;
    std::deque<Call> queue;
    AdsOutcome outcome = AdsOutcome::Interactive;
    bool showing = false;             // a sponsored clip is on screen
    std::vector<std::string> opens;   // shows waiting for the frame loop to open a clip
};

// Built on first use, so it is ready even for code that runs during static initialisation.
State& state() {
    static State s;
    return s;
}

constexpr const char* kClipTemplate = "templates/services/sponsored_clip.json";

// Every way this can fail, from a missing template to a ContentError while loading, ends in a
// queued Finish with Failed, so whoever asked for the video still gets an answer. Such a show has
// no Start before it.
void open(World& world, const std::string& placementId) {
    State& s = state();
    if (!world.assets().exists(kClipTemplate)) {
        logError(std::string("ads: no sponsored clip (") + kClipTemplate + "); the video failed");
        s.queue.push_back({Call::Finish, placementId, ShowResult::Failed});
        return;
    }
    try {
        Object* o = world.instantiate(*world.assets().load<Template>(kClipTemplate));
        SponsoredClipCtr* clip = o ? o->getComponent<SponsoredClipCtr>() : nullptr;
        if (!clip) {
            logError(std::string("ads: ") + kClipTemplate + " has no SponsoredClipCtr; the video failed");
            // An instance without the component could never report its end, so it is removed
            // rather than left on screen.
            if (o) world.destroy(o);
            s.queue.push_back({Call::Finish, placementId, ShowResult::Failed});
            return;
        }
        world.keepAlive(o);
        clip->placementId = placementId;
        s.showing = true;
        s.queue.push_back({Call::Start, placementId});
    } catch (const ContentError& e) {
        logError(std::string("ads: ") + e.what() + "; the video failed");
        s.queue.push_back({Call::Finish, placementId, ShowResult::Failed});
    }
}

class AdsSystem : public System {
public:
    void update(World& world) override { Ads::deliver(world); }
};

CLAMBER_SYSTEM(Ads, 90, [](World&) { return std::make_unique<AdsSystem>(); });

// The bool exists so that the option is registered during static initialisation. The handler
// returns an empty string for a value it accepts and a message for one it refuses.
const bool optionRegistered = [] {
    addAppOption({"--ads", "finished|skipped|failed|unsupported",
                  "end every rewarded video this way at once (scripted runs; default: the sponsored clip)",
                  [](const std::string& v, AppOptions&) {
                      if (v == "finished") Ads::setOutcome(AdsOutcome::Finished);
                      else if (v == "skipped") Ads::setOutcome(AdsOutcome::Skipped);
                      else if (v == "failed") Ads::setOutcome(AdsOutcome::Failed);
                      else if (v == "unsupported") Ads::setOutcome(AdsOutcome::Unsupported);
                      else return std::string("--ads takes finished, skipped, failed or unsupported, not '") + v + "'";
                      return std::string();
                  }});
    return true;
}();

}  // namespace

bool Ads::isSupported() { return state().outcome != AdsOutcome::Unsupported; }

// A repeated call updates the id and the mode but queues no second Ready. When videos are
// unsupported nothing is stored and no Ready follows.
void Ads::initialize(const std::string& gameId, bool testMode) {
    State& s = state();
    if (!isSupported()) return;
    s.gameId = gameId;
    s.testMode = testMode;
    if (s.initialized) return;
    s.initialized = true;
    s.queue.push_back({Call::Ready, "rewardedVideo"});
}

bool Ads::isInitialized() { return state().initialized; }
const std::string& Ads::gameId() { return state().gameId; }

// Null and duplicates are ignored, so a listener added twice is still called once.
void Ads::addListener(AdsListener* listener) {
    auto& l = state().listeners;
    if (listener && std::find(l.begin(), l.end(), listener) == l.end()) l.push_back(listener);
}

void Ads::removeListener(AdsListener* listener) {
    auto& l = state().listeners;
    l.erase(std::remove(l.begin(), l.end(), listener), l.end());
}

// A fixed outcome, or a run without shown video, is answered by queuing Start and Finish together.
// Only the interactive case leaves an id for deliver(), because opening a clip needs a World and
// this call has none.
void Ads::show(const std::string& placementId) {
    State& s = state();
    if (!isSupported()) {
        s.queue.push_back({Call::Error, "rewarded videos are not supported on this device"});
        s.queue.push_back({Call::Finish, placementId, ShowResult::Failed});
        return;
    }
    auto result = [&](ShowResult r) {
        s.queue.push_back({Call::Start, placementId});
        s.queue.push_back({Call::Finish, placementId, r});
    };
    switch (s.outcome) {
        case AdsOutcome::Finished: return result(ShowResult::Finished);
        case AdsOutcome::Skipped: return result(ShowResult::Skipped);
        case AdsOutcome::Failed: return result(ShowResult::Failed);
        // Already answered by the check at the top; listed so that the switch names each outcome.
        case AdsOutcome::Unsupported: return;
        case AdsOutcome::Interactive: break;
    }
    if (!videoIsShown()) return result(ShowResult::Finished);  // headless: nothing to watch
    if (s.showing) {
        s.queue.push_back({Call::Error, "a video is already showing"});
        s.queue.push_back({Call::Finish, placementId, ShowResult::Failed});
        return;
    }
    s.opens.push_back(placementId);
}

void Ads::setOutcome(AdsOutcome outcome) { state().outcome = outcome; }
AdsOutcome Ads::outcome() { return state().outcome; }

// Clearing the flag lets the next show() through at once, even though listeners hear of this
// Finish only when deliver() next takes the queue.
void Ads::finishShow(const std::string& placementId, ShowResult result) {
    State& s = state();
    s.showing = false;
    s.queue.push_back({Call::Finish, placementId, result});
}

// Clips are opened before the queue is taken, so the Start or the failure that open() queues goes
// out in this same pass.
void Ads::deliver(World& world) {
    State& s = state();
    std::vector<std::string> opens;
    // Taking the list out first means the loop walks a list nobody else can change.
    opens.swap(s.opens);
    for (const std::string& id : opens) open(world, id);
    // Calls a listener queues while being called wait for the next frame.
    std::deque<Call> calls;
    calls.swap(s.queue);
    for (const Call& c : calls) {
        std::vector<AdsListener*> listeners = s.listeners;  // a listener may remove itself
        for (AdsListener* l : listeners) {
            // The copy may hold a listener that an earlier one has just removed, and perhaps
            // destroyed, so the live list is checked before each call. One added meanwhile misses
            // this call but gets the next, as the copy is made anew for each.
            if (std::find(s.listeners.begin(), s.listeners.end(), l) == s.listeners.end()) continue;
            switch (c.kind) {
                case Call::Ready: l->onAdsReady(c.text); break;
                case Call::Error: l->onAdsDidError(c.text); break;
                case Call::Start: l->onAdsDidStart(c.text); break;
                case Call::Finish: l->onAdsDidFinish(c.text, c.result); break;
            }
        }
    }
}

// Listeners, queued calls and waiting shows are dropped. The outcome is kept because it may come
// from the command line and has to hold for the whole run.
void Ads::reset() {
    State& s = state();
    AdsOutcome keep = s.outcome;
    s = State{};
    s.outcome = keep;
}

}  // namespace clamber
