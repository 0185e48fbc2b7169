/*
 * Plays the clip frame by frame and turns the way it ends into a single ShowResult. onStart opens
 * the playback or fails at once, onUpdate advances it and swaps the buttons at the end, and Skip
 * and Close are registered by name at the bottom. All paths out meet in report, which queues the
 * result with Ads and destroys the object.
 */
#include "engine/ads/sponsored_clip.h"

#include <cmath>

#include "engine/ads/ads.h"
#include "engine/services/log.h"

namespace clamber {

static void setActive(const Ref<Object>& o, bool on) {
    if (Object* p = o.get()) p->setActive(on);
}

void SponsoredClipCtr::onStart() {
    setActive(skipButton, false);
    setActive(closeButton, false);
    Assets& assets = world().assets();
    bool ok = false;
    try {
        // A false result and a ContentError both leave ok false, so the single branch below
        // handles either kind of failure.
        ok = assets.exists(clip) && playback_.start(assets.resolve(clip));
    } catch (const ContentError& e) {
        logError(std::string("sponsored clip: ") + e.what());
    }
    if (!ok) {
        logError("sponsored clip: cannot play '" + clip + "'" +
                 (playback_.error().empty() ? "" : ": " + playback_.error()) + "; the video failed");
        report(ShowResult::Failed);
        return;
    }
    if (Image* img = picture.get()) img->sprite = frame_;
}

void SponsoredClipCtr::onUpdate() {
    if (reported_ || ended_) return;
    // Unscaled time keeps the clip running while the game's time scale is 0. A false return is
    // taken as the end of the clip.
    if (!playback_.advance(world().time().unscaledDeltaTime)) {
        ended_ = true;
        setActive(skipButton, false);
        setActive(closeButton, true);
        if (Text* t = countdown.get()) t->object().setActive(false);
        setActive(countdownBadge, false);
        return;
    }
    // The sprite is touched only when a different texture arrives; its rect then covers the whole
    // texture in pixels.
    if (const std::shared_ptr<Texture>& tex = playback_.frame(); tex && tex.get() != shown_) {
        shown_ = tex.get();
        frame_->texture = tex;
        frame_->rect = {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
    }
    // Rounding up means 2.8 seconds left reads as 3, and the clamp keeps a playback time past the
    // duration from showing a negative number.
    const double left = std::max(0.0, playback_.duration() - playback_.time());
    if (Text* t = countdown.get()) t->setText(std::to_string(static_cast<int>(std::ceil(left))));
    setActive(skipButton, playback_.time() >= skipAfter);
}

void SponsoredClipCtr::Skip() { report(ShowResult::Skipped); }

// Closing before the end counts as a skip, whichever way the call came.
void SponsoredClipCtr::Close() { report(ended_ ? ShowResult::Finished : ShowResult::Skipped); }

void SponsoredClipCtr::report(ShowResult result) {
    // The first result wins, so a second click queues nothing. The flag also makes onUpdate return
    // early, so the stopped playback is not advanced again.
    if (reported_) return;
    reported_ = true;
    playback_.stop();
    Ads::finishShow(placementId, result);
    world().destroy(&object());
}

CLAMBER_COMPONENT(SponsoredClipCtr, "SponsoredClipCtr") {
    type.field("clip", &SponsoredClipCtr::clip)
        .field("skipAfter", &SponsoredClipCtr::skipAfter)
        .field("picture", &SponsoredClipCtr::picture)
        .field("countdown", &SponsoredClipCtr::countdown)
        .field("countdownBadge", &SponsoredClipCtr::countdownBadge)
        .field("skipButton", &SponsoredClipCtr::skipButton)
        .field("closeButton", &SponsoredClipCtr::closeButton)
        .property("ended", &SponsoredClipCtr::ended)
        .op("Skip", &SponsoredClipCtr::Skip)
        .op("Close", &SponsoredClipCtr::Close);
}

}  // namespace clamber
