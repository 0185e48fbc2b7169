/*
 * Shows the current settings and applies each change to the live objects. Most handlers follow one
 * path: change the value in settings(), pass it to whatever is live, then call store(), which
 * saves and redraws. The music and sound switches go through setToggle to the data blackboard
 * instead and redraw themselves. Key binding runs over several frames: waitForKey sets or clears
 * rebinding_ together with the hold on UI navigation, refresh shows the waiting key as dots, and
 * onUpdate takes the new key or cancels.
 */
#include "game/menu/settings_panel.h"

#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/services/window.h"
#include "engine/ui/navigation.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_data_manager.h"
#include "game/play/input.h"

namespace clamber {

Ref<SettingsPanel> SettingsPanel::instance_;

static const char* onOff(bool on) { return on ? "On" : "Off"; }

// Null while the data manager or its blackboard is missing, so callers have to test the result.
static Blackboard* data() {
    GameDataManager* gd = GameDataManager::S();
    return gd ? gd->blackboard.get() : nullptr;
}

// A switch of the data blackboard, on when it is missing (as the start
// screen reads it).
static bool toggle(const char* name) {
    Blackboard* bb = data();
    return bb && bb->has(name) ? bb->get<bool>(name) : true;
}

static void setToggle(const char* name, bool on) {
    // Without a blackboard nothing is stored, and toggle keeps answering on.
    if (Blackboard* bb = data()) {
        bb->set(name, on);
        // data() returned a blackboard, so S() cannot be null here.
        GameDataManager::S()->SavePlayerData();
    }
}

static void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* p = t.get()) p->setText(s);
}

std::string SettingsPanel::keyLabel(Key k) {
    // Short enough for a key's button; the arrows as arrows.
    switch (k) {
        case Key::Backspace: return "Bksp";
        case Key::Escape: return "Esc";
        case Key::LeftShift: return "L Shift";
        case Key::RightShift: return "R Shift";
        case Key::LeftCtrl: return "L Ctrl";
        case Key::RightCtrl: return "R Ctrl";
        case Key::Up: return "\u2191";
        case Key::Down: return "\u2193";
        case Key::Left: return "\u2190";
        case Key::Right: return "\u2192";
        default: return std::string(keyName(k));
    }
}

const char* SettingsPanel::explain(ControlType t) {
    switch (t) {
        case ControlType::DefaultType: return "Hold the grab control to grab with both hands; let go to drop.";
        case ControlType::SingleType: return "Steering is grabbing: the hands hold while you steer.";
        case ControlType::PlayerType: return "Each press swaps the grabbing hand; the release key drops both.";
    }
    // Reached by a value that matches none of the cases; the note is then empty.
    return "";
}

void SettingsPanel::onCreate() {
    if (instance_ && instance_.get() != this) {
        // The copy only marks itself and keeps its object. The flag stops its onDestroy from
        // clearing the live panel's reference.
        duplicate_ = true;
        return;
    }
    instance_ = ref<SettingsPanel>();
}

void SettingsPanel::onDestroy() {
    if (!duplicate_ && instance_.get() == this) instance_.reset();
}

bool SettingsPanel::isOpen() const { return panel && panel->activeSelf(); }

void SettingsPanel::Open() {
    // Ends a wait left over from before, ahead of refresh, so that no key opens showing dots.
    waitForKey(std::nullopt);
    if (Object* p = panel.get()) p->setActive(true);
    refresh();
}

void SettingsPanel::Close() {
    // A wait must end with the panel, or UI navigation would stay held after it is gone.
    waitForKey(std::nullopt);
    if (Object* p = panel.get()) p->setActive(false);
}

void SettingsPanel::refresh() {
    const Settings& s = settings();
    setText(musicLabel, onOff(toggle("MusicToggle")));
    setText(soundLabel, onOff(toggle("SFXToggle")));
    // Set without notifying, because a notification would run the volume handler, which stores and
    // comes back to refresh.
    if (Slider* m = musicSlider.get()) m->setValueWithoutNotify(s.musicVolume);
    if (Slider* m = soundSlider.get()) m->setValueWithoutNotify(s.soundVolume);
    static constexpr const char* kControlNames[] = {"Hold to grab", "Steer to grab", "Hand by hand"};
    // The value of controlType is the index, so the names must stand in the order of ControlType
    // and the value must lie within 0 to 2.
    setText(controlLabel, kControlNames[static_cast<int>(s.controlType)]);
    setText(controlNote, explain(s.controlType));
    setText(toggleGrabLabel, onOff(s.toggleGrab));
    setText(leftHandedLabel, onOff(s.leftHanded));
    setText(fullscreenLabel, onOff(fullscreenWanted()));
    // Label i shows the key of the action with value i, so the labels have to be wired in the
    // order of Action. The loop ends at the shorter of the two lists, so a panel with fewer labels
    // still works.
    for (size_t i = 0; i < keyLabels.size() && i < Settings::kActions; ++i)
        setText(keyLabels[i], rebinding_ && static_cast<size_t>(*rebinding_) == i
                                  ? std::string("...")
                                  : keyLabel(s.keys[i]));
}

void SettingsPanel::store() {
    settings().save(prefs());  // a failed write is logged by the store, and the notice tells the player
    refresh();
}

void SettingsPanel::ToggleMusic() {
    const bool on = !toggle("MusicToggle");
    setToggle("MusicToggle", on);
    // The mute flag is the switch reversed: music on means mute false.
    if (AudioManager* a = AudioManager::Instance()) a->MusicMute(!on);
    refresh();
}

void SettingsPanel::ToggleSound() {
    const bool on = !toggle("SFXToggle");
    setToggle("SFXToggle", on);
    if (AudioManager* a = AudioManager::Instance()) a->SoundMute(!on);
    refresh();
}

void SettingsPanel::MusicVolumeChanged() {
    if (!musicSlider) return;
    // Taken as the slider gives it, with no clamping here, so the slider's own limits decide the
    // range.
    settings().musicVolume = musicSlider->value();
    if (AudioManager* a = AudioManager::Instance()) a->MusicLevel(settings().musicVolume);
    store();
}

void SettingsPanel::SoundVolumeChanged() {
    if (!soundSlider) return;
    settings().soundVolume = soundSlider->value();
    if (AudioManager* a = AudioManager::Instance()) a->SoundLevel(settings().soundVolume);
    store();
}

void SettingsPanel::NextControlType() {
    Settings& s = settings();
    // Steps through 0, 1, 2 and back: (2 + 1) % 3 = 0. A new control type needs this 3,
    // kControlNames and explain changed together.
    s.controlType = static_cast<ControlType>((static_cast<int>(s.controlType) + 1) % 3);
    // Each player controller holds its own copy of the setting, so those already in the scene must
    // be given the new value.
    for (PlayerController* pc : world().findComponents<PlayerController>()) pc->controlType = s.controlType;
    store();
}

void SettingsPanel::ToggleGrabMode() {
    Settings& s = settings();
    s.toggleGrab = !s.toggleGrab;
    for (PlayerController* pc : world().findComponents<PlayerController>()) pc->toggleGrab = s.toggleGrab;
    store();
}

void SettingsPanel::ToggleLeftHanded() {
    Settings& s = settings();
    s.leftHanded = !s.leftHanded;
    // Either touch half may be absent from the scene; the stored setting changes all the same.
    if (InputLeftScreen* l = InputLeftScreen::S.get()) l->LeftHanded(s.leftHanded);
    if (InputRightScreen* r = InputRightScreen::S.get()) r->LeftHanded(s.leftHanded);
    store();
}

void SettingsPanel::ToggleFullscreen() {
    // Reverses what fullscreenWanted reports, the same answer that refresh puts on the label, so a
    // press flips the state the player reads.
    settings().fullscreen = !fullscreenWanted();
    requestFullscreen(settings().fullscreen);
    store();
}

// While a key waits for its new binding, the keys are the panel's: the
// arrows and Enter must not also walk or press the buttons.
void SettingsPanel::waitForKey(std::optional<Action> a) {
    rebinding_ = a;
    rebindFrame_ = world().time().frameCount;
    // The hold follows the wait: true with an action, false with nullopt. Setting rebinding_
    // anywhere else would let the two drift apart.
    if (UiNavigation* nav = world().system<UiNavigation>()) nav->hold(a.has_value());
}

void SettingsPanel::rebind(Action a) {
    // A press on another key's button during a wait moves the wait to that action, and the redraw
    // moves the dots with it.
    waitForKey(a);
    refresh();
}

void SettingsPanel::ResetKeys() {
    // Ended before the reset, or the next key pressed would be bound over the restored keys.
    waitForKey(std::nullopt);
    settings().resetKeys();
    store();
}

void SettingsPanel::onUpdate() {
    if (!isOpen()) return;
    Input& in = input();
    if (!rebinding_) {
        if (in.getKeyDown(Key::Escape)) Close();
        return;
    }
    // The key that pressed the button (Enter) is not the new one.
    if (rebindFrame_ == world().time().frameCount) return;
    // Tested before the search below, so Escape cancels and cannot become a binding.
    if (in.getKeyDown(Key::Escape)) {
        waitForKey(std::nullopt);
        refresh();
        return;
    }
    // The first key that went down this frame; the gamepad's buttons keep
    // their own roles.
    for (int k = static_cast<int>(Key::A); k < static_cast<int>(Key::PadA); ++k) {
        const Key key = static_cast<Key>(k);
        if (!in.getKeyDown(key)) continue;
        // The order matters: bind reads the waiting action, which the next call empties, and store
        // redraws last so that the label shows the new key instead of dots.
        settings().bind(*rebinding_, key);
        waitForKey(std::nullopt);
        store();
        return;
    }
}

void SettingsButton::Open() {
    // The live panel is looked up at each press, so the button needs no reference to it and does
    // nothing while there is none.
    if (SettingsPanel* p = SettingsPanel::S()) p->Open();
}

// Scene and template data refer to the fields and operations by these strings, so renaming one
// here breaks the data that uses it.
CLAMBER_COMPONENT(SettingsPanel, "SettingsPanel") {
    type.field("panel", &SettingsPanel::panel)
        .field("musicLabel", &SettingsPanel::musicLabel)
        .field("soundLabel", &SettingsPanel::soundLabel)
        .field("musicSlider", &SettingsPanel::musicSlider)
        .field("soundSlider", &SettingsPanel::soundSlider)
        .field("controlLabel", &SettingsPanel::controlLabel)
        .field("controlNote", &SettingsPanel::controlNote)
        .field("toggleGrabLabel", &SettingsPanel::toggleGrabLabel)
        .field("leftHandedLabel", &SettingsPanel::leftHandedLabel)
        .field("fullscreenLabel", &SettingsPanel::fullscreenLabel)
        .field("keyLabels", &SettingsPanel::keyLabels)
        .op("Open", &SettingsPanel::Open)
        .op("Close", &SettingsPanel::Close)
        .op("ToggleMusic", &SettingsPanel::ToggleMusic)
        .op("ToggleSound", &SettingsPanel::ToggleSound)
        .op("NextControlType", &SettingsPanel::NextControlType)
        .op("ToggleGrabMode", &SettingsPanel::ToggleGrabMode)
        .op("ToggleLeftHanded", &SettingsPanel::ToggleLeftHanded)
        .op("ToggleFullscreen", &SettingsPanel::ToggleFullscreen)
        .op("RebindUp", &SettingsPanel::RebindUp)
        .op("RebindLeft", &SettingsPanel::RebindLeft)
        .op("RebindDown", &SettingsPanel::RebindDown)
        .op("RebindRight", &SettingsPanel::RebindRight)
        .op("RebindGrab", &SettingsPanel::RebindGrab)
        .op("RebindRelease", &SettingsPanel::RebindRelease)
        .op("ResetKeys", &SettingsPanel::ResetKeys)
        .op("MusicVolumeChanged", &SettingsPanel::MusicVolumeChanged)
        .op("SoundVolumeChanged", &SettingsPanel::SoundVolumeChanged);
}

CLAMBER_COMPONENT(SettingsButton, "SettingsButton") { type.op("Open", &SettingsButton::Open); }

}  // namespace clamber
