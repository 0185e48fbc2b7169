// Rewarded videos: the ads service the game talks to, with a sandbox
// behind it that plays a sponsored clip of our own.
//
//   if (Ads::isSupported()) {
//       Ads::initialize("1234567", /*testMode*/ true);
//       Ads::addListener(this);              // an AdsListener
//   }
//   Ads::show("rewardedVideo");              // later: onAdsFinish(id, result)
//
// Delivery. Listener calls are never made from inside the calls above: they
// are queued and delivered on the main thread in the frame loop (the ads
// system's update, order 90), in the order they happened. A listener that
// goes away must remove itself first.
//
// The sandbox. In a window, show() opens the sponsored clip
// (template "templates/services/sponsored_clip.json", component
// SponsoredClipCtr): a full-screen trailer with a countdown, a Skip button
// after a few seconds (result Skipped) and a Close button at the end
// (Finished); a missing or broken clip gives Failed. Headless runs have
// nothing to show, so a video finishes at once (next frame). For scripted
// runs --ads finished|skipped|failed|unsupported fixes the outcome of every
// show (unsupported: isSupported() is false). A show while a clip is
// already on screen fails.
#pragma once

#include <string>

namespace clamber {

class World;

enum class ShowResult { Failed, Skipped, Finished };

class AdsListener {
public:
    virtual ~AdsListener() = default;
    virtual void onAdsReady(const std::string& placementId) = 0;
    virtual void onAdsDidError(const std::string& message) = 0;
    virtual void onAdsDidStart(const std::string& placementId) = 0;
    virtual void onAdsDidFinish(const std::string& placementId, ShowResult result) = 0;
};

// How the sandbox ends every show.
enum class AdsOutcome {
    Interactive,  // the sponsored clip in a window; finished at once headless
    Finished,
    Skipped,
    Failed,
    Unsupported,  // isSupported() is false
};

struct Ads {
    static bool isSupported();
    static void initialize(const std::string& gameId, bool testMode);
    static bool isInitialized();
    static const std::string& gameId();
    static void addListener(AdsListener* listener);
    static void removeListener(AdsListener* listener);
    static void show(const std::string& placementId);

    // The sandbox's outcome (--ads); Interactive by default.
    static void setOutcome(AdsOutcome outcome);
    static AdsOutcome outcome();
    // Queues a finish for a show that the sponsored clip ended (SponsoredClipCtr).
    static void finishShow(const std::string& placementId, ShowResult result);
    // Delivers what is queued (the ads system calls it every frame).
    static void deliver(World& world);
    // Forgets listeners, queue and initialisation (tests).
    static void reset();
};

}  // namespace clamber
