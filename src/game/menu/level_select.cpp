/*
 * Drives a horizontal scroll view page by page and enters levels from its items. MenuManager turns
 * the number of children into normalized page positions, which must exist before a page is looked
 * up. Drags and buttons only set the aim, m_targetPos, and its page, nowindex; onUpdate then eases
 * the view there. PageDotsCtr reads nowindex each frame, and SaveGameInfo stores it for the next
 * onStart. LevelItemCtr shows a level's lock and stars from "LevelRecords" and takes one energy
 * before it loads the scene.
 */
#include "game/menu/level_select.h"

#include <algorithm>
#include <cmath>

#include "engine/services/log.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_animation.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_data_manager.h"
#include "game/menu/button_item_ctr.h"
#include "game/menu/full_screen_mask.h"

namespace clamber {

static Blackboard* dataBoard() {
    GameDataManager* data = GameDataManager::S();
    return data ? data->blackboard.get() : nullptr;
}

static void save() {
    if (GameDataManager* data = GameDataManager::S()) data->SavePlayerData();
}

// Touches the object only when its state differs, so the callers that run every frame don't set it
// again and again.
static void showIf(Object* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

// --- MenuManager -------------------------------------------------------------

void MenuManager::onCreate() {
    if (GameDataManager* data = GameDataManager::S()) data->CalcuStarCount();
    InitStarCoin();
    // Without any ScrollRect the pager still works: position() then answers with the aim itself,
    // so there is nothing to ease.
    if (!sRect) sRect = object().getComponent<ScrollRect>() ? object().getComponent<ScrollRect>()->ref<ScrollRect>()
                                                             : Ref<ScrollRect>();
    ListPageValueInit();
    smooting = normalSpeed;
    ButtonInit();
}

void MenuManager::InitStarCoin() {
    if (GameDataManager* data = GameDataManager::S()) data->CalcuStarCoin();
}

void MenuManager::ListPageValueInit() {
    listPageValue.assign(1, 0.0f);
    const int n = listItem ? static_cast<int>(listItem->transform().childCount()) : 0;
    if (pageCount <= 0) {
        logError("MenuManager on '" + object().path() + "': pageCount " + std::to_string(pageCount) +
                 " is not a number of children; 1 is used");
        pageCount = 1;
    }
    // No pages (or fewer children than one page) leave the one position 0.
    pageIndex = static_cast<float>(std::max(0, n / pageCount - 1));
    const int last = static_cast<int>(pageIndex);
    for (int b = 1; b <= last; ++b) listPageValue.push_back(static_cast<float>(b) / pageIndex);
}

// The listeners hold a Ref and resolve it at each click, so a click after the pager is gone does
// nothing.
void MenuManager::ButtonInit() {
    Ref<MenuManager> self = ref<MenuManager>();
    if (Button* next = nextPage.get())
        next->onClick.addListener([self] {
            if (MenuManager* m = self.get()) m->BtnRightGo();
        });
    if (Button* pre = prePage.get())
        pre->onClick.addListener([self] {
            if (MenuManager* m = self.get()) m->BtnLeftGo();
        });
}

// Pages are kept as floats, so the index is rounded, then clamped to the positions that exist.
float MenuManager::pageValue(float page) const {
    const long i = std::lround(page);
    const long last = static_cast<long>(listPageValue.size()) - 1;
    return listPageValue[static_cast<size_t>(std::clamp(i, 0L, last))];
}

float MenuManager::position() const {
    const ScrollRect* s = sRect.get();
    return s ? s->horizontalNormalizedPosition() : m_targetPos;
}

void MenuManager::setPosition(float v) {
    if (ScrollRect* s = sRect.get()) s->setHorizontalNormalizedPosition(v);
}

void MenuManager::onStart() {
    Blackboard* bb = dataBoard();
    int saved = 0;
    // changeBG selects the record, and SaveGameInfo must use the same keys. Any value other than 0
    // and 1 restores nothing and opens page 0.
    if (bb && changeBG == 1) saved = bb->get<int>("FashionPosX");
    if (bb && changeBG == 0) saved = std::min(bb->get<int>("ScrollIndex"), 7);
    // A saved page outside this pager's pages (an old or edited record)
    // opens the nearest page instead of one that does not exist.
    nowindex = static_cast<float>(std::clamp(saved, 0, static_cast<int>(pageIndex)));
    m_targetPos = pageValue(nowindex);
    // Jumps to the page at once; setting only the aim would make the view glide there from its old
    // position.
    setPosition(m_targetPos);
    ListBGOff();
}

void MenuManager::onUpdate() {
    // While a drag lasts, easing would pull the view against the pointer.
    if (isDrag) return;
    // The buttons follow the aim, not the moving view; the first and last
    // positions are exactly 0 and 1.
    if (Button* pre = prePage.get()) showIf(&pre->object(), m_targetPos != 0.0f);
    if (Button* next = nextPage.get()) showIf(&next->object(), m_targetPos != 1.0f);
    const float p = position();
    // The share of the remaining way covered in this frame. With smooting 5 and a frame of 0.1 s
    // it is 0.5, so a view at 0 aiming at 1 moves to 0.5. The clamp makes a long frame land on the
    // aim instead of passing it.
    const float t = std::clamp(world().time().deltaTime * smooting, 0.0f, 1.0f);
    const float eased = p + (m_targetPos - p) * t;
    if (eased != p) setPosition(eased);
}

void MenuManager::onBeginDrag(const PointerEventData&) {
    isDrag = true;
    beginDragPos = position();
}

int MenuManager::NearestPage(float pos) const {
    int best = 0;
    float bestDistance = std::fabs(listPageValue[0] - pos);
    for (size_t i = 1; i < listPageValue.size(); ++i) {
        const float d = std::fabs(listPageValue[i] - pos);
        // Strictly less, so a tie keeps the lower page: with positions 0, 0.5 and 1, a pos of 0.25
        // gives page 0.
        if (d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

void MenuManager::onEndDrag(const PointerEventData&) {
    isDrag = false;
    const float p = position();
    // Moves the end point further in the direction of the drag, so a short drag can turn the page.
    // With positions 0, 0.5 and 1 and a sensitivity of 0.1, a drag from 0 to 0.2 is judged at 0.3
    // and gives page 1; 0.2 alone would give page 0.
    endDragPos = p > beginDragPos ? p + sensitivity : p - sensitivity;
    const int index = NearestPage(endDragPos);
    m_targetPos = listPageValue[static_cast<size_t>(index)];
    // On the same page only the aim is set: the view eases back, and the background animation does
    // not restart.
    if (static_cast<float>(index) != nowindex) {
        nowindex = static_cast<float>(index);
        ListBGOff();
    }
}

void MenuManager::goTo(float page) {
    // A step past either end stays on the first or last page.
    nowindex = std::clamp(page, 0.0f, pageIndex);
    m_targetPos = pageValue(nowindex);
    ListBGOff();
}

void MenuManager::BtnLeftGo() { goTo(nowindex - 1); }
void MenuManager::BtnRightGo() { goTo(nowindex + 1); }

void MenuManager::ListBGOff() {
    if (changeBG != 0) return;
    Image* bg = listBG.get();
    if (!bg) return;
    const long i = std::lround(nowindex);
    // A page without a sprite keeps the previous picture; the animation below restarts all the
    // same.
    if (i >= 0 && i < static_cast<long>(bgSprites.size()) && bgSprites[static_cast<size_t>(i)])
        bg->sprite = bgSprites[static_cast<size_t>(i)];
    if (auto* animation = bg->object().getComponent<TweenAnimation>()) animation->restart();
}

// Unlike ListBGOff, this works for any changeBG and fades the image to opaque white instead of
// restarting its animation. The tween holds a Ref, so it may outlive the image.
void MenuManager::ListBGOn() {
    Image* bg = listBG.get();
    if (!bg) return;
    const long i = std::lround(nowindex);
    if (i >= 0 && i < static_cast<long>(bgSprites.size()) && bgSprites[static_cast<size_t>(i)])
        bg->sprite = bgSprites[static_cast<size_t>(i)];
    Ref<Image> target = listBG;
    Tweens::of(world())
        .color(*bg, [target] { return target ? target->color : Color{}; },
               [target](Color c) {
                   if (target) target->color = c;
               },
               Color{1, 1, 1, 1}, 0.5f)
        .setUpdate(true);
}

void MenuManager::SaveGameInfo() {
    Blackboard* bb = dataBoard();
    if (!bb) return;
    if (changeBG == 1) {
        bb->set("FashionPosX", static_cast<int>(nowindex));
        save();
    } else if (changeBG == 0) {
        bb->set("ScrollPosX", m_targetPos);
        bb->set("ScrollIndex", static_cast<int>(nowindex));
        save();
    }
}

// Several of these can run for one exit; each later call just writes the current page again.
void MenuManager::onDisable() { SaveGameInfo(); }
void MenuManager::onDestroy() { SaveGameInfo(); }
void MenuManager::onApplicationQuit() { SaveGameInfo(); }
void MenuManager::onApplicationPause(bool pause) {
    if (pause) SaveGameInfo();
}

CLAMBER_COMPONENT(MenuManager, "MenuManager") {
    type.field("normalSpeed", &MenuManager::normalSpeed)
        .field("pageCount", &MenuManager::pageCount)
        .field("listItem", &MenuManager::listItem)
        .field("sensitivity", &MenuManager::sensitivity)
        .field("changeBG", &MenuManager::changeBG)
        .field("nextPage", &MenuManager::nextPage)
        .field("prePage", &MenuManager::prePage)
        .field("listBG", &MenuManager::listBG)
        .field("bgSprites", &MenuManager::bgSprites)
        .property("nowindex", &MenuManager::nowindex)
        .property("m_targetPos", &MenuManager::m_targetPos)
        .property("isDrag", &MenuManager::isDrag)
        .op("BtnLeftGo", &MenuManager::BtnLeftGo)
        .op("BtnRightGo", &MenuManager::BtnRightGo)
        .op("InitStarCoin", &MenuManager::InitStarCoin)
        .op("ListBGOff", &MenuManager::ListBGOff)
        .op("ListBGOn", &MenuManager::ListBGOn)
        .op("SaveGameInfo", &MenuManager::SaveGameInfo);
}

void PageDotsCtr::onUpdate() {
    const MenuManager* m = pager.get();
    if (!m) return;
    // Child i is the dot of page i, and the dot's own first child is the lit picture that is
    // switched here.
    const long page = std::lround(m->nowindex);
    for (size_t i = 0; i < transform().childCount(); ++i)
        if (Transform* lit = transform().child(i)->child(0)) showIf(&lit->object(), static_cast<long>(i) == page);
}

CLAMBER_COMPONENT(PageDotsCtr, "PageDotsCtr") { type.field("pager", &PageDotsCtr::pager); }

// --- LevelItemCtr ------------------------------------------------------------

void LevelItemCtr::onCreate() {
    if (auto* i = object().getComponent<Image>()) image = i->ref<Image>();
    if (auto* b = object().getComponent<Button>()) button = b->ref<Button>();
}

void LevelItemCtr::onStart() {
    Blackboard* bb = dataBoard();
    const StringList* records = bb ? bb->getList("LevelRecords") : nullptr;
    const bool inRecords = records && sceneIndex >= 0 && static_cast<size_t>(sceneIndex) < records->size();
    levelRecord = inRecords ? (*records)[static_cast<size_t>(sceneIndex)] : "0";
    if (!inRecords)
        logError("LevelItemCtr on '" + object().path() + "': \"LevelRecords\" has no entry " +
                 std::to_string(sceneIndex) + "; the level shows as locked");
    // A level the build list does not carry yet cannot be entered, whatever
    // the record says.
    const bool built = sceneIndex >= 0 && sceneIndex < world().sceneCount() && !world().scenePath(sceneIndex).empty();
    // Only the exact record "0" locks a level; "000" is an open level without stars.
    const bool locked = levelRecord == "0" || !built;
    if (Text* label = levelText.get()) label->setText(locked ? "" : std::to_string(sceneIndex));
    showIf(stars.get(), !locked);
    showIf(lockIcon.get(), locked);
    if (Image* img = image.get()) img->sprite = locked ? lockedImg : unlockedImg;
    if (Button* b = button.get()) b->setInteractable(!locked);
    if (locked) return;
    Object* icons[] = {star1.get(), star2.get(), star3.get()};
    // Character k stands for star k + 1: "110" shows the first two and hides the third. A record
    // shorter than three characters leaves the remaining stars hidden.
    for (size_t k = 0; k < 3; ++k) showIf(icons[k], k < levelRecord.size() && levelRecord[k] == '1');
}

void LevelItemCtr::OnLevelItemClick() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(inter2);
    // The level is already on its way: a second tap must not pay again.
    if (entering_) return;
    // Needs no null check of its own: dataBoard() returns null without a manager, and that case
    // returns below.
    GameDataManager* data = GameDataManager::S();
    Blackboard* bb = dataBoard();
    if (!bb) return;
    const int energy = bb->get<int>("Energy");
    if (energy <= 0) {
        if (!showShopPanel(world(), 1)) logError("LevelItemCtr: no shop canvas \"IAPCanvas\" to open the energy panel");
        return;
    }
    // Paid and saved before the level loads, so leaving during the wait does not give the energy
    // back.
    bb->set("Energy", energy - 1);
    data->SavePlayerData();
    if (animationSignal) animationSignal->invoke(&transform(), nullptr, true, {Value(true)});
    // Set before the routine starts, so taps during its wait stop at the check above.
    entering_ = true;
    startRoutine(EnterLevel());
}

Routine LevelItemCtr::EnterLevel() {
    if (FullScreenMask* mask = FullScreenMask::S()) mask->On();
    // As long as the fade that On() starts, so the mask is opaque when the scene changes. Nothing
    // here lifts the mask afterwards; that takes OffOne() or Off().
    co_await wait::seconds(1);
    world().loadScene(sceneIndex);
}

CLAMBER_COMPONENT(LevelItemCtr, "LevelItemCtr") {
    type.field("sceneIndex", &LevelItemCtr::sceneIndex)
        .field("levelText", &LevelItemCtr::levelText)
        .field("star1", &LevelItemCtr::star1)
        .field("star2", &LevelItemCtr::star2)
        .field("star3", &LevelItemCtr::star3)
        .field("stars", &LevelItemCtr::stars)
        .field("lockIcon", &LevelItemCtr::lockIcon)
        .field("lockedImg", &LevelItemCtr::lockedImg)
        .field("unlockedImg", &LevelItemCtr::unlockedImg)
        .field("inter2", &LevelItemCtr::inter2)
        .field("animationSignal", &LevelItemCtr::animationSignal)
        .property("levelRecord", &LevelItemCtr::levelRecord)
        .op("OnLevelItemClick", &LevelItemCtr::OnLevelItemClick);
}

}  // namespace clamber
