/*
 * Turns clip and controller JSON into checked in-memory data, then plays it on scene objects.
 * Parsing resolves names to indices and refuses malformed input, so playback indexes states,
 * triggers and keys directly. Entering a state binds its curves to live objects and poses them at
 * time 0; after that each advance takes at most one triggered transition, moves the clock, fires
 * the events passed and writes the sampled pose. Bindings point into the clip of the bound
 * controller, so a controller swap has to go through enter before anything is applied again.
 */
#include "engine/ui/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/services/log.h"
#include "engine/ui/ui.h"

namespace clamber {

// --- clips ---

void AnimationCurve::sample(float t, float* out) const {
    // Values lie flat, width floats per key, so key 2 of a width 3 curve starts at index 6. With
    // no keys, out is left as the caller filled it.
    size_t n = times.size();
    auto w = static_cast<size_t>(width);
    if (n == 0) return;
    // hi is the first key later than t. Where several keys share a time, the last of them wins at
    // that time, which gives a curve an instant jump.
    size_t hi = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    // Before the first key its value holds, from the last key on the last value holds, and stepped
    // curves keep the latest key passed.
    if (hi == 0 || hi == n || step || boolean) {
        size_t k = hi == 0 ? 0 : hi - 1;
        for (size_t i = 0; i < w; ++i) out[i] = values[k * w + i];
        return;
    }
    // Keys 0, 0.25 and 0.5 with values 1, 1.4 and 0, sampled at 0.3: lo is 1, hi is 2, u is 0.05 /
    // 0.25 = 0.2, and the result is 1.12.
    size_t lo = hi - 1;
    float span = times[hi] - times[lo];
    float u = span > 0 ? (t - times[lo]) / span : 1.0f;
    for (size_t i = 0; i < w; ++i) out[i] = lerp(values[lo * w + i], values[hi * w + i], u);
}

namespace {
// Maps a property name in content to its curve target. maxWidth limits the values per key and also
// the part index that may follow the dot.
struct PropertyName {
    const char* name;
    AnimationCurve::Target target;
    int maxWidth;
};
constexpr PropertyName kProperties[] = {
    {"position", AnimationCurve::Target::Position, 3},
    {"scale", AnimationCurve::Target::Scale, 3},
    {"rotation", AnimationCurve::Target::Rotation, 1},
    {"anchoredPosition", AnimationCurve::Target::AnchoredPosition, 2},
    {"sizeDelta", AnimationCurve::Target::SizeDelta, 2},
    {"color", AnimationCurve::Target::Color, 4},
    {"active", AnimationCurve::Target::Active, 1},
    {"enabled", AnimationCurve::Target::Enabled, 1},
};

// Index of a one-letter part, or -1. The letters depend on the target: "a" is 3 for a colour but
// unknown for a position. The length check comes first because s[0] needs a character.
int partIndex(std::string_view s, AnimationCurve::Target t) {
    static constexpr std::string_view xyz = "xyz", rgba = "rgba";
    if (s.size() != 1) return -1;
    auto set = t == AnimationCurve::Target::Color ? rgba : xyz;
    auto p = set.find(s[0]);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

// Does not return, so code after a failed check can rely on the condition without an else or a
// return.
[[noreturn]] void fail(const std::string& file, const std::string& field, const std::string& what) {
    throw ContentError(file, "", field, what);
}

// Appends one key's value to the flat list. The first key decides the width and whether the curve
// is boolean; later keys must agree, since sample finds key k at k * width.
void readKeyValue(const json& v, AnimationCurve& c, const std::string& file, const std::string& where, bool first) {
    if (v.is_boolean()) {
        if (!first && !c.boolean) fail(file, where, "mixes booleans and numbers");
        c.boolean = true;
        c.width = 1;
        // Booleans are stored as 1 and 0 so that one float list serves every curve; c.boolean
        // remembers the form for field targets.
        c.values.push_back(v.get<bool>() ? 1.0f : 0.0f);
        return;
    }
    if (c.boolean) fail(file, where, "mixes booleans and numbers");
    // Values are pushed before the width is compared. A mismatch throws, and the half-filled curve
    // goes away with the clip being parsed.
    int w = 0;
    if (v.is_number()) {
        w = 1;
        c.values.push_back(v.get<float>());
    } else if (v.is_array() && !v.empty() && v.size() <= 4) {
        for (const json& x : v) {
            if (!x.is_number()) fail(file, where, "expected numbers");
            c.values.push_back(x.get<float>());
        }
        w = static_cast<int>(v.size());
    } else {
        fail(file, where, "expected a number, a list of 1 to 4 numbers or a boolean");
    }
    if (first) c.width = w;
    else if (w != c.width) fail(file, where, "every key needs " + std::to_string(c.width) + " values");
}
}  // namespace

// Unknown fields are errors, so a misspelt name is reported instead of ignored. `where` is the
// position of an inline clip inside its controller file and is empty for a clip with its own file.
std::shared_ptr<AnimationClip> AnimationClip::parse(const json& j, const std::string& file, const std::string& where) {
    auto clip = std::make_shared<AnimationClip>();
    // An inline clip gets the controller's file here; bind uses this path in warnings and for the
    // load context of field curves.
    clip->path = file;
    // Prefixes a field with its position, as in "states[1].clip.curves[0]".
    auto at = [&](const std::string& f) { return where.empty() ? f : where + "." + f; };
    if (!j.is_object()) fail(file, where, "expected a clip object");
    for (auto& [k, v] : j.items())
        if (k != "length" && k != "loop" && k != "curves" && k != "events") fail(file, at(k), "unknown clip field");
    // Latest key or event time seen so far; it becomes the length if none is given.
    float last = 0;
    if (j.contains("curves")) {
        const json& cs = j["curves"];
        if (!cs.is_array()) fail(file, at("curves"), "expected a list");
        for (size_t i = 0; i < cs.size(); ++i) {
            std::string cw = at("curves[" + std::to_string(i) + "]");
            const json& cj = cs[i];
            if (!cj.is_object()) fail(file, cw, "expected a curve object");
            AnimationCurve c;
            // All names and types are checked before the cj.value calls below, which would throw
            // the JSON library's own type error on a wrong type.
            for (auto& [k, v] : cj.items()) {
                if (k == "keys") continue;
                if (k == "step") {
                    if (!v.is_boolean()) fail(file, cw + ".step", "expected true or false");
                    c.step = v.get<bool>();
                } else if (k == "path" || k == "component" || k == "property" || k == "field") {
                    if (!v.is_string()) fail(file, cw + "." + k, "expected a text");
                } else {
                    fail(file, cw + "." + k, "unknown curve field");
                }
            }
            c.path = cj.value("path", "");
            c.component = cj.value("component", "");
            std::string prop = cj.value("property", "");
            c.field = cj.value("field", "");
            // The limit for field curves. A property narrows it to its own width, and a single
            // part narrows it to 1.
            int maxWidth = 4;
            if (!c.field.empty()) {
                if (!prop.empty()) fail(file, cw, "give either a property or a field");
                if (c.component.empty()) fail(file, cw + ".component", "a field needs its component type");
                // Component and field names are checked against the registry while parsing;
                // whether the object has such a component is only known in bind.
                const ComponentType* type = Registry::instance().find(c.component);
                if (!type) fail(file, cw + ".component", "unknown component type '" + c.component + "'");
                if (!type->findField(c.field)) fail(file, cw + ".field", "unknown field '" + c.field + "'");
                c.target = AnimationCurve::Target::Field;
            } else {
                // "color.a" splits into base "color" and part "a", giving first = 3 and one value
                // per key. Without a dot, substr takes the whole text. A curve with neither
                // property nor field ends up here with an empty name and is refused.
                auto dot = prop.find('.');
                std::string base = prop.substr(0, dot);
                const PropertyName* pn = nullptr;
                for (const auto& p : kProperties)
                    if (base == p.name) pn = &p;
                if (!pn) fail(file, cw + ".property", "unknown property '" + prop + "'");
                c.target = pn->target;
                maxWidth = pn->maxWidth;
                if (dot != std::string::npos) {
                    c.first = partIndex(std::string_view(prop).substr(dot + 1), c.target);
                    if (c.first < 0 || c.first >= pn->maxWidth) fail(file, cw + ".property", "unknown part in '" + prop + "'");
                    maxWidth = 1;
                }
                if (c.target == AnimationCurve::Target::Enabled && c.component.empty())
                    fail(file, cw + ".component", "'enabled' needs the component type");
                if (!c.component.empty() && !Registry::instance().find(c.component))
                    fail(file, cw + ".component", "unknown component type '" + c.component + "'");
            }
            if (!cj.contains("keys") || !cj["keys"].is_array() || cj["keys"].empty())
                fail(file, cw + ".keys", "expected a list of [time, value] keys");
            const json& ks = cj["keys"];
            for (size_t k = 0; k < ks.size(); ++k) {
                std::string kw = cw + ".keys[" + std::to_string(k) + "]";
                const json& kj = ks[k];
                if (!kj.is_array() || kj.size() != 2 || !kj[0].is_number()) fail(file, kw, "expected [time, value]");
                float t = kj[0].get<float>();
                // Equal neighbouring times pass, which allows jumps; falling times do not, because
                // sample does a binary search over them.
                if (t < 0 || (!c.times.empty() && t < c.times.back())) fail(file, kw, "key times must rise from 0");
                c.times.push_back(t);
                readKeyValue(kj[1], c, file, kw, k == 0);
            }
            // On/off targets step even with numeric keys. Interpolating from 0 at time 0 to 1 at
            // time 1 would flip the object at 0.5, halfway before its key.
            bool isStep = c.target == AnimationCurve::Target::Active || c.target == AnimationCurve::Target::Enabled;
            if (isStep) c.step = true;
            if (c.width > maxWidth) fail(file, cw + ".keys", "too many values per key for '" + prop + "'");
            // Times do not fall within a curve, so its back is its latest.
            last = std::max(last, c.times.back());
            clip->curves.push_back(std::move(c));
        }
    }
    if (j.contains("events")) {
        const json& es = j["events"];
        if (!es.is_array()) fail(file, at("events"), "expected a list");
        for (size_t i = 0; i < es.size(); ++i) {
            std::string ew = at("events[" + std::to_string(i) + "]");
            const json& ej = es[i];
            if (!ej.is_object() || !ej.contains("operation") || !ej["operation"].is_string())
                fail(file, ew, "expected {\"time\": t, \"operation\": name}");
            AnimationEvent e;
            if (ej.contains("time")) {
                if (!ej["time"].is_number() || ej["time"].get<float>() < 0) fail(file, ew + ".time", "expected a time of 0 or more");
                e.time = ej["time"].get<float>();
            }
            e.operation = ej["operation"].get<std::string>();
            if (ej.contains("component")) {
                if (!ej["component"].is_string()) fail(file, ew + ".component", "expected a text");
                e.component = ej["component"].get<std::string>();
            }
            // An event without "arg" passes a null JSON value to its operation.
            e.arg = ej.value("arg", json());
            last = std::max(last, e.time);
            clip->events.push_back(std::move(e));
        }
        // fireEvents runs through the list in order, so it must be sorted by time. The stable sort
        // keeps events of equal time in file order.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    // An explicit length replaces the derived one and may differ from it. With a last key at 0.5
    // and length 2, the final value holds for 1.5 seconds; with a length below the last key,
    // playback stops or wraps before reaching it.
    clip->length = last;
    if (j.contains("length")) {
        if (!j["length"].is_number() || j["length"].get<float>() < 0) fail(file, at("length"), "expected a length of 0 or more");
        clip->length = j["length"].get<float>();
    }
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) fail(file, at("loop"), "expected true or false");
        clip->loop = j["loop"].get<bool>();
    }
    // Each wrap in advance subtracts the length, which would make no progress at 0.
    if (clip->loop && clip->length <= 0) fail(file, at("length"), "a looping clip needs a length above 0");
    return clip;
}

// The file is the whole clip, so field names in errors start at its root.
std::shared_ptr<AnimationClip> AssetLoader<AnimationClip>::load(Assets& assets, const std::string& path) {
    return AnimationClip::parse(assets.readJson(path), path);
}

// --- controllers ---

int AnimatorController::stateIndex(std::string_view name) const {
    // A linear search. parse refuses duplicate names, so the first match is the only one in a
    // parsed controller.
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

// The index returned is also the trigger's slot in each animator's pending_ flags.
int AnimatorController::triggerIndex(std::string_view name) const {
    for (size_t i = 0; i < triggers.size(); ++i)
        if (triggers[i] == name) return static_cast<int>(i);
    return -1;
}

// States are read first because the default and the transitions name them and are stored as
// indices into the finished list.
std::shared_ptr<AnimatorController> AnimatorController::parse(Assets& assets, const json& j, const std::string& file) {
    auto c = std::make_shared<AnimatorController>();
    c->path = file;
    if (!j.is_object()) fail(file, "controller", "expected a controller object");
    for (auto& [k, v] : j.items())
        if (k != "states" && k != "default" && k != "transitions") fail(file, k, "unknown controller field");
    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
        fail(file, "states", "expected a list of states");
    const json& ss = j["states"];
    for (size_t i = 0; i < ss.size(); ++i) {
        std::string sw = "states[" + std::to_string(i) + "]";
        const json& sj = ss[i];
        if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string())
            fail(file, sw, "expected {\"name\": ..., \"clip\": ...}");
        State s;
        s.name = sj["name"].get<std::string>();
        // Only earlier states are in the list at this point, so any hit is a duplicate.
        if (c->stateIndex(s.name) >= 0) fail(file, sw + ".name", "state '" + s.name + "' is given twice");
        for (auto& [k, v] : sj.items())
            if (k != "name" && k != "clip" && k != "speed" && k != "loop") fail(file, sw + "." + k, "unknown state field");
        if (sj.contains("clip")) {
            const json& cj = sj["clip"];
            if (cj.is_string()) {
                // Errors from a clip's own file are raised again against this state, with the
                // original text kept, so the message names both places.
                try {
                    s.clip = assets.load<AnimationClip>(cj.get<std::string>());
                } catch (const ContentError& e) {
                    fail(file, sw + ".clip", e.what());
                } catch (const FieldError& e) {
                    fail(file, sw + ".clip", e.what());
                }
            } else if (!cj.is_null()) {
                s.clip = AnimationClip::parse(cj, file, sw + ".clip");
            }
        }
        // The clip's loop flag is the default and the state may override it either way, so two
        // states can share a clip and loop differently. Playback reads only the state's flag.
        s.loop = s.clip && s.clip->loop;
        if (sj.contains("loop")) {
            if (!sj["loop"].is_boolean()) fail(file, sw + ".loop", "expected true or false");
            s.loop = sj["loop"].get<bool>();
            if (s.loop && (!s.clip || s.clip->length <= 0)) fail(file, sw + ".loop", "a looping state needs a clip with a length");
        }
        if (sj.contains("speed")) {
            if (!sj["speed"].is_number() || sj["speed"].get<float>() < 0) fail(file, sw + ".speed", "expected a speed of 0 or more");
            s.speed = sj["speed"].get<float>();
        }
        c->states.push_back(std::move(s));
    }
    // Without "default" the index stays 0, the first state.
    if (j.contains("default")) {
        if (!j["default"].is_string() || c->stateIndex(j["default"].get<std::string>()) < 0)
            fail(file, "default", "expected the name of a state");
        c->defaultState = c->stateIndex(j["default"].get<std::string>());
    }
    if (j.contains("transitions")) {
        const json& ts = j["transitions"];
        if (!ts.is_array()) fail(file, "transitions", "expected a list");
        for (size_t i = 0; i < ts.size(); ++i) {
            std::string tw = "transitions[" + std::to_string(i) + "]";
            const json& tj = ts[i];
            if (!tj.is_object()) fail(file, tw, "expected a transition object");
            for (auto& [k, v] : tj.items())
                if (k != "from" && k != "to" && k != "trigger" && k != "exitTime") fail(file, tw + "." + k, "unknown transition field");
            Transition t;
            // An absent "from" and "*" both leave t.from at -1. A value that isn't text also
            // becomes "*" for a moment, but the next line refuses it.
            std::string from = tj.contains("from") && tj["from"].is_string() ? tj["from"].get<std::string>() : "*";
            if (tj.contains("from") && !tj["from"].is_string()) fail(file, tw + ".from", "expected a state name or \"*\"");
            if (from != "*") {
                t.from = c->stateIndex(from);
                if (t.from < 0) fail(file, tw + ".from", "unknown state '" + from + "'");
            }
            if (!tj.contains("to") || !tj["to"].is_string() || c->stateIndex(tj["to"].get<std::string>()) < 0)
                fail(file, tw + ".to", "expected the name of a state");
            t.to = c->stateIndex(tj["to"].get<std::string>());
            bool exit = tj.value("exitTime", false);
            if (tj.contains("trigger")) {
                if (!tj["trigger"].is_string() || tj["trigger"].get<std::string>().empty())
                    fail(file, tw + ".trigger", "expected a trigger name");
                std::string name = tj["trigger"].get<std::string>();
                // Trigger names are collected from the transitions that use them; there is no
                // separate list in content. Transitions naming the same trigger share one index
                // and so one pending flag.
                t.trigger = c->triggerIndex(name);
                if (t.trigger < 0) {
                    c->triggers.push_back(name);
                    t.trigger = static_cast<int>(c->triggers.size() - 1);
                }
            } else if (!exit) {
                fail(file, tw, "a transition needs a trigger or \"exitTime\": true");
            }
            if (exit && t.trigger >= 0) fail(file, tw, "give either a trigger or exitTime");
            // Exit transitions are matched by exact state in advance, so one from any state would
            // never be taken.
            if (exit && t.from < 0) fail(file, tw + ".from", "an exitTime transition needs its state");
            c->transitions.push_back(t);
        }
    }
    return c;
}

std::shared_ptr<AnimatorController> AssetLoader<AnimatorController>::load(Assets& assets, const std::string& path) {
    return AnimatorController::parse(assets, assets.readJson(path), path);
}

// Null clears the field, text loads a controller file, and anything else is parsed inline with
// errors naming the current file. If loading or parsing throws, v keeps its old value, as it is
// assigned last.
void FieldCodec<std::shared_ptr<AnimatorController>>::read(const json& j, std::shared_ptr<AnimatorController>& v,
                                                          LoadContext& ctx) {
    try {
        if (j.is_null()) v.reset();
        else if (j.is_string()) v = ctx.assets().load<AnimatorController>(j.get<std::string>());
        else v = AnimatorController::parse(ctx.assets(), j, ctx.file());
    } catch (const ContentError& e) {
        throw FieldError(e.what());
    }
}

// --- the animator ---

struct Animator::Binding {
    // Points into the clip held by the bound controller; it is usable only while that controller's
    // state keeps the clip alive.
    const AnimationCurve* curve = nullptr;
    // The object and component are held as Refs and looked up on each apply, so a target that is
    // gone is skipped.
    Ref<Object> object;
    Ref<Component> component;  // Color, Enabled, Field targets
    const FieldDesc* field = nullptr;
    // Created once per entry into the state and reused for each write. It makes a Binding
    // move-only.
    std::unique_ptr<LoadContext> ctx;  // for field codecs
};

namespace {
// Enabled animators of all worlds, in the order they were enabled. As a function-local static it
// exists from its first use, whatever order other globals are built in.
std::vector<Animator*>& animatorList() {
    static std::vector<Animator*> list;
    return list;
}

// Null for an empty type name, which lets the colour lookup fall through to its defaults.
Component* componentNamed(Object& o, const std::string& type) {
    return type.empty() ? nullptr : o.componentByTypeName(type);
}
}  // namespace

// Defined here because the header only declares Binding, and building or destroying a vector of it
// needs the full type.
Animator::Animator() = default;
// Erases again in case the animator is still listed; without this the list would keep a dangling
// pointer.
Animator::~Animator() { std::erase(animatorList(), this); }

// Enabling restarts the default state and poses it at once, before the next advance. Triggers set
// earlier stay pending.
void Animator::onEnable() {
    animatorList().push_back(this);
    if (controller && !controller->states.empty()) enter(controller->defaultState);
}

void Animator::onDisable() { std::erase(animatorList(), this); }

// Fills the caller's buffer with a copy, so the shared list may change while the caller walks
// through the result.
void Animator::all(const World& world, std::vector<Animator*>& out) {
    out.clear();
    for (Animator* a : animatorList())
        if (&a->world() == &world) out.push_back(a);
}

const std::string& Animator::currentState() const {
    static const std::string none;
    // state_ may not fit a controller that was just assigned, until advance enters its default
    // state; the range check covers that gap.
    if (!controller || state_ < 0 || state_ >= static_cast<int>(controller->states.size())) return none;
    return controller->states[static_cast<size_t>(state_)].name;
}

// Only records the request; the next advance looks for a matching transition. An unknown name is
// logged at most once per animator.
void Animator::setTrigger(const std::string& name) {
    int i = controller ? controller->triggerIndex(name) : -1;
    if (i < 0) {
        if (!warned_ && controller) logWarning("animator on '" + object().path() + "': no trigger '" + name + "'");
        warned_ = true;
        return;
    }
    // The flags are sized on demand. A different trigger count drops all pending flags, since
    // their indices belonged to another list.
    if (pending_.size() != controller->triggers.size()) pending_.assign(controller->triggers.size(), false);
    pending_[static_cast<size_t>(i)] = true;
}

void Animator::resetTrigger(const std::string& name) {
    int i = controller ? controller->triggerIndex(name) : -1;
    if (i >= 0 && static_cast<size_t>(i) < pending_.size()) pending_[static_cast<size_t>(i)] = false;
}

bool Animator::isTriggerSet(std::string_view name) const {
    int i = controller ? controller->triggerIndex(name) : -1;
    // The size check matters because pending_ may not have been sized for this controller yet.
    return i >= 0 && static_cast<size_t>(i) < pending_.size() && pending_[static_cast<size_t>(i)];
}

// Acts immediately and ignores transitions; pending triggers stay set.
bool Animator::play(const std::string& state) {
    int i = controller ? controller->stateIndex(state) : -1;
    if (i < 0) return false;
    enter(i);
    return true;
}

// Every state change goes through here. The clock and flags are reset before the bindings are
// rebuilt, and the pose at 0 is written last because it needs them. Events at 0 don't fire here
// but in the next fireEvents call of advance, which fresh_ makes inclusive. The caller must pass a
// valid index of the current controller.
void Animator::enter(int state) {
    state_ = state;
    time_ = 0;
    fresh_ = true;
    held_ = false;
    bind();
    apply(0);
}

// Finds the target of each curve once per entry, so objects or components added later are seen
// only when a state is entered again. A curve without a target is skipped, mostly with a warning,
// and the others still play.
void Animator::bind() {
    bindings_.clear();
    // Recorded before the clip check: a state without a clip must also count as bound, or advance
    // would enter the default state again on each call.
    bound_ = controller.get();
    const auto& st = controller->states[static_cast<size_t>(state_)];
    if (!st.clip) return;
    for (const AnimationCurve& c : st.clip->curves) {
        Binding b;
        b.curve = &c;
        Transform* t = c.path.empty() ? &transform() : transform().find(c.path);
        if (!t) {
            logWarning("animator on '" + object().path() + "': no object '" + c.path + "' for " + st.clip->path);
            continue;
        }
        Object& o = t->object();
        b.object = o.ref();
        using T = AnimationCurve::Target;
        if (c.target == T::Color) {
            // The named component comes first, then a Graphic, then a SpriteRenderer.
            Component* comp = componentNamed(o, c.component);
            if (!comp) comp = o.getComponent<Graphic>();
            if (!comp) comp = o.getComponent<SpriteRenderer>();
            if (!comp) {
                logWarning("animator: '" + o.path() + "' has nothing with a colour");
                continue;
            }
            b.component = comp->ref();
        } else if (c.target == T::Enabled || c.target == T::Field) {
            Component* comp = componentNamed(o, c.component);
            if (!comp) {
                logWarning("animator: '" + o.path() + "' has no " + c.component);
                continue;
            }
            b.component = comp->ref();
            if (c.target == T::Field) {
                const ComponentType* type = Registry::instance().find(c.component);
                b.field = type ? type->findField(c.field) : nullptr;
                if (!b.field) continue;
                b.ctx = std::make_unique<LoadContext>(world(), world().assets(), st.clip->path);
            }
        }
        bindings_.push_back(std::move(b));
    }
}

// Writes the pose at time t through the current bindings. It fires no events and doesn't move the
// clock.
void Animator::apply(float t) {
    using T = AnimationCurve::Target;
    for (Binding& b : bindings_) {
        Object* o = b.object.get();
        if (!o) continue;
        const AnimationCurve& c = *b.curve;
        float v[4] = {0, 0, 0, 0};
        c.sample(t, v);
        // Overwrites only the parts the curve covers and leaves the rest as read from the object.
        // "color.a" has first 3 and width 1, so it changes alpha alone. It indexes from the first
        // member, so x, y, z and r, g, b, a must lie next to each other.
        auto put = [&](float* dst, int n) {
            // A single number for scale sets x and y alike and leaves z.
            if (c.width == 1 && c.first == 0 && c.target == T::Scale) { dst[0] = dst[1] = v[0]; return; }
            for (int i = 0; i < c.width && c.first + i < n; ++i) dst[c.first + i] = v[i];
        };
        Transform& tr = o->transform();
        switch (c.target) {
            case T::Position: {
                Vec3 p = tr.localPosition();
                put(&p.x, 3);
                tr.setLocalPosition(p);
                break;
            }
            case T::Scale: {
                Vec3 s = tr.localScale();
                put(&s.x, 3);
                tr.setLocalScale(s);
                break;
            }
            case T::Rotation: {
                // Only z is animated; x and y are written back as read.
                Vec3 e = tr.localEulerAngles();
                tr.setLocalEulerAngles({e.x, e.y, v[0]});
                break;
            }
            case T::AnchoredPosition:
            case T::SizeDelta: {
                auto* rt = o->getComponent<RectTransform>();
                if (!rt) break;
                Vec2 p = c.target == T::SizeDelta ? rt->sizeDelta() : rt->anchoredPosition();
                put(&p.x, 2);
                if (c.target == T::SizeDelta) rt->setSizeDelta(p);
                else rt->setAnchoredPosition(p);
                break;
            }
            case T::Color: {
                Component* comp = b.component.get();
                Color* col = nullptr;
                // The bound component may be of either type, so the colour member is found by
                // cast.
                if (auto* g = dynamic_cast<Graphic*>(comp)) col = &g->color;
                else if (auto* s = dynamic_cast<SpriteRenderer*>(comp)) col = &s->color;
                if (col) put(&col->r, 4);
                break;
            }
            case T::Active:
                // Values are floats, so 0.5 and above counts as on. The setter is called only on a
                // change, not on every frame.
                if (o->activeSelf() != (v[0] >= 0.5f)) o->setActive(v[0] >= 0.5f);
                break;
            case T::Enabled:
                if (Component* comp = b.component.get(); comp && comp->enabled() != (v[0] >= 0.5f))
                    comp->setEnabled(v[0] >= 0.5f);
                break;
            case T::Field: {
                Component* comp = b.component.get();
                if (!comp || !b.field) break;
                json value;
                // The value goes to the codec in the form the keys had: true or false, a number,
                // or a list of width numbers.
                if (c.boolean) value = v[0] >= 0.5f;
                else if (c.width == 1) value = v[0];
                else {
                    value = json::array();
                    for (int i = 0; i < c.width; ++i) value.push_back(v[i]);
                }
                // A value the codec refuses is logged and the remaining curves still apply.
                try {
                    b.field->set(*comp, value, *b.ctx);
                } catch (const std::exception& e) {
                    logWarning(std::string("animator: ") + e.what());
                }
                break;
            }
        }
    }
}

// Events are due in (from, to], or [from, to] when inclusive. With frames 0.3 to 0.4 and 0.4 to
// 0.5, an event at 0.4 fires in the first only, so none fires twice at a frame border.
void Animator::fireEvents(float from, float to, bool inclusiveFrom) {
    const auto& st = controller->states[static_cast<size_t>(state_)];
    if (!st.clip) return;
    // Kept for comparison after each event, because an operation can call back into this animator.
    const AnimatorController* ctrl = controller.get();
    int state = state_;
    for (const AnimationEvent& e : st.clip->events) {
        bool due = (inclusiveFrom ? e.time >= from : e.time > from) && e.time <= to;
        if (!due) continue;
        bool done = false;
        std::string why;
        if (!e.component.empty()) {
            if (Component* c = object().componentByTypeName(e.component)) done = callOperation(*c, e.operation, e.arg, &why);
            else why = "no component " + e.component;
        } else {
            // Without a component name the first living component that accepts the operation takes
            // it. Refusals are normal during this search, so no reason is collected from them.
            for (auto& c : object().components())
                if (c->alive() && (done = callOperation(*c, e.operation, e.arg, nullptr))) break;
            if (!done) why = "no component with it";
        }
        if (!done) logWarning("animation event '" + e.operation + "' on '" + object().path() + "': " + why);
        // An event may switch the state or the controller; the rest waits.
        if (controller.get() != ctrl || state_ != state || !alive()) return;
    }
}

void Animator::advance(float dt) {
    if (!controller || controller->states.empty()) return;
    // Catches a controller assigned or replaced since the last entry, and an animator enabled
    // before it had one.
    if (bound_ != controller.get() || state_ < 0 || state_ >= static_cast<int>(controller->states.size()))
        enter(controller->defaultState);
    if (pending_.size() != controller->triggers.size()) pending_.assign(controller->triggers.size(), false);
    // Transitions are tried in list order and the first match wins. At most one is taken per call;
    // a trigger with no transition from the current state stays pending.
    for (const auto& t : controller->transitions) {
        if (t.trigger < 0 || !pending_[static_cast<size_t>(t.trigger)]) continue;
        if (t.from >= 0 && t.from != state_) continue;
        // Cleared before entering, because enter already writes to objects and a trigger set again
        // from there must survive.
        pending_[static_cast<size_t>(t.trigger)] = false;
        enter(t.to);
        break;
    }
    const auto& st = controller->states[static_cast<size_t>(state_)];
    float before = time_;
    bool inclusive = fresh_;
    // Cleared before any event fires: an event that enters another state sets it again for that
    // state, and this must not be undone.
    fresh_ = false;
    // The animator's and the state's speed multiply: dt 0.1 at 2 and 0.5 moves 0.1 seconds.
    time_ += dt * speed * st.speed;
    const AnimationClip* clip = st.clip.get();
    // Without a clip the clock still runs, but the exit check below is not reached, so such a
    // state is left by a trigger or play.
    if (!clip) return;
    float len = clip->length;
    if (st.loop && len > 0) {
        // Events of every pass are due, also when one frame spans a wrap.
        float from = before;
        bool incl = inclusive;
        // One turn per wrap. With length 0.5, going from 0.45 to 1.1 fires (0.45, 0.5], then [0,
        // 0.5], then [0, 0.1] after the loop, and the pose is written once, at 0.1. Later passes
        // include 0 because each starts afresh.
        while (time_ >= len) {
            fireEvents(from, len, incl);
            if (!alive() || &controller->states[static_cast<size_t>(state_)] != &st) return;
            time_ -= len;
            from = 0;
            incl = true;
        }
        fireEvents(from, time_, incl);
        if (&controller->states[static_cast<size_t>(state_)] == &st) apply(time_);
        return;
    }
    // After the end no events fire and no pose is written, while stateTime keeps growing.
    if (held_) return;
    // Clamped so that events and keys beyond the length are never reached and the final pose is
    // exactly the one at the end.
    float t = std::min(time_, len);
    int state = state_;
    // Events come before the pose: if one switches the state, the return below keeps the old clip
    // from overwriting the new state's first pose.
    fireEvents(before, t, inclusive);
    if (!alive() || state_ != state) return;
    apply(t);
    if (time_ >= len) {
        // Set before the exit transition, since enter clears it again; set afterwards, it would
        // freeze the new state. Time beyond the end isn't carried over: a 0.5 clip that reached
        // 0.52 starts the next state at 0.
        held_ = true;
        for (const auto& tr : controller->transitions)
            if (tr.trigger < 0 && tr.from == state_) {
                enter(tr.to);
                break;
            }
    }
}

CLAMBER_COMPONENT(Animator, "Animator") {
    // These names are what content and events use. Play goes through a lambda that drops the
    // result, so an unknown state name given this way changes nothing.
    type.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("unscaledTime", &Animator::unscaledTime)
        .op("SetTrigger", &Animator::setTrigger)
        .op("ResetTrigger", &Animator::resetTrigger)
        .op("Play", ArgType::String, [](Animator& a, const json& s) { a.play(s.get<std::string>()); });
}

}  // namespace clamber
