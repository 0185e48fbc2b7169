/*
 * Turns key and pointer events into state that game code can poll through one shared Input.
 * Feeding calls update what is held and also record an edge or event for the current frame.
 * endFrame() drops only those records, so a key held over several frames stays held but reports
 * its press once.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <string>

namespace clamber {

namespace {
// Indexed by Key, so the order must follow the enum. The assertion below checks only the count:
// two swapped names would still compile.
constexpr std::string_view kNames[] = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
    "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Space", "Enter", "Escape", "Backspace", "Tab", "Left", "Right", "Up", "Down",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl",
    "PadA", "PadB", "PadX", "PadY", "PadLeftShoulder", "PadRightShoulder", "PadLeftTrigger",
    "PadRightTrigger", "PadUp", "PadDown", "PadLeft", "PadRight", "PadStart", "PadBack",
};
static_assert(std::size(kNames) == static_cast<size_t>(Key::Count));

bool iequals(std::string_view a, std::string_view b) {
    // Comparing sizes first keeps std::equal inside b. The casts matter because std::tolower is
    // undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

Key keyFromName(std::string_view name) {
    for (size_t i = 1; i < std::size(kNames); ++i)
        if (iequals(kNames[i], name)) return static_cast<Key>(i);
    return Key::None;
}

std::string_view keyName(Key k) {
    size_t i = static_cast<size_t>(k);
    // Key::Count and larger values give "None".
    return i < std::size(kNames) ? kNames[i] : "None";
}

bool Input::anyPointerDown() const {
    return std::any_of(pointers_.begin(), pointers_.end(), [](const PointerState& p) { return p.down; });
}

void Input::keyDown(Key k) {
    // Repeats of a held key stop here, so they make no new edge.
    if (k == Key::None || held_[idx(k)]) return;
    held_[idx(k)] = true;
    wentDown_[idx(k)] = true;
    anyThisFrame_ = true;
}

void Input::keyUp(Key k) {
    // A press and release within one frame leaves both edges set, so a quick tap is not lost.
    if (k == Key::None || !held_[idx(k)]) return;
    held_[idx(k)] = false;
    wentUp_[idx(k)] = true;
}

void Input::pointerDown(int pointer, Vec2 pos) {
    if (pointer < 0 || pointer >= kMaxPointers) return;
    auto& p = pointers_[static_cast<size_t>(pointer)];
    p.down = true;
    p.position = pos;
    p.pressPosition = pos;
    events_.push_back({pointer, PointerPhase::Down, pos});
    anyThisFrame_ = true;
}

void Input::pointerMove(int pointer, Vec2 pos) {
    if (pointer < 0 || pointer >= kMaxPointers) return;
    auto& p = pointers_[static_cast<size_t>(pointer)];
    // A move without a press updates the position but queues no event.
    if (p.position == pos) return;
    p.position = pos;
    if (p.down) events_.push_back({pointer, PointerPhase::Drag, pos});
}

void Input::pointerUp(int pointer, Vec2 pos) {
    if (pointer < 0 || pointer >= kMaxPointers) return;
    auto& p = pointers_[static_cast<size_t>(pointer)];
    if (!p.down) return;
    p.down = false;
    p.position = pos;
    events_.push_back({pointer, PointerPhase::Up, pos});
}

void Input::endFrame() {
    wentDown_.fill(false);
    wentUp_.fill(false);
    events_.clear();
    anyThisFrame_ = false;
}

void Input::releaseAll() {
    // Goes through keyUp() and pointerUp(), so readers see ordinary releases until endFrame().
    // reset() drops everything silently.
    for (size_t i = 0; i < held_.size(); ++i)
        if (held_[i]) keyUp(static_cast<Key>(i));
    for (int i = 0; i < kMaxPointers; ++i)
        if (pointers_[static_cast<size_t>(i)].down) pointerUp(i, pointers_[static_cast<size_t>(i)].position);
}

Input& input() {
    static Input in;
    return in;
}

}  // namespace clamber
