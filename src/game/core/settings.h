// The player's settings: the volume of music and of sounds, the control
// type, toggle-grab, the left-handed layout, the key bindings and
// fullscreen. (The music and sound on/off switches are the data
// blackboard's "MusicToggle" and "SFXToggle" with the audio manager's
// "Music" and "Sound"; they are not repeated here.)
//
//   settings().toggleGrab = true;  settings().save(prefs());
//   Key grab = settings().key(Action::Grab);
//
// Each setting is kept in the preference store under a key of its own,
// "Settings.<Name>" (docs/save-file.md lists them). Start-up loads them
// before anything is created; the audio manager, the player controller and
// the touch controls take them when they are created, the window when the
// first frame is shown. The settings panel changes settings() and applies
// each change at once to what is live.
//
// A stored value of the wrong kind or out of range keeps that setting's
// default; all of them are named in one error. Main thread only.
#pragma once

#include <array>
#include <string>

#include "engine/input/input.h"
#include "game/play/input.h"

namespace clamber {

class PrefStore;

// What a key can be bound to.
enum class Action : int { Up, Left, Down, Right, Grab, Release, Count };

struct Settings {
    static constexpr size_t kActions = static_cast<size_t>(Action::Count);
    // Also the names of the stored keys: "Settings.Key.Up".
    static constexpr std::array<const char*, kActions> kActionNames{"Up", "Left", "Down", "Right", "Grab", "Release"};
    static constexpr std::array<Key, kActions> kDefaultKeys{Key::W, Key::A, Key::S, Key::D, Key::J, Key::K};

    float musicVolume = 1;  // 0..1, over the loudness the game gives the music
    float soundVolume = 1;  // 0..1, the same for sounds
    ControlType controlType = ControlType::DefaultType;
    bool toggleGrab = false;  // a press grabs, the next press lets go
    bool leftHanded = false;  // joystick on the right half, grab on the left
    bool fullscreen = false;
    std::array<Key, kActions> keys = kDefaultKeys;

    Key key(Action a) const { return keys[static_cast<size_t>(a)]; }
    // Binds k to a. An action that had k takes a's old key, so one key never
    // does two things. Key::None and Escape (which cancels a rebinding) are
    // refused: false.
    bool bind(Action a, Key k);
    void resetKeys() { keys = kDefaultKeys; }

    // The stored settings; missing keys keep their defaults.
    static Settings load(const PrefStore& store);
    // Writes every setting; false when a write failed (store.problem() says
    // why; what was stored before stands).
    bool save(PrefStore& store) const;

    bool operator==(const Settings&) const = default;
};

// The settings the game runs with.
Settings& settings();

}  // namespace clamber
