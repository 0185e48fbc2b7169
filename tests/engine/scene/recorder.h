// Test components that write every hook they receive to a shared journal.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/scene/world.h"

namespace clamber::test {

// One list for the whole process. Nothing here empties it, so a test clears it before it counts or
// compares entries.
std::vector<std::string>& journal();

enum class Mood { Calm, Angry };

class Recorder : public Component {
public:
    std::string label = "r";
    int value = 0;
    float speed = 0;
    Color tint;
    Ref<Object> friendObject;
    Event onPoke;
    std::vector<std::string> words;
    Mood mood = Mood::Calm;

    // The label is read at the time of the call, so a hook that runs before the label is set is
    // written under the default "r".
    void note(const std::string& what) { journal().push_back(label + "." + what); }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onFixedUpdate() override { note("fixed"); }
    void onUpdate() override { note("update"); }
    void onLateUpdate() override { note("late"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void onApplicationPause(bool p) override { note(p ? "pause" : "resume"); }
    void onApplicationQuit() override { note("quit"); }
    void Poke() { note("poke"); }
    // Writes no journal entry; the effect shows only in value.
    void Add(int n) { value += n; }
};

}  // namespace clamber::test

// The names stand in the order of the enumerators, Calm at index 0 and Angry at 1.
template <>
struct clamber::EnumNames<clamber::test::Mood> {
    static constexpr std::array names{"Calm", "Angry"};
};
