/*
 * Checks a JSON scenario in full before anything is played, then feeds its steps to the game frame
 * by frame. loadScenario reads the file and hands it to parseScenario, which stores each step with
 * its whole JSON object and sorts the steps by frame. ScenarioPlayer walks that list once through
 * next_, and run turns each step into an input call, an operation on a component, a signal, or a
 * look at the dumped state. run reads its arguments without checking them again, so a new action
 * or key needs its check in parseScenario too.
 */
#include "engine/app/scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/app/app.h"
#include "engine/graph/signal.h"
#include "engine/input/input.h"
#include "engine/scene/content.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"

namespace clamber {

namespace {

const char* kActions[] = {"key_down", "key_up", "pointer_down", "drag", "pointer_up", "click",
                          "call", "signal", "time_scale", "dump", "expect", "quit"};

// JSON text for a dump or a message: saved texts that are not valid UTF-8
// are written with replacement characters instead of stopping the run.
std::string jsonText(const nlohmann::json& j, int indent = -1) {
    return j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Scenario pointer positions are in pixels of the 1920x1080 reference screen.
Vec2 toScreen(const nlohmann::json& a) {
    // Each axis scales on its own and y is not flipped: on a 1280x720 screen the point 960, 540
    // becomes 640, 360.
    Vec2 screen = input().screenSize();
    return {a["x"].get<float>() * screen.x / 1920.0f, a["y"].get<float>() * screen.y / 1080.0f};
}

// A whole number from 0 to `most`, however the JSON stores it.
bool wholeFromZero(const nlohmann::json& v, uint64_t most) {
    if (!v.is_number_integer()) return false;
    // The sign is tested before the unsigned read below, where -1 would wrap to the largest 64-bit
    // number and pass when `most` is UINT64_MAX. A number written as 2.0 is stored as a float and
    // was refused above.
    if (!v.is_number_unsigned() && v.get<int64_t>() < 0) return false;
    return v.get<uint64_t>() <= most;
}

}  // namespace

// Stops at the first problem and describes it in error. out is filled as the checks go on and its
// steps are appended, so pass in a fresh Scenario and do not use it after a false return.
bool parseScenario(const nlohmann::json& doc, const std::string& name, Scenario& out, std::string& error) {
    auto fail = [&](const std::string& where, const std::string& what) {
        error = name + ": " + where + ": " + what;
        return false;
    };
    if (!doc.is_object()) return fail("top level", "a scenario is a JSON object");
    for (auto& [k, v] : doc.items())
        if (k != "scene" && k != "seed" && k != "steps" && k != "comment") return fail(k, "unknown key");
    if (doc.contains("scene")) {
        // The limit is the largest int, so the narrowing read below cannot change the value.
        if (!wholeFromZero(doc["scene"], std::numeric_limits<int>::max())) return fail("scene", "expected a build index");
        out.scene = doc["scene"].get<int>();
    }
    if (doc.contains("seed")) {
        if (!wholeFromZero(doc["seed"], UINT64_MAX)) return fail("seed", "expected a whole number from 0");
        out.seed = doc["seed"].get<uint64_t>();
    }
    if (!doc.contains("steps") || !doc["steps"].is_array()) return fail("steps", "expected a list of steps");
    size_t i = 0;
    for (auto& s : doc["steps"]) {
        std::string where = "step " + std::to_string(i);
        if (!s.is_object()) return fail(where, "a step is a JSON object");
        if (!s.contains("frame") || !s["frame"].is_number_integer() || s["frame"].get<long long>() < 0)
            return fail(where, "\"frame\" must be a whole number from 0");
        if (!s.contains("do") || !s["do"].is_string()) return fail(where, "\"do\" names the action");
        std::string action = s["do"];
        if (std::find(std::begin(kActions), std::end(kActions), action) == std::end(kActions))
            return fail(where, "unknown action '" + action + "'");
        // The type test comes in as a pointer to one of json's own is_ methods, so one helper
        // serves texts, numbers and lists. The contains test must come first: reading a missing
        // key of a const json object is undefined.
        auto need = [&](const char* key, bool (nlohmann::json::*is)() const noexcept, const char* what) {
            if (!s.contains(key) || !(s[key].*is)())
                return fail(where, std::string("\"") + key + "\" must be " + what);
            return true;
        };
        // Numbers that become floats: within a float's range.
        auto needNumber = [&](const char* key) {
            if (!need(key, &nlohmann::json::is_number, "a number")) return false;
            // JSON numbers are read as doubles, so 1e39 is valid there but beyond a float's
            // largest value, about 3.4e38. The comparison is negated so that a NaN, which compares
            // false with everything, is refused as well.
            if (!(std::abs(s[key].get<double>()) <= std::numeric_limits<float>::max()))
                return fail(where, std::string("\"") + key + "\" is out of range");
            return true;
        };
        // The finger is optional, and run falls back to 0. The upper limit keeps it within the
        // pointers that Input has.
        if (s.contains("finger") && !wholeFromZero(s["finger"], Input::kMaxPointers - 1))
            return fail(where, "\"finger\" must be 0 to " + std::to_string(Input::kMaxPointers - 1));
        if (action == "key_down" || action == "key_up") {
            if (!need("key", &nlohmann::json::is_string, "a key name")) return false;
            // Names are looked up here only to refuse unknown ones early; run looks them up again
            // and relies on getting a real key.
            if (keyFromName(s["key"].get<std::string>()) == Key::None)
                return fail(where, "unknown key '" + s["key"].get<std::string>() + "'");
        } else if (action == "pointer_down" || action == "drag" || action == "pointer_up") {
            if (!needNumber("x") || !needNumber("y")) return false;
        } else if (action == "click") {
            if (!need("path", &nlohmann::json::is_string, "an object path")) return false;
        } else if (action == "call") {
            if (!need("path", &nlohmann::json::is_string, "an object path") ||
                !need("component", &nlohmann::json::is_string, "a component type") ||
                !need("operation", &nlohmann::json::is_string, "an operation name"))
                return false;
        } else if (action == "signal") {
            if (!need("channel", &nlohmann::json::is_string, "a signal channel file")) return false;
            if (!need("args", &nlohmann::json::is_array, "a list of booleans")) return false;
            for (auto& v : s["args"])
                if (!v.is_boolean()) return fail(where, "\"args\" holds booleans only");
        } else if (action == "time_scale") {
            if (!needNumber("value")) return false;
            if (s["value"].get<float>() < 0) return fail(where, "\"value\" must not be negative");
        } else if (action == "dump" || action == "expect") {
            // The component types must already be registered when a scenario is parsed, or valid
            // names are refused here.
            if (s.contains("fields")) {
                if (!s["fields"].is_array()) return fail(where, "\"fields\" must be a list of component types");
                for (auto& f : s["fields"])
                    if (!f.is_string() || !Registry::instance().find(f.get<std::string>()))
                        return fail(where, "\"fields\": no component type " + f.dump());
            }
        }
        if (action == "dump") {
            if (!need("file", &nlohmann::json::is_string, "a file name")) return false;
        } else if (action == "expect") {
            if (!need("pointer", &nlohmann::json::is_string, "a JSON pointer into the dump")) return false;
            // The pointer is built only to see whether it throws, as it does for a non-empty text
            // without a leading slash. run builds it again outside its own try block, counting on
            // this check.
            try {
                (void)nlohmann::json::json_pointer(s["pointer"].get<std::string>());
            } catch (const nlohmann::json::exception&) {
                return fail(where, "\"pointer\" is not a JSON pointer");
            }
            // The two answers are equal when both keys are present or both are missing, so exactly
            // one of them must be given.
            if (s.contains("equals") == s.contains("startsWith"))
                return fail(where, "an expect step takes \"equals\" or \"startsWith\"");
            if (s.contains("startsWith") && !s["startsWith"].is_string())
                return fail(where, "\"startsWith\" must be a text");
        }
        // The index is taken before sorting, so messages count steps from 0 as they stand in the
        // file. Steps written for frames 90, 12 and 12 play in the order 1, 2, 0.
        out.steps.push_back({s["frame"].get<long long>(), action, s, i});
        ++i;
    }
    std::stable_sort(out.steps.begin(), out.steps.end(),
                     [](const ScenarioStep& a, const ScenarioStep& b) { return a.frame < b.frame; });
    return true;
}

bool loadScenario(const std::filesystem::path& file, Scenario& out, std::string& error) {
    std::error_code ec;
    // With the error code passed in, a missing or unreachable path gives false instead of an
    // exception.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = file.string() + ": not a file";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // This catches a file that could not be opened. An empty file gets past it, because inserting
    // nothing marks text as failed and not in; the parser then receives an empty text.
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    nlohmann::json doc;
    std::string why;
    if (!parseJsonText(text.str(), doc, why)) {
        error = file.string() + ": " + why;
        return false;
    }
    // run begins its messages with this path. parseScenario does not set it, so a scenario parsed
    // directly has an empty one.
    out.file = file;
    return parseScenario(doc, file.string(), out, error);
}

// Steps whose frame has already passed are run too, so a caller that skips frame numbers loses
// none. Finished comes back in the same call that runs the last step, and at once for an empty
// list; a quit step gives Quit even when it is the last.
ScenarioPlayer::Result ScenarioPlayer::runStepsFor(long long frame) {
    while (next_ < scenario_.steps.size() && scenario_.steps[next_].frame <= frame) {
        // next_ moves on before the step runs, so a failed step is not tried again if the caller
        // goes on.
        const ScenarioStep& step = scenario_.steps[next_++];
        if (step.action == "quit") return Result::Quit;
        if (!run(step)) {
            logError(error_);
            return Result::Failed;
        }
    }
    return next_ >= scenario_.steps.size() ? Result::Finished : Result::Continue;
}

bool ScenarioPlayer::run(const ScenarioStep& step) {
    const auto& a = step.args;
    const std::string where = scenario_.file.string() + ": step " + std::to_string(step.index) + " (frame " +
                              std::to_string(step.frame) + ", " + step.action + ")";
    auto fail = [&](const std::string& what) {
        error_ = where + ": " + what;
        return false;
    };
    // Without a finger the step drives pointer 0, the same one that SdlEventTranslator uses for
    // the mouse.
    const int finger = a.value("finger", 0);
    if (step.action == "key_down") {
        input().keyDown(keyFromName(a["key"].get<std::string>()));
    } else if (step.action == "key_up") {
        input().keyUp(keyFromName(a["key"].get<std::string>()));
    } else if (step.action == "pointer_down") {
        input().pointerDown(finger, toScreen(a));
    } else if (step.action == "drag") {
        input().pointerMove(finger, toScreen(a));
    } else if (step.action == "pointer_up") {
        input().pointerUp(finger, toScreen(a));
    } else if (step.action == "click" || step.action == "call") {
        std::string path = a["path"];
        Object* o = world_.findByPath(path);
        if (!o) return fail("no object '" + path + "'");
        if (step.action == "click") {
            // The first live component that accepts Click ends the step. Refusals from the others
            // are expected, so their reasons are dropped. Returning straight away also means the
            // component list is not walked further once the click has run.
            for (auto& c : o->components()) {
                std::string why;
                if (c->alive() && callOperation(*c, "Click", nlohmann::json(), &why)) return true;
            }
            return fail("object '" + path + "' has no button to click");
        }
        std::string type = a["component"], op = a["operation"];
        Component* c = o->componentByTypeName(type);
        if (!c) return fail("object '" + path + "' has no component " + type);
        std::string why;
        // An operation called without "arg" receives a JSON null.
        if (!callOperation(*c, op, a.value("arg", nlohmann::json()), &why)) return fail(why);
    } else if (step.action == "signal") {
        const std::string file = a["channel"];
        if (!world_.assets().exists(file)) return fail("no signal channel '" + file + "'");
        std::vector<Value> args;
        for (auto& v : a["args"]) args.emplace_back(v.get<bool>());
        // A content error becomes a failure that names the step, instead of an exception leaving
        // the player.
        try {
            world_.assets().load<SignalChannel>(file)->invoke(nullptr, nullptr, true, args);
        } catch (const ContentError& e) {
            return fail(e.what());
        }
    } else if (step.action == "time_scale") {
        world_.time().timeScale = a["value"].get<float>();
    } else if (step.action == "expect") {
        // The state is built just as for a dump step, so a pointer worked out from a dump file
        // with the same "fields" fits here. It is built anew for each expect step, and found
        // points into it.
        const nlohmann::json d = dumpState(world_, a.value("fields", std::vector<std::string>{}));
        nlohmann::json::json_pointer ptr(a["pointer"].get<std::string>());
        const nlohmann::json* found = nullptr;
        try {
            // An index too large for the machine throws rather than answering no.
            if (d.contains(ptr)) found = &d.at(ptr);
        } catch (const nlohmann::json::exception&) {
        }
        // A missing entry fails even when null is expected; null must really stand in the dump.
        if (!found) return fail("the dump has no " + a["pointer"].get<std::string>());
        const nlohmann::json& got = *found;
        // Numbers compare by value, so 1 equals 1.0, but there is no tolerance for rounding. For
        // "startsWith" the type is tested first, because reading a non-text as a string would
        // throw.
        bool ok = a.contains("equals") ? got == a["equals"]
                                       : got.is_string() && got.get<std::string>().starts_with(a["startsWith"].get<std::string>());
        if (!ok)
            return fail(a["pointer"].get<std::string>() + " is " + jsonText(got) + ", expected " +
                        (a.contains("equals") ? jsonText(a["equals"]) : "text starting with " + jsonText(a["startsWith"])));
    } else if (step.action == "dump") {
        std::string file = a["file"];
        // Opening empties an existing file, so of two dumps to one name only the later remains. A
        // relative name starts from the working directory, not from the scenario's folder.
        std::ofstream out(file);
        if (!out) return fail("cannot write '" + file + "'");
        out << jsonText(dumpState(world_, a.value("fields", std::vector<std::string>{})), 2) << "\n";
        if (!out) return fail("cannot write '" + file + "'");
    }
    return true;
}

}  // namespace clamber
