/*
 * Moves the player's settings between the Settings struct and the preference store. Loading starts
 * from the defaults and overwrites those entries that have the right type and range, collecting
 * the bad keys for one log line. Saving writes each value in the form that loading expects: whole
 * percent, 0 or 1, the control type's number, or a key's name. Key bindings pass through bind() in
 * both the live game and loading, which keeps each key on one action.
 */
#include "game/core/settings.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/prefs/prefs.h"
#include "engine/services/log.h"

namespace clamber {

namespace {

constexpr const char* kPrefix = "Settings.";

std::string keyOf(std::string_view name) { return kPrefix + std::string(name); }

// The stored entries by key, so a value of the wrong kind can be told from
// a missing one.
struct Stored {
    std::vector<PrefStore::Entry> entries;
    const PrefStore::Entry* find(std::string_view name) const {
        const std::string k = keyOf(name);
        for (const auto& e : entries)
            if (e.key == k) return &e;
        return nullptr;
    }
};

}  // namespace

bool Settings::bind(Action a, Key k) {
    if (k == Key::None || k == Key::Escape || a == Action::Count) return false;
    const size_t i = static_cast<size_t>(a);
    // A swap: with Up on W and Left on A, binding A to Up first gives Left the W, then Up takes A.
    // The loop must run before keys[i] is overwritten, since it hands out the old key.
    for (Key& other : keys)
        if (other == k) other = keys[i];
    keys[i] = k;
    return true;
}

Settings Settings::load(const PrefStore& store) {
    Settings s;
    Stored stored{store.entries()};
    std::vector<std::string> bad;
    // An integer in [lo, hi] under name, or nothing (missing or bad).
    auto integer = [&](const char* name, long long lo, long long hi, long long& out) {
        // A missing entry returns false silently, while a wrong type or range is also noted in
        // bad; either way out is untouched and the caller skips its assignment.
        const PrefStore::Entry* e = stored.find(name);
        if (!e) return false;
        const long long* v = std::get_if<long long>(&e->value);
        if (!v || *v < lo || *v > hi) {
            bad.push_back(keyOf(name));
            return false;
        }
        out = *v;
        return true;
    };
    long long v = 0;
    if (integer("MusicVolume", 0, 100, v)) s.musicVolume = static_cast<float>(v) / 100.0f;
    if (integer("SoundVolume", 0, 100, v)) s.soundVolume = static_cast<float>(v) / 100.0f;
    // The range check comes before the cast, so 3 never becomes a ControlType.
    if (integer("ControlType", 0, 2, v)) s.controlType = static_cast<ControlType>(v);
    if (integer("ToggleGrab", 0, 1, v)) s.toggleGrab = v == 1;
    if (integer("LeftHanded", 0, 1, v)) s.leftHanded = v == 1;
    if (integer("Fullscreen", 0, 1, v)) s.fullscreen = v == 1;
    for (size_t i = 0; i < kActions; ++i) {
        const std::string name = std::string("Key.") + kActionNames[i];
        const PrefStore::Entry* e = stored.find(name);
        if (!e) continue;
        const std::string* text = std::get_if<std::string>(&e->value);
        // A value that is no string becomes Key::None, which bind() refuses, so it lands in bad
        // like a refused key. If Up and Left both store A, Up takes it first and gets W back when
        // Left claims it: the later action wins.
        const Key k = text ? keyFromName(*text) : Key::None;
        // bind() keeps the keys apart, also when the stored ones clash.
        if (!s.bind(static_cast<Action>(i), k)) bad.push_back(keyOf(name));
    }
    if (!bad.empty()) {
        std::string names;
        for (const auto& b : bad) names += (names.empty() ? "" : ", ") + b;
        logError("settings: " + store.file().string() + ": " + names +
                 (bad.size() == 1 ? " holds a value the game cannot use; it keeps its default"
                                  : " hold values the game cannot use; they keep their defaults"));
    }
    return s;
}

bool Settings::save(PrefStore& store) const {
    // Clamps, then rounds to the nearest percent: 0.706 is stored as 71 and loads as 0.71, and 1.2
    // is stored as 100, inside the range that load accepts.
    auto percent = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 100)); };
    bool ok = store.setInt(keyOf("MusicVolume"), percent(musicVolume));
    // The write stands left of && so that it still runs after an earlier one failed; ok only
    // remembers the failure.
    ok = store.setInt(keyOf("SoundVolume"), percent(soundVolume)) && ok;
    ok = store.setInt(keyOf("ControlType"), static_cast<int>(controlType)) && ok;
    ok = store.setInt(keyOf("ToggleGrab"), toggleGrab ? 1 : 0) && ok;
    ok = store.setInt(keyOf("LeftHanded"), leftHanded ? 1 : 0) && ok;
    ok = store.setInt(keyOf("Fullscreen"), fullscreen ? 1 : 0) && ok;
    for (size_t i = 0; i < kActions; ++i)
        ok = store.setString(keyOf(std::string("Key.") + kActionNames[i]), keyName(keys[i])) && ok;
    return ok;
}

Settings& settings() {
    // Built with the defaults on the first call; start-up then assigns the loaded settings to this
    // same object, so references to it stay valid.
    static Settings s;
    return s;
}

}  // namespace clamber
