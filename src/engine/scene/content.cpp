/*
 * Turns content files into live objects. Assets maps content paths to files under its roots and
 * keeps a cache by type and path; the Registry knows component types with their fields and
 * operations. A Builder makes the object tree from JSON first and sets the component fields
 * afterwards, through the codecs, so that a field can refer to any object in its file. Codecs
 * throw FieldError without knowing where they are, and the Builder adds file, object and field as
 * a ContentError. Templates are built once for checking when they load, and again for each
 * instance.
 */
#include "engine/scene/content.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/scene/world.h"
#include "engine/services/charconv.h"
#include "engine/services/log.h"

namespace clamber {

namespace fs = std::filesystem;

// Leaves out the parts that are empty. File "a.json", object "Door" and field "tag" give "a.json:
// object 'Door', field 'tag': expected a text"; without the object it reads "a.json: field 'tag':
// ...".
static std::string describe(const std::string& file, const std::string& object, const std::string& field,
                            const std::string& what) {
    std::string s = file.empty() ? std::string("content") : file;
    if (!object.empty()) s += ": object '" + object + "'";
    if (!field.empty()) s += (object.empty() ? ": field '" : ", field '") + field + "'";
    return s + ": " + what;
}

// The base class is initialised first, so describe reads the strings before they are moved into
// the members.
ContentError::ContentError(std::string file_, std::string object_, std::string field_, std::string what_)
    : std::runtime_error(describe(file_, object_, field_, what_)),
      file(std::move(file_)), object(std::move(object_)), field(std::move(field_)), reason(std::move(what_)) {}

// --- paths and assets ---

std::string normaliseContentPath(std::string_view path) {
    // An empty result means "refused" throughout. Absolute paths, backslashes, drive colons and
    // zero bytes are turned away, so that a content path means the same on different systems and
    // stays relative to a root.
    if (path.empty() || path.front() == '/' || path.front() == '\\') return "";
    if (path.find('\\') != std::string_view::npos || path.find(':') != std::string_view::npos) return "";
    if (path.find('\0') != std::string_view::npos) return "";
    std::string out;
    size_t i = 0;
    // Takes the path part by part; empty parts and "." vanish, so "a//./b/" becomes "a/b". The
    // comparison is <= because i may stand just behind a final slash; that round sees an empty
    // part and ends the loop. A path of nothing but "." also comes out empty and so counts as
    // refused.
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view part = path.substr(i, j - i);
        // ".." is refused even where it would stay inside, as in "a/../b", so no climbing has to
        // be worked out.
        if (part == "..") return "";
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out += part;
        }
        i = j + 1;
    }
    return out;
}

Assets::Assets(std::vector<fs::path> roots) : roots_(std::move(roots)) {}

void Assets::setRoots(std::vector<fs::path> roots) {
    std::lock_guard lock(mutex_);
    roots_ = std::move(roots);
    // Cached assets were found under the old roots, so they go together with them. Assets that
    // somebody still holds live on through their shared pointers.
    cache_.clear();
}

void Assets::clear() {
    std::lock_guard lock(mutex_);
    cache_.clear();
}

// Tries the roots in order and returns the first regular file, so an earlier root hides the same
// path in a later one. Throws ContentError for a refused path and for one that no root has.
fs::path Assets::resolve(std::string_view path) const {
    std::string key = normaliseContentPath(path);
    if (key.empty()) throw ContentError(std::string(path), "", "", "unsafe or empty content path");
    for (const fs::path& root : roots_) {
        fs::path p = root / key;
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) continue;
        // A link inside the content folder must not lead outside it.
        fs::path real = fs::weakly_canonical(p, ec);
        fs::path base = fs::weakly_canonical(root, ec);
        auto rel = real.lexically_relative(base);
        // With links followed, a file outside the root gives a relative path that starts with
        // "..", and one with no common base gives an empty path. Such a file is passed over and
        // the next root is tried.
        if (rel.empty() || *rel.begin() == "..") continue;
        return p;
    }
    throw ContentError(key, "", "", "no such content file");
}

// A refused path counts as not existing, as does one that no root holds.
bool Assets::exists(std::string_view path) const {
    try {
        resolve(path);
        return true;
    } catch (const ContentError&) {
        return false;
    }
}

std::string Assets::readText(std::string_view path) const {
    fs::path p = resolve(path);
    std::ifstream in(p, std::ios::binary);
    if (!in) throw ContentError(std::string(path), "", "", "cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

json Assets::readJson(std::string_view path) const {
    const std::string key = normaliseContentPath(path);
    // The read is noted before the file is opened, so a missing or broken file is on the list as
    // well. A refused path has no key and is left to readText, which throws.
    if (noteReads_ && !key.empty()) noteRead(key);
    return parseContentJson(readText(path), key);
}

void Assets::noteRead(const std::string& key) const {
    fs::path file;
    try {
        file = resolve(key);
    } catch (const ContentError&) {
        // Not there yet: watch where it will appear.
        if (!roots_.empty()) file = roots_.front() / key;
    }
    // The path is looked up before the lock is taken, so the mutex is held just for the map. A
    // later read of the same key replaces the entry.
    std::lock_guard lock(readsMutex_);
    reads_[key] = std::move(file);
}

std::map<std::string, fs::path> Assets::readFiles() const {
    std::lock_guard lock(readsMutex_);
    return reads_;
}

// Moves the cached assets of the given paths out of the cache, whatever their type, so the next
// load reads the files again. The result is what putBack needs to undo this. keys and assets run
// in step: the same index belongs to the same asset. A path given twice is harmless, as its slot
// is gone the second time.
Assets::Taken Assets::take(const std::vector<std::string>& paths) {
    std::lock_guard lock(mutex_);
    Taken t;
    t.paths = paths;
    for (auto& [type, slots] : cache_)
        for (const std::string& path : paths)
            if (auto it = slots.find(path); it != slots.end()) {
                t.keys.emplace_back(type, path);
                t.assets.push_back(std::move(it->second));
                slots.erase(it);
            }
    return t;
}

void Assets::putBack(Taken t) {
    std::lock_guard lock(mutex_);
    // Everything cached under these paths since take is dropped first. That includes paths that
    // had nothing cached at that time; restoring the old entries alone would leave their newer
    // assets in place.
    for (auto& [type, slots] : cache_)
        for (const std::string& path : t.paths) slots.erase(path);
    for (size_t i = 0; i < t.keys.size(); ++i) cache_[t.keys[i].first][t.keys[i].second] = std::move(t.assets[i]);
}

namespace {
// Templates being read on this thread, outermost first. Checking a template
// builds the templates it includes, so one that includes itself, directly
// or through others, comes back here before it is done.
thread_local std::vector<std::string> templatesLoading;
}  // namespace

// Reads a template and, when there is a current World, builds it once to find errors early.
// Without a World the check ends at the outer JSON object, and other faults show when an instance
// is built.
std::shared_ptr<Template> AssetLoader<Template>::load(Assets& assets, const std::string& path) {
    std::string chain;
    for (const std::string& p : templatesLoading) chain += p + " -> ";
    // If a includes b and b includes a, the third call finds a on the stack and reports "a -> b ->
    // a". Without this test the calls would nest until the depth limit below, with a less helpful
    // message.
    if (std::find(templatesLoading.begin(), templatesLoading.end(), path) != templatesLoading.end())
        throw ContentError(path, "", "template", "templates include each other: " + chain + path);
    if (templatesLoading.size() >= ContentLimits::kTemplateDepth)
        throw ContentError(path, "", "template",
                           "templates nest deeper than " + std::to_string(ContentLimits::kTemplateDepth) + ": " + chain + path);
    templatesLoading.push_back(path);
    // Takes the path off the stack on each way out, exceptions included. A path left behind would
    // make the next load of the same template on this thread look like a cycle.
    struct Done {
        ~Done() { templatesLoading.pop_back(); }
    } done;
    auto t = std::make_shared<Template>();
    t->path = path;
    t->root = assets.readJson(path);
    if (!t->root.is_object()) throw ContentError(path, "", "", "a template is one object definition");
    if (World* w = World::current()) validateObjects(*w, assets, json::array({t->root}), path);
    return t;
}

// --- registry ---

const FieldDesc* ComponentType::findField(std::string_view f) const {
    if (auto it = fields.find(f); it != fields.end()) return &it->second;
    for (auto b : bases)
        if (auto t = Registry::instance().find(b))
            if (auto d = t->findField(f)) return d;
    return nullptr;
}

const OpDesc* ComponentType::findOp(std::string_view o) const {
    if (auto it = ops.find(o); it != ops.end()) return &it->second;
    for (auto b : bases)
        if (auto t = Registry::instance().find(b))
            if (auto d = t->findOp(o)) return d;
    return nullptr;
}

// Bases write first, so a field of the same name in the derived type overwrites theirs, in line
// with findField. Fields without a getter and getters that return nothing are left out of the
// result.
void ComponentType::dumpFields(const Component& c, json& out) const {
    for (auto b : bases)
        if (auto t = Registry::instance().find(b)) t->dumpFields(c, out);
    for (const auto& [name, f] : fields)
        if (f.get)
            if (std::optional<json> v = f.get(c)) out[name] = std::move(*v);
    for (const auto& [name, get] : properties)
        if (std::optional<json> v = get(c)) out[name] = std::move(*v);
}

// Types are compared by address, which works because the Registry holds a single ComponentType
// under a name.
bool ComponentType::isA(const ComponentType* other) const {
    if (other == this) return true;
    for (auto b : bases)
        if (auto t = Registry::instance().find(b))
            if (t->isA(other)) return true;
    return false;
}

// Created on the first call, so code that registers types during static initialisation finds it
// ready whatever the order of the source files.
Registry& Registry::instance() {
    static Registry r;
    return r;
}

// byName_ owns the type and byType_ only points to it. The type lives behind a unique_ptr, so the
// returned reference stays good while further types are added, and the caller can go on filling in
// fields, bases and operations through it.
ComponentType& Registry::add(std::string name, std::type_index type,
                             std::function<std::unique_ptr<Component>()> make) {
    auto t = std::make_unique<ComponentType>();
    t->name = name;
    t->type = type;
    t->make = std::move(make);
    ComponentType* p = t.get();
    byName_[name] = std::move(t);
    byType_[type] = p;
    return *p;
}

const ComponentType* Registry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentType* Registry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> Registry::all() const {
    std::vector<const ComponentType*> out;
    for (auto& [n, t] : byName_) out.push_back(t.get());
    return out;
}

// Returns an empty text when the argument fits and the complaint otherwise. Numbers go through the
// same readers as fields, so an operation takes exactly the range a field takes. None accepts
// whatever is passed.
std::string checkArg(ArgType t, const json& v) {
    switch (t) {
        case ArgType::None: return "";
        case ArgType::Any: return "";
        case ArgType::Bool: return v.is_boolean() ? "" : "the argument must be true or false";
        case ArgType::Int:
        case ArgType::Float:
            try {
                if (t == ArgType::Int) {
                    int i;
                    readInt(v, i);
                } else {
                    float f;
                    readFloat(v, f);
                }
                return "";
            } catch (const FieldError& e) {
                return std::string("the argument: ") + e.what();
            }
        case ArgType::String: return v.is_string() ? "" : "the argument must be a text";
    }
    return "";
}

// --- codecs ---

void readFloat(const json& j, float& out) {
    if (!j.is_number()) throw FieldError("expected a number");
    double d = j.get<double>();
    // A float field cannot hold more; infinity would reach physics and layout.
    if (!(std::abs(d) <= std::numeric_limits<float>::max()))
        throw FieldError("the number " + j.dump() + " is out of range for a float field");
    out = static_cast<float>(d);
}

void readInt(const json& j, int& out) {
    int64_t v = 0;
    readWhole(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v);
    out = static_cast<int>(v);
}

// Refuses numbers written with a fraction, even 3.0, as JSON keeps those as floating point.
void readWhole(const json& j, int64_t lo, int64_t hi, int64_t& out) {
    if (!j.is_number_integer()) throw FieldError("expected a whole number");
    // An unsigned number is compared as uint64_t; one above the int64_t range would otherwise turn
    // negative before the test. For readInt, 3000000000 is above 2147483647 and is refused here
    // instead of being cut down.
    bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= static_cast<uint64_t>(std::max<int64_t>(hi, 0))
                                       : j.get<int64_t>() >= lo && j.get<int64_t>() <= hi;
    if (!fits)
        throw FieldError("the number " + j.dump() + " is out of range (" + std::to_string(lo) + " to " +
                         std::to_string(hi) + ")");
    out = j.get<int64_t>();
}

// Checks the count and the elements with one message that shows the expected form, then lets
// readFloat judge the range. Callers may index up to minN without looking at the size again.
static std::vector<float> numbers(const json& j, size_t minN, size_t maxN, const char* what) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN) throw FieldError(std::string("expected ") + what);
    std::vector<float> v;
    for (auto& e : j) {
        if (!e.is_number()) throw FieldError(std::string("expected ") + what);
        readFloat(e, v.emplace_back());
    }
    return v;
}

std::string dumpColor(const Color& c) {
    // Components outside 0..1 are clamped, since a colour field may hold them but two hex digits
    // cannot. 0.5 gives lround(127.5) = 128, written as 80.
    auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
    // Exactly enough room for '#', eight digits and the closing zero.
    char buf[10];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return buf;
}

// Goes through the float's text instead of widening it. A plain cast of 0.1f gives
// 0.10000000149..., which would show up in the JSON; the text 0.1 read back gives the double that
// prints as 0.1.
double dumpFloat(float f) {
    char buf[32];
    auto r = toChars(buf, buf + sizeof buf, f);
    return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

std::string dumpObjectPath(const Object* o) { return o ? o->path() : std::string(); }

void FieldCodec<Vec2>::read(const json& j, Vec2& v, LoadContext&) {
    auto n = numbers(j, 2, 2, "[x, y]");
    v = {n[0], n[1]};
}
void FieldCodec<Vec3>::read(const json& j, Vec3& v, LoadContext&) {
    auto n = numbers(j, 2, 3, "[x, y] or [x, y, z]");
    // Two numbers are enough for a position, with z = 0. Scale uses this codec too and corrects z
    // itself.
    v = {n[0], n[1], n.size() > 2 ? n[2] : 0.0f};
}
void FieldCodec<Vec4>::read(const json& j, Vec4& v, LoadContext&) {
    auto n = numbers(j, 4, 4, "[x, y, z, w]");
    v = {n[0], n[1], n[2], n[3]};
}
void FieldCodec<Quat>::read(const json& j, Quat& v, LoadContext&) {
    // A single number is a turn about z in degrees, so 90 means the same as [0, 0, 90].
    if (j.is_number()) {
        float z;
        readFloat(j, z);
        v = Quat::euler(0, 0, z);
        return;
    }
    auto n = numbers(j, 3, 3, "an angle or [x, y, z] degrees");
    v = Quat::euler(n[0], n[1], n[2]);
}
void FieldCodec<Color>::read(const json& j, Color& v, LoadContext&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // The length is settled before any character is read, so s[0] and the pairs at 1, 3, 5
        // and, for nine characters, 7 are inside the text.
        if (s.size() != 7 && s.size() != 9) throw FieldError("expected #rrggbb or #rrggbbaa");
        if (s[0] != '#') throw FieldError("expected #rrggbb or #rrggbbaa");
        auto hex = [&](size_t i) {
            int x = 0;
            for (size_t k = i; k < i + 2; ++k) {
                char c = s[k];
                int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                if (d < 0) throw FieldError("bad hex digit in colour '" + s + "'");
                x = x * 16 + d;
            }
            return static_cast<float>(x) / 255.0f;
        };
        v = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return;
    }
    auto n = numbers(j, 3, 4, "#rrggbb or [r, g, b, a]");
    // List components are taken as they are, with no 0..1 limit, so values above 1 are possible.
    v = {n[0], n[1], n[2], n.size() > 3 ? n[3] : 1.0f};
}
void FieldCodec<Rect>::read(const json& j, Rect& v, LoadContext&) {
    auto n = numbers(j, 4, 4, "[x, y, width, height]");
    v = {n[0], n[1], n[2], n[3]};
}

// "." is the object being filled, "./Arm" is looked up below it, and anything else starts with the
// name of a root, as in "Door/Handle". Returns null when nothing matches. Root names are known
// only after setRoots, which is why the Builder delays field values until the objects exist.
Object* LoadContext::findObject(std::string_view path) const {
    if (path == "." ) return current_;
    if (path.starts_with("./")) {
        if (!current_) return nullptr;
        Transform* t = current_->transform().find(path.substr(2));
        return t ? &t->object() : nullptr;
    }
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& [name, r] : roots_) {
        if (name != first) continue;
        // Roots may share a name. If the first one lacks the rest of the path, the search goes on
        // with the next.
        if (Transform* t = r->transform().find(rest)) return &t->object();
    }
    return nullptr;
}

// Logs the place and carries on, in contrast to the errors thrown by the codecs. It relies on the
// current object and field that the Builder sets before each value.
void LoadContext::skip(const std::string& what) const {
    logError(ContentError(file_, current_ ? current_->path() : std::string(), field_, "left empty: " + what).what());
}

// Does not return null: a missing object is an error of the content, reported to the caller as
// FieldError.
Object* readObjectPath(const json& j, LoadContext& ctx) {
    if (!j.is_string()) throw FieldError("expected an object path");
    Object* o = ctx.findObject(j.get<std::string>());
    if (!o) throw FieldError("no object '" + j.get<std::string>() + "' in this file");
    return o;
}

void FieldCodec<Ref<Object>>::read(const json& j, Ref<Object>& v, LoadContext& ctx) {
    if (j.is_null()) { v.reset(); return; }
    v = readObjectPath(j, ctx)->ref();
}

// Matches the exact dynamic type, so a component derived from the wanted type is not found. The
// first match wins.
Component* findComponentOf(Object& o, std::type_index type) {
    for (auto& c : o.components()) {
        const Component& comp = *c;
        if (std::type_index(typeid(comp)) == type) return c.get();
    }
    return nullptr;
}

// --- events ---

void Event::invoke() const {
    // Copies: a handler may change the lists.
    auto bindings_ = bindings;
    for (auto& b : bindings_) {
        Object* o = b.target.get();
        if (!o) continue;
        Component* c = o->componentByTypeName(b.component);
        if (!c) {
            logError("event target '" + o->path() + "' has no component " + b.component);
            continue;
        }
        std::string why;
        if (!callOperation(*c, b.operation, b.arg, &why)) logError(why);
    }
    // Copied after the bindings have run, so a listener they add is called this time and one they
    // remove is not. Changes made by the listeners themselves take effect at the next invoke.
    auto listeners = listeners_;
    for (auto& [id, f] : listeners) f();
}

size_t Event::addListener(std::function<void()> f) {
    // Ids count up and are not used again after a removal, so an old id cannot remove somebody
    // else's listener.
    size_t id = nextId_++;
    listeners_.emplace_back(id, std::move(f));
    return id;
}

void Event::removeListener(size_t id) {
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

// Looks up the operation by the component's real type, bases included, and checks the argument
// before the call. Returns false without calling anything if either step fails; why is optional,
// and result is left alone in that case.
bool callOperation(Component& c, std::string_view operation, const json& arg, std::string* why, json* result) {
    auto t = Registry::instance().find(std::type_index(typeid(c)));
    const OpDesc* op = t ? t->findOp(operation) : nullptr;
    if (!op) {
        if (why) *why = "no operation '" + std::string(operation) + "' on " + (t ? t->name : "this component");
        return false;
    }
    std::string bad = checkArg(op->arg, arg);
    if (!bad.empty()) {
        if (why) *why = "operation '" + std::string(operation) + "': " + bad;
        return false;
    }
    // An operation without a value still sets result, to null, so the caller does not read
    // something stale.
    if (result && op->callForResult) {
        *result = op->callForResult(c, arg);
    } else {
        op->call(c, arg);
        if (result) *result = json();
    }
    return true;
}

// Checks target, component, operation and argument while loading, so a wrong binding fails here
// and not when the event first fires. The components of the target must already be attached, which
// holds because the Builder sets fields last.
void FieldCodec<Event>::read(const json& j, Event& v, LoadContext& ctx) {
    if (!j.is_array()) throw FieldError("expected a list of {target, component, operation, arg}");
    std::vector<Event::Binding> out;
    for (auto& b : j) {
        if (!b.is_object()) throw FieldError("expected {target, component, operation, arg}");
        for (auto& [k, val] : b.items())
            if (k != "target" && k != "component" && k != "operation" && k != "arg")
                throw FieldError("unknown key '" + k + "' in an event binding");
        // Without "target" the binding points at the object that holds the event.
        Object* target = readObjectPath(b.value("target", json(".")), ctx);
        if (!b.contains("component") || !b["component"].is_string())
            throw FieldError("an event binding needs \"component\"");
        if (!b.contains("operation") || !b["operation"].is_string())
            throw FieldError("an event binding needs \"operation\"");
        std::string comp = b["component"], op = b["operation"];
        const ComponentType* type = Registry::instance().find(comp);
        if (!type) throw FieldError("unknown component type '" + comp + "'");
        if (!target->componentByTypeName(comp))
            throw FieldError("object '" + target->path() + "' has no " + comp);
        const OpDesc* d = type->findOp(op);
        if (!d) throw FieldError("no operation '" + op + "' on " + comp);
        json arg = b.value("arg", json());
        std::string bad = checkArg(d->arg, arg);
        if (!bad.empty()) throw FieldError("operation '" + op + "': " + bad);
        out.push_back({target->ref(), comp, op, arg});
    }
    // Assigned at the very end, so an error halfway through the list leaves the old bindings
    // untouched.
    v.bindings = std::move(out);
}

// --- scene documents ---

namespace {
// Kept inside a function so that the map exists when another source file registers a key during
// static initialisation.
std::map<std::string, SceneKeyExpander, std::less<>>& sceneKeys() {
    static std::map<std::string, SceneKeyExpander, std::less<>> keys;
    return keys;
}
}  // namespace

// Registering a key a second time replaces its expander. "comment" and "objects" are handled
// before the lookup, so an expander for them would not run.
void registerSceneKey(std::string key, SceneKeyExpander expand) { sceneKeys()[std::move(key)] = std::move(expand); }

// Flattens a scene into one list of object definitions for buildObjects. An expander appends its
// own definitions to the same list, so its objects are built like handwritten ones.
json expandSceneDocument(const json& doc, Assets& assets, const std::string& file) {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
        throw ContentError(file, "", "objects", "a scene is an object with a list \"objects\"");
    json defs = json::array();
    for (auto& [key, value] : doc.items()) {
        if (key == "comment") continue;
        if (key == "objects") {
            for (auto& d : value) defs.push_back(d);
            continue;
        }
        auto it = sceneKeys().find(key);
        if (it == sceneKeys().end()) throw ContentError(file, "", key, "unknown key of a scene");
        it->second(value, defs, assets, file);
    }
    return defs;
}

// --- building ---

namespace {

// A field value that waits until the objects exist. The JSON is copied; the pointers refer to
// things that the Builder keeps alive until the values are set.
struct PendingField {
    Component* component;
    Object* object;
    const FieldDesc* field;
    json value;
    LoadContext* ctx;
};

// Does the work for one list of definitions and is used once, since build gives away the objects
// at the end. If something throws, the objects made so far are destroyed along with the Builder.
class Builder {
public:
    Builder(World& w, Assets& a) : world_(w), assets_(a) {}

    BuiltObjects build(const json& defs, const std::string& file) {
        if (!defs.is_array()) throw ContentError(file, "", "objects", "expected a list of objects");
        LoadContext& ctx = newContext(file);
        std::vector<Object*> roots;
        for (auto& d : defs) roots.push_back(buildOne(d, nullptr, ctx, 0, 1));
        ctx.setRoots(roots);
        // The second pass. Values are set in the order they were queued, and a template's own
        // fields are queued before the overrides of its instance, so the override wins. Each value
        // is read with the context of the file it was written in.
        for (auto& p : pending_) {
            p.ctx->setCurrent(p.object);
            p.ctx->setField(fieldLabel(p));
            try {
                p.field->set(*p.component, p.value, *p.ctx);
            } catch (const FieldError& e) {
                throw ContentError(p.ctx->file(), p.object->path(), fieldLabel(p), e.what());
            } catch (const json::exception& e) {
                // A setter may also ask the JSON for a type it does not hold; that exception gets
                // the same place information.
                throw ContentError(p.ctx->file(), p.object->path(), fieldLabel(p), e.what());
            }
        }
        BuiltObjects out;
        // Ownership passes to the caller, and the pointers in roots refer to objects owned by all.
        // The contexts die with the Builder, so a field setter must not hold on to the one it is
        // given.
        out.all = std::move(all_);
        out.roots = std::move(roots);
        return out;
    }

private:
    static std::string fieldLabel(const PendingField& p) {
        return std::string(p.component->typeName()) + "." + p.field->name;
    }

    LoadContext& newContext(const std::string& file) {
        // Contexts sit behind pointers because pending fields keep their address while the vector
        // grows.
        contexts_.push_back(std::make_unique<LoadContext>(world_, assets_, file));
        return *contexts_.back();
    }

    Object* newObject(std::string name, Transform* parent) {
        all_.push_back(std::make_unique<Object>(world_, std::move(name)));
        Object* o = all_.back().get();
        if (parent) o->transform().setParent(parent, false);
        return o;
    }

    // Names an object that does not exist yet, for error messages. It accepts broken definitions:
    // one without a usable name under "Level" gives "Level/?".
    static std::string pathOf(const json& def, Transform* parent) {
        std::string n = def.is_object() && def.contains("name") && def["name"].is_string()
                            ? def["name"].get<std::string>() : std::string("?");
        return parent ? parent->object().path() + "/" + n : n;
    }

    // Touches only what the definition mentions, so on a template instance the other values stay
    // as the template set them. These settings refer to no other object and can be applied at
    // once.
    void applyTransform(Object& o, const json& def, LoadContext& ctx) {
        auto fail = [&](const char* f, const std::exception& e) {
            throw ContentError(ctx.file(), o.path(), f, e.what());
        };
        try {
            if (def.contains("position")) {
                Vec3 p; FieldCodec<Vec3>::read(def["position"], p, ctx);
                o.transform().setLocalPosition(p);
            }
        } catch (const FieldError& e) { fail("position", e); }
        try {
            if (def.contains("rotation")) {
                Quat q; FieldCodec<Quat>::read(def["rotation"], q, ctx);
                o.transform().setLocalRotation(q);
            }
        } catch (const FieldError& e) { fail("rotation", e); }
        try {
            if (def.contains("scale")) {
                const json& s = def["scale"];
                Vec3 v;
                if (s.is_number()) {
                    float k;
                    readFloat(s, k);
                    v = Vec3::one() * k;
                } else {
                    FieldCodec<Vec3>::read(s, v, ctx);
                    // The codec leaves z at 0 for two numbers, which would flatten the object, so
                    // z becomes 1: [2, 3] gives (2, 3, 1). A single 2 gives (2, 2, 2).
                    if (s.size() == 2) v.z = 1;
                }
                o.transform().setLocalScale(v);
            }
        } catch (const FieldError& e) { fail("scale", e); }
        if (def.contains("tag")) {
            if (!def["tag"].is_string()) throw ContentError(ctx.file(), o.path(), "tag", "expected a text");
            o.setTag(def["tag"].get<std::string>());
        }
        if (def.contains("active")) {
            if (!def["active"].is_boolean()) throw ContentError(ctx.file(), o.path(), "active", "expected true or false");
            o.setActive(def["active"].get<bool>());
        }
    }

    void addComponent(Object& o, const json& cdef, LoadContext& ctx, size_t index) {
        std::string where = "components[" + std::to_string(index) + "]";
        if (!cdef.is_object() || !cdef.contains("type") || !cdef["type"].is_string())
            throw ContentError(ctx.file(), o.path(), where, "a component needs \"type\"");
        std::string type = cdef["type"];
        const ComponentType* t = Registry::instance().find(type);
        if (!t) throw ContentError(ctx.file(), o.path(), where, "unknown component type '" + type + "'");
        // Attached before its keys are read, so that pending fields have a component to point to
        // and other objects can refer to it in the second pass. "enabled" is set right away, the
        // other values later.
        Component* c = o.attach(t->make());
        for (auto& [key, value] : cdef.items()) {
            if (key == "type" || key == "comment") continue;
            if (key == "enabled") {
                if (!value.is_boolean()) throw ContentError(ctx.file(), o.path(), type + ".enabled", "expected true or false");
                c->setEnabled(value.get<bool>());
                continue;
            }
            const FieldDesc* f = t->findField(key);
            // Unknown fields fail here, in the first pass, before any value of any object has been
            // set.
            if (!f) throw ContentError(ctx.file(), o.path(), type + "." + key, "unknown field of " + type);
            pending_.push_back({c, &o, f, value, &ctx});
        }
    }

    // `depth` counts the templates around this object, `level` the objects.
    Object* buildOne(const json& def, Transform* parent, LoadContext& ctx, int depth, int level) {
        if (depth > ContentLimits::kTemplateDepth)
            throw ContentError(ctx.file(), pathOf(def, parent), "template",
                               "templates nest deeper than " + std::to_string(ContentLimits::kTemplateDepth));
        if (level > ContentLimits::kObjectDepth)
            throw ContentError(ctx.file(), pathOf(def, parent), "children",
                               "objects nest deeper than " + std::to_string(ContentLimits::kObjectDepth) + " levels");
        if (!def.is_object()) throw ContentError(ctx.file(), pathOf(def, parent), "", "an object definition must be a JSON object");
        static const char* kKeys[] = {"name", "tag", "active", "position", "rotation", "scale", "components",
                                      "children", "template", "set", "comment"};
        // Unknown keys are refused so that a slip such as "childs" does not quietly lose part of a
        // scene. The test that def is an object has to come before this loop and the key lookups
        // below.
        for (auto& [key, v] : def.items()) {
            bool known = false;
            for (const char* k : kKeys) known = known || key == k;
            if (!known) throw ContentError(ctx.file(), pathOf(def, parent), key, "unknown key of an object");
        }
        Object* o = nullptr;
        if (def.contains("template")) {
            if (!def["template"].is_string())
                throw ContentError(ctx.file(), pathOf(def, parent), "template", "expected a content path");
            std::shared_ptr<Template> t;
            try {
                t = assets_.load<Template>(def["template"].get<std::string>());
            } catch (const ContentError& e) {
                throw ContentError(ctx.file(), pathOf(def, parent), "template", e.what());
            } catch (const FieldError& e) {
                throw ContentError(ctx.file(), pathOf(def, parent), "template", e.what());
            }
            // Holds the template as long as the Builder lives, even if the cache lets go of it
            // meanwhile.
            templates_.push_back(t);
            LoadContext& tctx = newContext(t->path);
            // The template's root takes the place of this definition: same parent and same level,
            // with depth one higher. The new context makes paths inside the template resolve
            // within this instance, not in the file around it.
            o = buildOne(t->root, parent, tctx, depth + 1, level);
            // Comes before setName, so the context receives the root while it still has the name
            // that the template's own paths use.
            tctx.setRoots({o});
            if (def.contains("name")) {
                if (!def["name"].is_string()) throw ContentError(ctx.file(), o->path(), "name", "expected a text");
                o->setName(def["name"]);
            }
            applyTransform(*o, def, ctx);
            // Components of the instance are added to those of the template. They come before
            // "set", which can therefore reach them as well.
            if (def.contains("components")) addComponents(*o, def["components"], ctx);
            if (def.contains("set")) applyOverrides(*o, def["set"], ctx);
        } else {
            if (def.contains("set")) throw ContentError(ctx.file(), pathOf(def, parent), "set", "only a template instance takes \"set\"");
            std::string name = "Object";
            if (def.contains("name")) {
                if (!def["name"].is_string()) throw ContentError(ctx.file(), pathOf(def, parent), "name", "expected a text");
                name = def["name"];
            }
            o = newObject(name, parent);
            applyTransform(*o, def, ctx);
            if (def.contains("components")) addComponents(*o, def["components"], ctx);
        }
        if (def.contains("children")) {
            if (!def["children"].is_array()) throw ContentError(ctx.file(), o->path(), "children", "expected a list");
            // For an instance these children join the ones from the template. They are built after
            // "set" has been applied, so "set" cannot address them.
            for (auto& c : def["children"]) buildOne(c, &o->transform(), ctx, depth, level + 1);
        }
        return o;
    }

    void addComponents(Object& o, const json& list, LoadContext& ctx) {
        if (!list.is_array()) throw ContentError(ctx.file(), o.path(), "components", "expected a list");
        for (size_t i = 0; i < list.size(); ++i) addComponent(o, list[i], ctx, i);
    }

    // "set": {"Child/Path:Type": {field: value}, "Type": {...}} on a template instance.
    void applyOverrides(Object& root, const json& set, LoadContext& ctx) {
        if (!set.is_object()) throw ContentError(ctx.file(), root.path(), "set", "expected {\"Path:Type\": {field: value}}");
        for (auto& [key, fields] : set.items()) {
            std::string path, type = key;
            // Splits at the last colon: "Arm/Hand:Light" is the type Light on the object Arm/Hand
            // below the root, and a bare "Light" means the root itself.
            if (auto c = key.rfind(':'); c != std::string::npos) { path = key.substr(0, c); type = key.substr(c + 1); }
            Object* target = &root;
            if (!path.empty()) {
                Transform* t = root.transform().find(path);
                if (!t) throw ContentError(ctx.file(), root.path(), "set." + key, "the template has no object '" + path + "'");
                target = &t->object();
            }
            const ComponentType* ct = Registry::instance().find(type);
            if (!ct) throw ContentError(ctx.file(), root.path(), "set." + key, "unknown component type '" + type + "'");
            Component* comp = target->componentByTypeName(type);
            if (!comp) throw ContentError(ctx.file(), target->path(), "set." + key, "the template's object has no " + type);
            if (!fields.is_object()) throw ContentError(ctx.file(), target->path(), "set." + key, "expected {field: value}");
            for (auto& [f, value] : fields.items()) {
                if (f == "enabled") {
                    if (!value.is_boolean()) throw ContentError(ctx.file(), target->path(), type + ".enabled", "expected true or false");
                    comp->setEnabled(value.get<bool>());
                    continue;
                }
                const FieldDesc* d = ct->findField(f);
                if (!d) throw ContentError(ctx.file(), target->path(), type + "." + f, "unknown field of " + type);
                // Queued behind the template's own value for the same field, which is what makes
                // the override win. The context is that of the instance's file, so object paths in
                // the value are looked up there and not in the template.
                pending_.push_back({comp, target, d, value, &ctx});
            }
        }
    }

    World& world_;
    Assets& assets_;
    std::vector<std::unique_ptr<Object>> all_;
    std::vector<std::unique_ptr<LoadContext>> contexts_;
    std::vector<std::shared_ptr<Template>> templates_;
    std::vector<PendingField> pending_;
};

}  // namespace

BuiltObjects buildObjects(World& world, Assets& assets, const json& defs, const std::string& file) {
    Builder b(world, assets);
    return b.build(defs, file);
}

// A full build whose result is thrown away, field values included, so it finds the same errors as
// buildObjects. The temporary objects are made in the given world and destroyed before the call
// returns.
void validateObjects(World& world, Assets& assets, const json& defs, const std::string& file) {
    Builder b(world, assets);
    (void)b.build(defs, file);
}

}  // namespace clamber
