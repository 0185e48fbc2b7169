// The gift box's reveal: which skin the last draw granted, or the coins a
// complete tier paid instead.
//
// The gift box's graph calls Remember() before it draws (GiftManager's result
// code does not say which skin came), then Reveal() after a draw that granted
// a skin, or ShowCoins(20) after one that paid coins. Reveal() shows `panel`
// with the child of `skins` that stands for the skin that "FashionList" owns
// now and did not at Remember(), `tierText` names its tier; it returns that
// skin (-1 when none is new, and then the coin face shows "+0"). Close()
// hides the panel.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/graph/value.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"

namespace clamber {

class GiftRevealCtr : public Component {
public:
    Ref<Object> panel;      // shown by Reveal and ShowCoins, hidden by Close
    Ref<Object> skins;      // child i is skin i's picture
    Ref<Object> skinFace;   // shown for a new skin
    Ref<Object> coinFace;   // shown for coins
    Ref<Text> coinText;     // "+20"
    Ref<Text> tierText;     // the new skin's tier
    std::shared_ptr<AudioClip> revealSound;

    void Remember();
    int Reveal();
    void ShowCoins(int coins);
    void Close();

    // The tier of a skin as the gift box names it: "Blue", "Purple",
    // "Orange", or "" for the starting skin and any other.
    static std::string TierName(int skin);

private:
    void open(bool skin);
    StringList before_;
};

}  // namespace clamber
