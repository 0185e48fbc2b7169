#include "game/menu/full_screen_mask.h"

#include "engine/tween/tween.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_data_manager.h"

namespace clamber {

Ref<FullScreenMask> FullScreenMask::instance_;

static bool toggle(const char* name) {
    GameDataManager* data = GameDataManager::S();
    Blackboard* bb = data ? data->blackboard.get() : nullptr;
    return bb ? bb->get<bool>(name) : true;
}

void FullScreenMask::onCreate() {
    if (instance_ && instance_.get() != this) {
        duplicate_ = true;
        world().destroy(&object());
        return;
    }
    instance_ = ref<FullScreenMask>();
    world().keepAlive(&object());
}

void FullScreenMask::onDestroy() {
    if (!duplicate_ && instance_.get() == this) instance_.reset();
}

void FullScreenMask::applyToggles() {
    AudioManager* audio = AudioManager::Instance();
    if (!audio) return;
    audio->MusicMute(!toggle("MusicToggle"));
    audio->SoundMute(!toggle("SFXToggle"));
}

void FullScreenMask::onStart() {
    // The start picture belongs to the start screen; a run that opens a level
    // directly (--scene N) goes straight to it.
    if (world().activeSceneIndex() > 0 && openImg) openImg->object().setActive(false);
    if (AudioManager* audio = AudioManager::Instance()) {
        audio->MusicVolume(0.5f);
        audio->PlayMusic(audio->openBGM);
    }
    applyToggles();
}

void FullScreenMask::show() {
    if (image) image->setEnabled(true);
    if (Object* l = loadingItem.get()) l->setActive(true);
}

void FullScreenMask::hide() {
    if (image) image->setEnabled(false);
    if (Object* l = loadingItem.get()) l->setActive(false);
}

void FullScreenMask::fade(Color from, Color to, float seconds, void (FullScreenMask::*then)()) {
    Image* img = image.get();
    if (!img) {
        if (then) (this->*then)();
        return;
    }
    img->color = from;
    Ref<Image> target = image;
    Ref<FullScreenMask> self = ref<FullScreenMask>();
    Tweens::of(world())
        .color(*img, [target] { return target ? target->color : Color{}; },
               [target](Color c) { if (target) target->color = c; }, to, seconds)
        .setUpdate(true)
        .onComplete([self, then] {
            if (then)
                if (FullScreenMask* m = self.get()) (m->*then)();
        });
}

// The transitions silence the music only for as long as the screen is
// masked: they hold it instead of muting it, so the player's music setting
// is neither changed nor stored by a scene change.
static void holdMusic(bool hold) {
    if (AudioManager* audio = AudioManager::Instance()) audio->HoldMusic(hold);
}

void FullScreenMask::On() {
    holdMusic(true);
    show();
    fade({1, 1, 1, 0}, {1, 1, 1, 1}, 1.0f, nullptr);
}

void FullScreenMask::OffOne() {
    show();
    fade({1, 1, 1, 1}, {1, 1, 1, 0}, 1.0f, &FullScreenMask::OffOneEnd);
    // At once, not at the end of the fade: the level plays music, if the
    // player has it on.
    holdMusic(false);
}

void FullScreenMask::OffOneEnd() { hide(); }

void FullScreenMask::Off() {
    show();
    fade({1, 1, 1, 1}, {1, 1, 1, 0}, 1.0f, &FullScreenMask::OffEnd);
}

void FullScreenMask::OffEnd() {
    if (asyncOperation) asyncOperation->allowSceneActivation = true;
    hide();
    holdMusic(false);
    applyToggles();
}

void FullScreenMask::OnAndOff() {
    holdMusic(true);
    if (openImg) openImg->object().setActive(false);
    show();
    // An invisible tween that only waits 0.1 s.
    fade({1, 1, 1, 0}, {1, 1, 1, 0}, 0.1f, &FullScreenMask::Off);
}

void FullScreenMask::OnClickPlayBtn() {
    asyncOperation = world().loadSceneAsync(65);
    asyncOperation->allowSceneActivation = false;
    OnAndOff();
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayMusic(audio->menuBGM, 1.0f);
}

void FullScreenMask::FadeToScene(int buildIndex) {
    On();
    startRoutine(fadeToScene(buildIndex));
}

Routine FullScreenMask::fadeToScene(int buildIndex) {
    co_await wait::realtime(1.0);
    world().loadScene(buildIndex);
    co_await wait::nextFrame();  // the scene changes at the end of this frame
    AudioManager* audio = AudioManager::Instance();
    if (buildIndex == 65 && audio) audio->PlayMusic(audio->menuBGM, 1.0f);
    // Back on the start screen: its picture and its music again.
    if (buildIndex == 0) {
        if (openImg) openImg->object().setActive(true);
        if (audio) audio->PlayMusic(audio->openBGM, 1.0f);
    }
    Off();
}

CLAMBER_COMPONENT(FullScreenMask, "FullScreenMask") {
    type.field("openImg", &FullScreenMask::openImg)
        .field("image", &FullScreenMask::image)
        .field("loadingItem", &FullScreenMask::loadingItem)
        .op("On", &FullScreenMask::On)
        .op("OffOne", &FullScreenMask::OffOne)
        .op("OffOneEnd", &FullScreenMask::OffOneEnd)
        .op("Off", &FullScreenMask::Off)
        .op("OffEnd", &FullScreenMask::OffEnd)
        .op("OnAndOff", &FullScreenMask::OnAndOff)
        .op("OnClickPlayBtn", &FullScreenMask::OnClickPlayBtn)
        .op("FadeToScene", &FullScreenMask::FadeToScene);
}

}  // namespace clamber
