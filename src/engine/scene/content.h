// Content files: component registry, field codecs, assets, templates and
// events bound in scene data.
//
// Scenes and templates are JSON (docs/content.md). Each object lists its
// components by registered type name with their fields; a field is set
// through the registry entry of its component type, so an unknown type or
// field is an error, never skipped. A file that fails to load throws one
// ContentError naming the file, the object and the field, and leaves nothing
// behind: objects are built detached, their fields set, and only then given
// to the world.
//
// Registering a component (in its .cpp, at namespace scope):
//
//   CLAMBER_COMPONENT(HandBhr, "HandBhr") {
//       type.field("activeDistance", &HandBhr::activeDistance)
//           .op("Release", &HandBhr::Release);
//   }
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/scene/object.h"

namespace clamber {

using json = nlohmann::json;
class Assets;
class LoadContext;

// One clear error about content: "<file>: object '<path>', field '<f>': <what>".
class ContentError : public std::runtime_error {
public:
    ContentError(std::string file, std::string object, std::string field, std::string what);
    const std::string file, object, field, reason;
};

// Thrown by codecs for a bad value; the loader adds file, object and field.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Names of an enumeration's members, for fields and graph ports:
//   template <> struct EnumNames<ControlType> {
//       static constexpr std::array names{"SingleType", "DoubleType"}; };
template <class E>
struct EnumNames;

template <class E, class = void>
struct HasEnumNames : std::false_type {};
template <class E>
struct HasEnumNames<E, std::void_t<decltype(EnumNames<E>::names)>> : std::true_type {};

// How an asset type is read from a content path. Each facility specialises
// it for its assets (sprites, clips, graphs, signal channels, templates).
template <class A>
struct AssetLoader;

// Assets that a file may name and do without: when one fails to load, the
// error is logged naming the file, object and field, the field stays empty
// and the rest of the file loads (a broken sound plays silent). Every other
// asset that fails fails the file.
template <class A>
struct AssetMayFail : std::false_type {};

// Limits that content is held to (docs/content.md lists them). Each stops a
// file that would otherwise exhaust the stack, the memory or the patience of
// the loader; none is near what real content needs.
struct ContentLimits {
    static constexpr int kJsonDepth = 128;      // lists and objects inside each other, in one JSON text
    static constexpr int kObjectDepth = 128;    // objects inside objects, through templates too
    static constexpr int kTemplateDepth = 32;   // templates that include templates
};

// Reads a JSON text of content. Throws ContentError naming `file` and, where
// the text allows it, the field at fault ("objects[2].position[0]"): a syntax
// error, a number too large for a double (1e400), nesting deeper than
// ContentLimits::kJsonDepth.
json parseContentJson(std::string_view text, const std::string& file);
// The same without throwing: false with the reason (which names the field).
bool parseJsonText(std::string_view text, json& out, std::string& why);

// Content-relative, normalised and safe: no absolute paths, no "..".
// Returns "" for a path that would leave the content folder.
std::string normaliseContentPath(std::string_view path);

// Finds and caches assets by content path. Several roots may be given; the
// first that holds a file wins (content/, then build/generated/).
class Assets {
public:
    explicit Assets(std::vector<std::filesystem::path> roots = {});
    void setRoots(std::vector<std::filesystem::path> roots);
    const std::vector<std::filesystem::path>& roots() const { return roots_; }

    // The file on disk for a content path; throws ContentError if the path
    // is unsafe or no root has it.
    std::filesystem::path resolve(std::string_view path) const;
    bool exists(std::string_view path) const;
    std::string readText(std::string_view path) const;
    json readJson(std::string_view path) const;

    template <class A>
    std::shared_ptr<A> load(std::string_view path) {
        std::string key = normaliseContentPath(path);
        if (key.empty()) throw FieldError("unsafe content path '" + std::string(path) + "'");
        std::lock_guard lock(mutex_);
        auto& slot = cache_[std::type_index(typeid(A))][key];
        if (auto p = std::static_pointer_cast<A>(slot)) return p;
        auto p = AssetLoader<A>::load(*this, key);
        slot = p;
        return p;
    }
    // Puts an asset in the cache under a path (tests, generated assets).
    template <class A>
    void put(std::string_view path, std::shared_ptr<A> a) {
        std::lock_guard lock(mutex_);
        cache_[std::type_index(typeid(A))][normaliseContentPath(path)] = std::move(a);
    }
    void clear();

    // Watch mode (clamber --watch): from here on every JSON file read is
    // noted with the file on disk it came from (or would come from, when
    // missing), so that a change to it can be seen.
    void noteReads(bool on) { noteReads_ = on; }
    std::map<std::string, std::filesystem::path> readFiles() const;
    // Cached assets taken out by content path (of every type), so that the
    // next load reads their files again; putBack returns them in place of
    // whatever was loaded under those paths meanwhile.
    struct Taken {
        std::vector<std::string> paths;
        std::vector<std::pair<std::type_index, std::string>> keys;
        std::vector<std::shared_ptr<void>> assets;
    };
    Taken take(const std::vector<std::string>& paths);
    void putBack(Taken taken);

private:
    void noteRead(const std::string& key) const;

    std::vector<std::filesystem::path> roots_;
    mutable std::recursive_mutex mutex_;
    std::unordered_map<std::type_index, std::unordered_map<std::string, std::shared_ptr<void>>> cache_;
    std::atomic<bool> noteReads_{false};
    mutable std::mutex readsMutex_;
    mutable std::map<std::string, std::filesystem::path> reads_;
};

// An object tree stored in content, validated at load, copied by
// World::instantiate.
struct Template {
    std::string path;
    json root;  // one object definition
};
template <>
struct AssetLoader<Template> {
    static std::shared_ptr<Template> load(Assets& assets, const std::string& path);
};

// --- registry ---

// The type of a public operation's argument, checked at load.
enum class ArgType { None, Bool, Int, Float, String, Any };

struct FieldDesc {
    std::string name;
    std::function<void(Component&, const json&, LoadContext&)> set;
    // The value as a dump shows it; empty for fields a dump leaves out
    // (assets, events) and for values that can only be set.
    std::function<std::optional<json>(const Component&)> get;
};

struct OpDesc {
    std::string name;
    ArgType arg = ArgType::None;
    std::function<void(Component&, const json&)> call;
    // Operations with a result (a number, a flag or a text) also have this;
    // it calls the operation once and gives the result.
    std::function<json(Component&, const json&)> callForResult;
};

// Checks that a value fits an argument type; returns a description of the
// fault or "".
std::string checkArg(ArgType t, const json& v);

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> make;
    std::map<std::string, FieldDesc, std::less<>> fields;
    // Read-only state that dumps show beside the fields (a clock, a count).
    std::map<std::string, std::function<std::optional<json>(const Component&)>, std::less<>> properties;
    std::map<std::string, OpDesc, std::less<>> ops;
    std::vector<std::type_index> bases;  // registered base classes, looked up when used
    const FieldDesc* findField(std::string_view f) const;
    const OpDesc* findOp(std::string_view o) const;
    bool isA(const ComponentType* other) const;
    // Writes every dumpable field and property (its bases' first) into `out`.
    void dumpFields(const Component& c, json& out) const;
};

class Registry {
public:
    static Registry& instance();
    ComponentType& add(std::string name, std::type_index type,
                       std::function<std::unique_ptr<Component>()> make);
    const ComponentType* find(std::string_view name) const;
    const ComponentType* find(std::type_index type) const;
    std::vector<const ComponentType*> all() const;

private:
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName_;
    std::unordered_map<std::type_index, ComponentType*> byType_;
};

// --- field codecs ---

template <class T, class = void>
struct FieldCodec {
    static_assert(sizeof(T) == 0, "no FieldCodec for this field type");
};

template <class T>
void readField(const json& j, T& out, LoadContext& ctx) {
    FieldCodec<T>::read(j, out, ctx);
}

// Finds objects and components named by a file's own paths while it loads.
class LoadContext {
public:
    LoadContext(World& world, Assets& assets, std::string file)
        : world_(world), assets_(assets), file_(std::move(file)) {}
    World& world() const { return world_; }
    Assets& assets() const { return assets_; }
    const std::string& file() const { return file_; }

    // A path "a/b" from the file's roots, "." for the object whose fields are
    // being set, "./a/b" below it. Roots answer to the names they had in
    // the file, so a renamed template instance keeps its own references.
    Object* findObject(std::string_view path) const;
    void setRoots(const std::vector<Object*>& roots) {
        roots_.clear();
        for (Object* o : roots) roots_.emplace_back(o->name(), o);
    }
    void setCurrent(Object* o) { current_ = o; }
    Object* current() const { return current_; }
    // The field whose value is being read ("AudioManager.coinSFX1").
    void setField(std::string field) { field_ = std::move(field); }
    // Logs an error about the current object and field, and loading goes on.
    void skip(const std::string& what) const;

private:
    World& world_;
    Assets& assets_;
    std::string file_;
    std::vector<std::pair<std::string, Object*>> roots_;
    Object* current_ = nullptr;
    std::string field_;
};

// Number fields refuse what they cannot hold: a float field a number beyond
// the float range, a whole-number field one outside [lo, hi] (never wrapped
// or truncated). They throw FieldError.
void readFloat(const json& j, float& out);
void readInt(const json& j, int& out);
void readWhole(const json& j, int64_t lo, int64_t hi, int64_t& out);

template <>
struct FieldCodec<bool> {
    static void read(const json& j, bool& v, LoadContext&) {
        if (!j.is_boolean()) throw FieldError("expected true or false");
        v = j.get<bool>();
    }
};
template <>
struct FieldCodec<int> {
    static void read(const json& j, int& v, LoadContext&) { readInt(j, v); }
};
template <>
struct FieldCodec<int64_t> {
    static void read(const json& j, int64_t& v, LoadContext&) {
        readWhole(j, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), v);
    }
};
template <>
struct FieldCodec<float> {
    static void read(const json& j, float& v, LoadContext&) { readFloat(j, v); }
};
template <>
struct FieldCodec<double> {
    static void read(const json& j, double& v, LoadContext&) {
        if (!j.is_number()) throw FieldError("expected a number");
        v = j.get<double>();
        if (!std::isfinite(v)) throw FieldError("expected a finite number");
    }
};
template <>
struct FieldCodec<std::string> {
    static void read(const json& j, std::string& v, LoadContext&) {
        if (!j.is_string()) throw FieldError("expected a text");
        v = j.get<std::string>();
    }
};
template <>
struct FieldCodec<Vec2> {
    static void read(const json& j, Vec2& v, LoadContext&);
};
template <>
struct FieldCodec<Vec3> {
    static void read(const json& j, Vec3& v, LoadContext&);
};
template <>
struct FieldCodec<Vec4> {
    static void read(const json& j, Vec4& v, LoadContext&);
};
// A quaternion is given as Euler degrees: a number (about z) or [x, y, z].
template <>
struct FieldCodec<Quat> {
    static void read(const json& j, Quat& v, LoadContext&);
};
// A colour is "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1.
template <>
struct FieldCodec<Color> {
    static void read(const json& j, Color& v, LoadContext&);
};
template <>
struct FieldCodec<Rect> {
    static void read(const json& j, Rect& v, LoadContext&);
};
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(const json& j, E& v, LoadContext&) {
        if constexpr (HasEnumNames<E>::value) {
            if (j.is_string()) {
                int i = 0;
                for (std::string_view n : EnumNames<E>::names) {
                    if (n == j.get<std::string>()) { v = static_cast<E>(i); return; }
                    ++i;
                }
                throw FieldError("unknown value '" + j.get<std::string>() + "'");
            }
        }
        if (!j.is_number_integer()) throw FieldError("expected an enumeration name or number");
        int64_t n = 0;
        if constexpr (HasEnumNames<E>::value)
            readWhole(j, 0, static_cast<int64_t>(EnumNames<E>::names.size()) - 1, n);
        else
            readWhole(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), n);
        v = static_cast<E>(n);
    }
};
template <class T>
struct FieldCodec<std::vector<T>> {
    static void read(const json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) throw FieldError("expected a list");
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldCodec<T>::read(j[i], out[i], ctx);
            } catch (const FieldError& e) {
                throw FieldError("item " + std::to_string(i) + ": " + e.what());
            }
        }
        v = std::move(out);
    }
};
// An object of the same file by path ("Canvas/Joystick"), or null.
template <>
struct FieldCodec<Ref<Object>> {
    static void read(const json& j, Ref<Object>& v, LoadContext& ctx);
};
Object* readObjectPath(const json& j, LoadContext& ctx);
Component* findComponentOf(Object& o, std::type_index type);
// A component of an object of the same file: "path" (the first component of
// the field's type on it) or "path:TypeName".
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void read(const json& j, Ref<T>& v, LoadContext& ctx) {
        if (j.is_null()) { v.reset(); return; }
        if (!j.is_string()) throw FieldError("expected an object path");
        std::string s = j.get<std::string>();
        std::string path = s, type;
        if (auto c = s.rfind(':'); c != std::string::npos) { path = s.substr(0, c); type = s.substr(c + 1); }
        Object* o = readObjectPath(json(path), ctx);
        T* comp = nullptr;
        if (!type.empty()) {
            comp = dynamic_cast<T*>(o->componentByTypeName(type));
        } else {
            comp = o->getComponent<T>();
        }
        if (!comp) throw FieldError("object '" + path + "' has no such component");
        v = comp->template ref<T>();
    }
};
template <class A>
struct FieldCodec<std::shared_ptr<A>> {
    static void read(const json& j, std::shared_ptr<A>& v, LoadContext& ctx) {
        if (j.is_null()) { v.reset(); return; }
        if (!j.is_string()) throw FieldError("expected a content path");
        try {
            v = ctx.assets().template load<A>(j.get<std::string>());
        } catch (const ContentError& e) {
            if constexpr (AssetMayFail<A>::value) {
                ctx.skip(e.what());
                v.reset();
                return;
            }
            throw FieldError(e.what());
        }
    }
};

// --- values in dumps ---

// A field's value as an automation dump shows it: numbers, texts, vectors
// as lists, colours as "#rrggbbaa", enumerations by name, references as the
// path of their object (null when empty). Assets and events are left out.
std::string dumpColor(const Color& c);
// The double that prints as the float's shortest text (0.6f shows as 0.6).
double dumpFloat(float f);
template <class T>
struct IsRef : std::false_type {};
template <class U>
struct IsRef<Ref<U>> : std::bool_constant<std::is_base_of_v<Component, U>> {};
std::string dumpObjectPath(const Object* o);
template <class T>
std::optional<json> dumpValue(const T& v) {
    if constexpr (std::is_same_v<T, float>) {
        return json(dumpFloat(v));
    } else if constexpr (std::is_same_v<T, Vec2>) {
        return json::array({dumpFloat(v.x), dumpFloat(v.y)});
    } else if constexpr (std::is_same_v<T, Vec3>) {
        return json::array({dumpFloat(v.x), dumpFloat(v.y), dumpFloat(v.z)});
    } else if constexpr (std::is_same_v<T, Vec4>) {
        return json::array({dumpFloat(v.x), dumpFloat(v.y), dumpFloat(v.z), dumpFloat(v.w)});
    } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
        return json(v);
    } else if constexpr (std::is_same_v<T, Color>) {
        return json(dumpColor(v));
    } else if constexpr (std::is_same_v<T, Rect>) {
        return json::array({v.x, v.y, v.width, v.height});
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (HasEnumNames<T>::value) {
            size_t i = static_cast<size_t>(v);
            if (i < EnumNames<T>::names.size()) return json(EnumNames<T>::names[i]);
        }
        return json(static_cast<long long>(v));
    } else if constexpr (std::is_same_v<T, Ref<Object>>) {
        return v ? json(dumpObjectPath(v.get())) : json(nullptr);
    } else if constexpr (IsRef<T>::value) {
        return v ? json(dumpObjectPath(&v.get()->object())) : json(nullptr);
    } else if constexpr (requires { v.begin(); v.end(); typename T::value_type; } && !std::is_same_v<T, std::string>) {
        json out = json::array();
        for (const auto& e : v) {
            std::optional<json> item = dumpValue(e);
            if (!item) return std::nullopt;
            out.push_back(std::move(*item));
        }
        return out;
    } else {
        return std::nullopt;
    }
}

// --- events bound in scene data ---

// A list of (object, component type, operation, argument) set in content,
// plus listeners added by code. A button's click is one.
class Event {
public:
    struct Binding {
        Ref<Object> target;
        std::string component;
        std::string operation;
        json arg;
    };
    void invoke() const;
    size_t addListener(std::function<void()> f);
    void removeListener(size_t id);
    void removeAllListeners() { listeners_.clear(); }
    std::vector<Binding> bindings;

private:
    std::vector<std::pair<size_t, std::function<void()>>> listeners_;
    size_t nextId_ = 1;
};
template <>
struct FieldCodec<Event> {
    static void read(const json& j, Event& v, LoadContext& ctx);
};
// Calls a public operation of a component by name; false with a reason if
// there is no such operation or the argument does not fit. `result`, when
// given, receives the operation's result (null for one without).
bool callOperation(Component& c, std::string_view operation, const json& arg, std::string* why,
                   json* result = nullptr);

// --- registering component types ---

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& t) : t_(t) {}

    // Inherits the fields and operations of a registered base class.
    template <class B>
    TypeBuilder& base() {
        t_.bases.push_back(typeid(B));
        return *this;
    }
    template <class M>
    TypeBuilder& field(std::string name, M T::*member) {
        t_.fields[name] = FieldDesc{name,
                                    [member](Component& c, const json& j, LoadContext& ctx) {
                                        readField(j, static_cast<T&>(c).*member, ctx);
                                    },
                                    [member](const Component& c) {
                                        return dumpValue(static_cast<const T&>(c).*member);
                                    }};
        return *this;
    }
    // Read-only state that dumps show (docs/automation.md, "fields"):
    //   type.property("timer", &GameManagerCtr::timer);
    template <class R>
    TypeBuilder& property(std::string name, R (T::*getter)() const) {
        t_.properties[name] = [getter](const Component& c) { return dumpValue((static_cast<const T&>(c).*getter)()); };
        return *this;
    }
    // A public member that play changes and content never sets (a hand's moveDir).
    template <class M>
        requires std::is_member_object_pointer_v<M T::*>
    TypeBuilder& property(std::string name, M T::*member) {
        t_.properties[name] = [member](const Component& c) { return dumpValue(static_cast<const T&>(c).*member); };
        return *this;
    }
    // A field set through a function, for values that need work when set.
    template <class V>
    TypeBuilder& setter(std::string name, std::function<void(T&, V)> set) {
        return setterWithLoad<V>(std::move(name),
                                 [set](T& c, V v, const LoadContext&) { set(c, std::move(v)); });
    }
    // The same, with the load it comes from (its file, for messages).
    template <class V>
    TypeBuilder& setterWithLoad(std::string name, std::function<void(T&, V, const LoadContext&)> set) {
        t_.fields[name] = FieldDesc{name, [set](Component& c, const json& j, LoadContext& ctx) {
                                        V v{};
                                        readField(j, v, ctx);
                                        set(static_cast<T&>(c), std::move(v), ctx);
                                    },
                                    nullptr};
        return *this;
    }
    TypeBuilder& op(std::string name, void (T::*fn)()) {
        t_.ops[name] = OpDesc{name, ArgType::None, [fn](Component& c, const json&) { (static_cast<T&>(c).*fn)(); }, nullptr};
        return *this;
    }
    TypeBuilder& op(std::string name, void (T::*fn)(bool)) {
        t_.ops[name] = OpDesc{name, ArgType::Bool, [fn](Component& c, const json& a) { (static_cast<T&>(c).*fn)(a.get<bool>()); }, nullptr};
        return *this;
    }
    TypeBuilder& op(std::string name, void (T::*fn)(int)) {
        t_.ops[name] = OpDesc{name, ArgType::Int, [fn](Component& c, const json& a) { (static_cast<T&>(c).*fn)(a.get<int>()); }, nullptr};
        return *this;
    }
    TypeBuilder& op(std::string name, void (T::*fn)(float)) {
        t_.ops[name] = OpDesc{name, ArgType::Float, [fn](Component& c, const json& a) { (static_cast<T&>(c).*fn)(a.get<float>()); }, nullptr};
        return *this;
    }
    TypeBuilder& op(std::string name, void (T::*fn)(const std::string&)) {
        t_.ops[name] = OpDesc{name, ArgType::String, [fn](Component& c, const json& a) { (static_cast<T&>(c).*fn)(a.get<std::string>()); }, nullptr};
        return *this;
    }
    // An operation without arguments whose result graphs can use (the
    // CallOperation node): type.op("CalcuFashionBlueRate", &GiftManager::CalcuFashionBlueRate).
    template <class R>
        requires(std::is_arithmetic_v<R> || std::is_same_v<R, std::string>)
    TypeBuilder& op(std::string name, R (T::*fn)()) {
        return opWithResult(std::move(name), ArgType::None,
                            [fn](T& c, const json&) { return json((c.*fn)()); });
    }
    template <class R>
        requires(std::is_arithmetic_v<R> || std::is_same_v<R, std::string>)
    TypeBuilder& op(std::string name, R (T::*fn)() const) {
        return opWithResult(std::move(name), ArgType::None,
                            [fn](T& c, const json&) { return json((c.*fn)()); });
    }
    // Any other operation with a result: a function of the component and
    // the raw argument that gives the result as JSON.
    TypeBuilder& opWithResult(std::string name, ArgType arg, std::function<json(T&, const json&)> fn) {
        OpDesc d{name, arg, [fn](Component& c, const json& a) { fn(static_cast<T&>(c), a); }, nullptr};
        d.callForResult = [fn](Component& c, const json& a) { return fn(static_cast<T&>(c), a); };
        t_.ops[name] = std::move(d);
        return *this;
    }
    // Any other operation: a function of the component and the raw argument.
    TypeBuilder& op(std::string name, ArgType arg, std::function<void(T&, const json&)> fn) {
        t_.ops[name] = OpDesc{name, arg, [fn](Component& c, const json& a) { fn(static_cast<T&>(c), a); }, nullptr};
        return *this;
    }

private:
    ComponentType& t_;
};

template <class T>
TypeBuilder<T> registerComponent(std::string name) {
    auto& t = Registry::instance().add(std::move(name), typeid(T), [] { return std::make_unique<T>(); });
    return TypeBuilder<T>(t);
}

#define CLAMBER_CONCAT_(a, b) a##b
#define CLAMBER_CONCAT(a, b) CLAMBER_CONCAT_(a, b)
// Registers component type T under NAME; the body that follows receives
// `type`, a TypeBuilder<T>, to declare fields and operations.
#define CLAMBER_COMPONENT(T, NAME)                                                        \
    static void CLAMBER_CONCAT(clamberDescribe_, __LINE__)(::clamber::TypeBuilder<T>&);   \
    static const bool CLAMBER_CONCAT(clamberRegistered_, __LINE__) = [] {                 \
        auto b = ::clamber::registerComponent<T>(NAME);                                   \
        CLAMBER_CONCAT(clamberDescribe_, __LINE__)(b);                                    \
        return true;                                                                      \
    }();                                                                                  \
    static void CLAMBER_CONCAT(clamberDescribe_, __LINE__)([[maybe_unused]] ::clamber::TypeBuilder<T> & type)

// --- building objects from content ---

// Objects built from content but not yet given to the world.
struct BuiltObjects {
    std::vector<std::unique_ptr<Object>> all;  // every object, parents first
    std::vector<Object*> roots;
};
// Builds the objects of a list of definitions, detached from the world, with
// every field set. Throws ContentError; on error nothing is left behind.
BuiltObjects buildObjects(World& world, Assets& assets, const json& defs, const std::string& file);
// Scene files may carry more keys than "objects": a key registered here
// turns its value into more object definitions (the "maps" key of level
// scenes adds the objects of Tiled maps). Expanders run where the file is
// read (a worker thread for background loads), so they only read files.
using SceneKeyExpander =
    std::function<void(const json& value, json& defs, Assets& assets, const std::string& file)>;
void registerSceneKey(std::string key, SceneKeyExpander expand);
// The object definitions of a scene document: "objects" and every registered
// key, in file order. Throws ContentError.
json expandSceneDocument(const json& doc, Assets& assets, const std::string& file);

// Checks a definition list without keeping anything (used at template load).
void validateObjects(World& world, Assets& assets, const json& defs, const std::string& file);

}  // namespace clamber
