/*
 * Tells a new skin from an old one by comparing the blackboard's "FashionList" with before_, the
 * copy taken earlier, and puts the result on one panel with two faces. Remember() must run before
 * the draw: with before_ still empty, the lowest owned skin would count as new. Reveal() and
 * ShowCoins() both end in open(), which picks the face, shows the panel and plays the sound.
 */
#include "game/menu/gift_reveal.h"

#include "engine/graph/blackboard.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_data_manager.h"

namespace clamber {

static const StringList* fashionList() {
    GameDataManager* data = GameDataManager::S();
    Blackboard* bb = data ? data->blackboard.get() : nullptr;
    return bb ? bb->getList("FashionList") : nullptr;
}

std::string GiftRevealCtr::TierName(int skin) {
    if (skin >= 1 && skin <= 12) return "Blue";
    if (skin >= 13 && skin <= 18) return "Purple";
    if (skin >= 19 && skin <= 21) return "Orange";
    return "";
}

void GiftRevealCtr::Remember() {
    const StringList* list = fashionList();
    before_ = list ? *list : StringList{};
}

void GiftRevealCtr::open(bool skin) {
    if (Object* s = skinFace.get()) s->setActive(skin);
    if (Object* c = coinFace.get()) c->setActive(!skin);
    if (Object* p = panel.get()) p->setActive(true);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(revealSound);
}

int GiftRevealCtr::Reveal() {
    const StringList* list = fashionList();
    int granted = -1;
    // The lowest index that is "1" now and was not before wins; an index past the end of before_
    // counts as not owned. From 1,0,0 to 1,0,1 the result is 2.
    for (size_t i = 0; list && i < list->size(); ++i)
        if ((*list)[i] == "1" && (i >= before_.size() || before_[i] != "1")) {
            granted = static_cast<int>(i);
            break;
        }
    // Renewed only after the comparison, so a second Reveal() without a draw between finds nothing
    // new.
    Remember();
    if (granted < 0) {
        ShowCoins(0);
        return -1;
    }
    // Sets every picture, not just the new one, so the one from an earlier reveal goes off.
    if (Object* all = skins.get())
        for (size_t i = 0; i < all->transform().childCount(); ++i)
            all->transform().child(i)->object().setActive(static_cast<int>(i) == granted);
    if (Text* t = tierText.get()) t->setText(TierName(granted) + " skin");
    open(true);
    return granted;
}

void GiftRevealCtr::ShowCoins(int coins) {
    if (Text* t = coinText.get()) t->setText("+" + std::to_string(coins));
    open(false);
}

void GiftRevealCtr::Close() {
    if (Object* p = panel.get()) p->setActive(false);
}

CLAMBER_COMPONENT(GiftRevealCtr, "GiftRevealCtr") {
    type.field("panel", &GiftRevealCtr::panel)
        .field("skins", &GiftRevealCtr::skins)
        .field("skinFace", &GiftRevealCtr::skinFace)
        .field("coinFace", &GiftRevealCtr::coinFace)
        .field("coinText", &GiftRevealCtr::coinText)
        .field("tierText", &GiftRevealCtr::tierText)
        .field("revealSound", &GiftRevealCtr::revealSound)
        .op("Remember", &GiftRevealCtr::Remember)
        .op("Reveal", &GiftRevealCtr::Reveal)
        .op("ShowCoins", &GiftRevealCtr::ShowCoins)
        .op("Close", &GiftRevealCtr::Close);
}

}  // namespace clamber
