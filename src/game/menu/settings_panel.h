// The settings panel: music and sound on/off with a volume slider each, the
// control type with a line that explains it, toggle-grab, the left-handed
// layout, fullscreen, and the six key bindings with a reset. The panel is
// the template templates/ui/settings_panel.json; the loading canvas holds
// the copy every scene uses, over every scene and under the fade mask, so
// the start screen, the menu and the pause panel all open the same one. The
// first panel made is the live one; a copy that a scene places while it
// lives stays shut. Buttons open it through a SettingsButton beside them
// (templates/ui/settings_button.json is the gear), since scene data cannot
// name the persistent canvas.
//
// Every change applies at once to what is live (the audio manager, the
// player controller, the touch controls, the window) and is stored at once:
// the music and sound switches as the data blackboard's "MusicToggle" and
// "SFXToggle" (saved with the record) and the audio manager's "Music" and
// "Sound"; the rest through settings() (game/core/settings.h).
//
// Rebinding: a press of a key's button waits for the next key; Escape
// cancels. Escape otherwise closes the panel. The panel reads the keyboard
// on real time, so it works while the game is paused.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/core/settings.h"

namespace clamber {

class SettingsPanel : public Component {
public:
    // The live panel, or null.
    static SettingsPanel* S() { return instance_.get(); }

    Ref<Object> panel;  // shown while open
    Ref<Text> musicLabel, soundLabel, controlLabel, controlNote, toggleGrabLabel, leftHandedLabel, fullscreenLabel;
    Ref<Slider> musicSlider, soundSlider;
    std::vector<Ref<Text>> keyLabels;  // Up, Left, Down, Right, Grab, Release

    void Open();
    void Close();
    bool isOpen() const;
    void ToggleMusic();
    void ToggleSound();
    void NextControlType();
    void ToggleGrabMode();
    void ToggleLeftHanded();
    void ToggleFullscreen();
    void RebindUp() { rebind(Action::Up); }
    void RebindLeft() { rebind(Action::Left); }
    void RebindDown() { rebind(Action::Down); }
    void RebindRight() { rebind(Action::Right); }
    void RebindGrab() { rebind(Action::Grab); }
    void RebindRelease() { rebind(Action::Release); }
    void ResetKeys();
    void MusicVolumeChanged();
    void SoundVolumeChanged();

    // The action waiting for its new key, if any.
    std::optional<Action> rebinding() const { return rebinding_; }
    // A key's name as its button shows it.
    static std::string keyLabel(Key k);
    // The one-line explanation of each control type.
    static const char* explain(ControlType t);

    void onCreate() override;
    void onDestroy() override;
    void onUpdate() override;

private:
    void rebind(Action a);
    void waitForKey(std::optional<Action> a);
    void refresh();
    void store();
    static Ref<SettingsPanel> instance_;
    bool duplicate_ = false;
    std::optional<Action> rebinding_;
    uint64_t rebindFrame_ = 0;
};

// Opens the settings panel; put it beside a Button and bind the button's
// onClick to its "Open".
class SettingsButton : public Component {
public:
    void Open();
};

}  // namespace clamber
