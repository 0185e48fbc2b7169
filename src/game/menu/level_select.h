// The level select (build index 65): a pager over the pages of a scroll view
// and the level buttons on them.
//
// MenuManager sits on the scroll view's object. The children of `listItem`
// (the scroll content) are the pages, `pageCount` children to a page; page b
// of n sits at the normalized horizontal position b / (n - 1). After a drag it
// aims one `sensitivity` further in the drag's direction and takes the page
// nearest to that aim, so with eight pages any drag turns one page; every
// frame it eases the view towards the chosen page and shows the previous- and
// next-page buttons unless the page is the first or last. In mode
// `changeBG` 0 it is the level pager: it swaps `listBG` to the page's picture
// and keeps its page in "ScrollIndex" (and the aim in "ScrollPosX"); in mode 1
// it pages the skins and keeps "FashionPosX"; any other mode keeps nothing.
// The page is saved when the pager is disabled or destroyed, when the game
// quits and when it goes to the background. A saved page outside the pages
// opens the nearest one.
//
// LevelItemCtr is one level button: locked ("0" in "LevelRecords", or no
// scene in the build list yet) it shows no number, no stars and takes no
// taps, only `lockIcon`; otherwise the number and the stars of the record
// ("101": pass and collect). A tap spends one energy, raises `animationSignal` [true], fades
// the mask in and loads the level one second later; with no energy it opens
// the shop's energy panel instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/graph/signal.h"
#include "engine/scene/routine.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace clamber {

class MenuManager : public Component, public BeginDragHandler, public EndDragHandler {
public:
    float smooting = 5;  // easing rate per second, from normalSpeed when created
    float normalSpeed = 5;
    int pageCount = 1;   // children of the content to a page
    Ref<Object> listItem;  // the scroll content; its children are the pages
    Ref<ScrollRect> sRect;  // the scroll view on this object
    float pageIndex = 0;    // index of the last page
    bool isDrag = false;
    std::vector<float> listPageValue{0};  // each page's normalized position, 0 to 1
    float m_targetPos = 0;
    float nowindex = 0;     // the current page (whole numbers)
    float beginDragPos = 0;
    float endDragPos = 0;
    float sensitivity = 0.15f;
    int changeBG = 0;       // 0 level pager, 1 skin pager, else neither
    Ref<Button> nextPage, prePage;
    Ref<Image> listBG;      // the page background (mode 0)
    std::vector<std::shared_ptr<Sprite>> bgSprites;  // one picture per page

    void BtnLeftGo();
    void BtnRightGo();
    void InitStarCoin();
    void ListBGOff();
    void ListBGOn();
    void SaveGameInfo();

    void onBeginDrag(const PointerEventData&) override;
    void onEndDrag(const PointerEventData&) override;

    void onCreate() override;
    void onStart() override;
    void onUpdate() override;
    void onDisable() override;
    void onDestroy() override;
    void onApplicationPause(bool pause) override;
    void onApplicationQuit() override;

    // The page whose position is nearest to `pos`, the lower one on a tie.
    int NearestPage(float pos) const;

private:
    void ListPageValueInit();
    void ButtonInit();
    void goTo(float page);
    float position() const;
    void setPosition(float v);
    float pageValue(float page) const;
};

// The page dots under a pager: child i of this object stands for page i, and
// its first child (the lit dot) shows while the pager aims at that page.
class PageDotsCtr : public Component {
public:
    Ref<MenuManager> pager;

    void onUpdate() override;
};

class LevelItemCtr : public Component {
public:
    int sceneIndex = 1;  // the level's build index, its number and its entry of "LevelRecords"
    Ref<Text> levelText;
    Ref<Object> star1, star2, star3;  // passed, in time, everything collected
    Ref<Object> stars;
    Ref<Object> lockIcon;  // shown while locked, so locked does not read by colour alone
    std::shared_ptr<Sprite> lockedImg, unlockedImg;
    std::shared_ptr<AudioClip> inter2;  // click sound
    std::shared_ptr<SignalChannel> animationSignal;
    std::string levelRecord;
    Ref<Image> image;
    Ref<Button> button;

    void OnLevelItemClick();
    Routine EnterLevel();

    void onCreate() override;
    void onStart() override;

private:
    bool entering_ = false;
};

}  // namespace clamber
