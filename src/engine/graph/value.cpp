/*
 * Boxes script values in one variant and moves them between forms: other types, readable text and
 * JSON. A TypeSpec pairs a kind with a detail, the name of an enum, asset or component type, which
 * is looked up in the tables here or in the component registry. convertible() judges two types
 * before there is a value; convert() acts on a value and gives the target's empty value where it
 * finds no reading. JSON goes out through appendValueJson() and comes in through valueFromJson(),
 * which returns false with a reason in `why` when the input does not fit.
 */
#include "engine/graph/value.h"

#include <array>
#include <cstdlib>
#include <cxxabi.h>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/scene/content.h"
#include "engine/services/charconv.h"
#include "engine/services/log.h"

namespace clamber {

namespace {

// The position of a name is its ValueType number: valueTypeName() indexes with it and
// TypeSpec::parse() casts the index back. The order must therefore follow the enumeration, or
// every later name would stand for the wrong kind.
constexpr std::array<std::string_view, 23> kTypeNames = {
    "any", "bool",   "int",    "float",     "string",   "list",   "vec2",  "vec3",
    "vec4", "quat",   "color",  "rect",      "bounds",   "ray",    "layermask", "curvekey",
    "double", "int64", "uint",  "enum",      "object",   "component", "asset"};

// std::less<> lets the maps be searched with a string_view without building a string first.
struct TypeTables {
    std::map<std::string, EnumInfo, std::less<>> enums;
    std::map<std::string, AssetTypeInfo, std::less<>> assets;
};
TypeTables& tables() {
    // Space is a preferred type: generic node names need it during static
    // initialisation, whatever the order of files.
    static TypeTables t = [] {
        TypeTables init;
        init.enums["Space"] = EnumInfo{"Space", {"World", "Self"}, typeid(Space)};
        return init;
    }();
    return t;
}

// The numeric reading of a value: an exact integer or a double.
struct Number {
    // False when the value has no numeric reading; the other fields then stay at zero.
    bool ok = false;
    // Says which field to read: i when true, otherwise d. Integers fill both, but only i stays
    // exact above 2^53.
    bool isInt = false;
    int64_t i = 0;
    double d = 0;
};

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // std::tolower() is defined only for values of unsigned char (and EOF), so a char that may be
    // negative is cast first.
    for (size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// Takes the whole text or nothing: "12" gives the integer 12, "1.5" the double 1.5, while "12px"
// and an empty text give ok = false. The words true and false count as 1 and 0 in either case.
Number parseNumber(std::string_view s) {
    Number n;
    if (equalsNoCase(s, "true")) return {true, true, 1, 1};
    if (equalsNoCase(s, "false")) return {true, true, 0, 0};
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // std::from_chars() accepts a minus sign but no plus sign, so a leading plus is stepped over.
    if (b != e && *b == '+') ++b;
    if (b == e) return n;
    int64_t i = 0;
    auto r = std::from_chars(b, e, i);
    // Whole numbers are tried first to keep them exact. Digits that do not fit an int64_t, such as
    // 9223372036854775808, fall through and are read as a double.
    if (r.ec == std::errc() && r.ptr == e) return {true, true, i, static_cast<double>(i)};
    double d = 0;
    auto rd = fromChars(b, e, d);
    if (rd.ec == std::errc() && rd.ptr == e) return {true, false, 0, d};
    return n;
}

// Text is parsed, an enum counts as its number and a layer mask as its bits. Kinds without a
// branch, such as lists, vectors and references, give the default Number with ok = false.
Number numberOf(const Value::Storage& s) {
    return std::visit(
        [](const auto& v) -> Number {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>) return {true, true, v ? 1 : 0, v ? 1.0 : 0.0};
            else if constexpr (std::is_same_v<V, int32_t> || std::is_same_v<V, int64_t> ||
                               std::is_same_v<V, uint32_t>)
                return {true, true, static_cast<int64_t>(v), static_cast<double>(v)};
            else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>)
                return {true, false, 0, static_cast<double>(v)};
            else if constexpr (std::is_same_v<V, LayerMask>)
                return {true, true, static_cast<int64_t>(v.value), static_cast<double>(v.value)};
            else if constexpr (std::is_same_v<V, EnumValue>)
                return {true, true, v.value, static_cast<double>(v.value)};
            else if constexpr (std::is_same_v<V, std::string>) return parseNumber(v);
            else return {};
        },
        s);
}

// A double to a whole number type: truncated toward zero, 0 when it does not
// fit (NaN, infinities, out of range).
template <class I>
I wholeOf(const Number& n) {
    // An integer source is cast directly and wraps, unlike a double: the int64_t 4294967297
    // becomes the int32_t 1, while the double 4294967297.0 becomes 0.
    if (n.isInt) return static_cast<I>(n.i);
    // Cutting the fraction before the range test lets -0.5 become 0 for an unsigned type instead
    // of counting as below its minimum. A double of 3e9 gives 0 as int32_t but 3000000000 as
    // uint32_t.
    double t = std::trunc(n.d);
    if (!std::isfinite(t) || t < static_cast<double>(std::numeric_limits<I>::min()) ||
        t > static_cast<double>(std::numeric_limits<I>::max()))
        return I{};
    return static_cast<I>(t);
}

// Up to four float components of vector-like values.
bool componentsOf(const Value::Storage& s, std::array<float, 4>& c, int& n) {
    // n says how many components the source really has; the rest are filled with 0. convert()
    // needs n to tell a fourth component that is 0 from one that is absent.
    if (auto* v = std::get_if<Vec2>(&s)) { c = {v->x, v->y, 0, 0}; n = 2; return true; }
    if (auto* v = std::get_if<Vec3>(&s)) { c = {v->x, v->y, v->z, 0}; n = 3; return true; }
    if (auto* v = std::get_if<Vec4>(&s)) { c = {v->x, v->y, v->z, v->w}; n = 4; return true; }
    if (auto* v = std::get_if<Quat>(&s)) { c = {v->x, v->y, v->z, v->w}; n = 4; return true; }
    if (auto* v = std::get_if<Color>(&s)) { c = {v->r, v->g, v->b, v->a}; n = 4; return true; }
    return false;
}

// JSON has no numbers for NaN and the infinities, so they go out as quoted words that
// readFloatJson() understands. `single` narrows the value back to float, so that its digits are
// chosen for a float and not for the double it was widened to.
void appendFloat(std::string& out, double v, bool single) {
    if (std::isnan(v)) { out += "\"NaN\""; return; }
    if (std::isinf(v)) { out += v > 0 ? "\"Infinity\"" : "\"-Infinity\""; return; }
    char buf[32];
    auto r = single ? toChars(buf, buf + sizeof buf, static_cast<float>(v))
                    : toChars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Like appendFloat(), but the special values are bare words, since this output is plain text and
// not JSON.
void appendTextFloat(std::string& out, double v, bool single) {
    if (std::isnan(v)) { out += "NaN"; return; }
    if (std::isinf(v)) { out += v > 0 ? "Infinity" : "-Infinity"; return; }
    char buf[32];
    auto r = single ? toChars(buf, buf + sizeof buf, static_cast<float>(v))
                    : toChars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

template <class I>
void appendInt(std::string& out, I v) {
    // Large enough for 64-bit integers: the longest, -9223372036854775808, takes 20 characters.
    // std::to_chars() writes no terminating zero, so the end comes from r.ptr.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendFloats(std::string& out, std::initializer_list<float> fs) {
    out += '[';
    bool first = true;
    for (float f : fs) {
        if (!first) out += ',';
        first = false;
        appendFloat(out, f, true);
    }
    out += ']';
}

// Takes JSON numbers and the three words written by appendFloat(). Other texts are refused, "1.5"
// included.
bool readFloatJson(const json& j, double& out) {
    if (j.is_number()) { out = j.get<double>(); return true; }
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "NaN") { out = std::numeric_limits<double>::quiet_NaN(); return true; }
        if (s == "Infinity") { out = std::numeric_limits<double>::infinity(); return true; }
        if (s == "-Infinity") { out = -std::numeric_limits<double>::infinity(); return true; }
    }
    return false;
}

// The list must have exactly n items. After a failure the first entries of `out` may already be
// written, so callers use it only on true.
bool readFloatsJson(const json& j, size_t n, float* out, std::string& why) {
    if (!j.is_array() || j.size() != n) {
        why = "expected a list of " + std::to_string(n) + " numbers";
        return false;
    }
    for (size_t k = 0; k < n; ++k) {
        double d;
        if (!readFloatJson(j[k], d)) {
            why = "item " + std::to_string(k) + " is not a number";
            return false;
        }
        // 1e39 fits a double but not a float, and is refused rather than cast. The word "Infinity"
        // passes, because overflowsFloat() looks only at finite values.
        if (overflowsFloat(d)) {
            why = "item " + std::to_string(k) + " is out of range for a float";
            return false;
        }
        out[k] = static_cast<float>(d);
    }
    return true;
}

// Takes '#' with 6 or 8 hex digits; alpha stays 1 when there are 6. Each pair is divided by 255,
// so "#ff8000" gives 1, 128/255 (about 0.502), 0 and alpha 1.
bool readHexColor(std::string_view s, Color& c) {
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
    float comp[4] = {0, 0, 0, 1};
    // A size of 7 runs k from 0 to 2, a size of 9 from 0 to 3.
    for (size_t k = 0; k * 2 + 1 < s.size(); ++k) {
        unsigned v = 0;
        auto r = std::from_chars(s.data() + 1 + k * 2, s.data() + 3 + k * 2, v, 16);
        // The pointer test catches a pair such as "fg", where std::from_chars() reads the first
        // digit, stops and still reports success.
        if (r.ec != std::errc() || r.ptr != s.data() + 3 + k * 2) return false;
        comp[k] = static_cast<float>(v) / 255.0f;
    }
    c = {comp[0], comp[1], comp[2], comp[3]};
    return true;
}

}  // namespace

// --- types ---

std::string_view valueTypeName(ValueType t) { return kTypeNames[static_cast<size_t>(t)]; }

std::string TypeSpec::name() const {
    std::string n(valueTypeName(kind));
    if (!detail.empty()) n += ":" + detail;
    return n;
}

// The detail is checked against what is registered at the time of the call, so enum, asset and
// component types must be registered before names that use them are parsed. Enums and assets need
// a known detail, a component may go without one, and the other kinds must have none. `out` is
// written only on success.
bool TypeSpec::parse(std::string_view name, TypeSpec& out) {
    std::string_view head = name, detail;
    if (auto c = name.find(':'); c != std::string_view::npos) {
        head = name.substr(0, c);
        detail = name.substr(c + 1);
    }
    // An alias that does not survive a round trip: "transform" becomes a plain object, and name()
    // then gives "object".
    if (head == "transform" && detail.empty()) { out = {ValueType::Object, {}}; return true; }
    for (size_t k = 0; k < kTypeNames.size(); ++k) {
        if (kTypeNames[k] != head) continue;
        auto kind = static_cast<ValueType>(k);
        switch (kind) {
            case ValueType::Enum:
                if (!findEnum(detail)) return false;
                break;
            case ValueType::Asset:
                if (!findAssetType(detail)) return false;
                break;
            case ValueType::Component:
                if (!detail.empty() && !Registry::instance().find(detail)) return false;
                break;
            default:
                if (!detail.empty()) return false;
        }
        out = {kind, std::string(detail)};
        return true;
    }
    return false;
}

// Registering a name again overwrites its entry in place, so a pointer handed out earlier sees the
// new contents.
void registerEnumInfo(EnumInfo info) {
    std::string name = info.name;
    tables().enums[name] = std::move(info);
}
// The pointer stays valid while more enums are registered, because std::map does not move its
// entries.
const EnumInfo* findEnum(std::string_view name) {
    auto& m = tables().enums;
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}
// The table is keyed by name, so a search by C++ type walks through it. If two names share a type,
// the one that sorts first is found.
const EnumInfo* findEnum(std::type_index type) {
    for (auto& [n, e] : tables().enums)
        if (e.cppType == type) return &e;
    return nullptr;
}
void registerAssetTypeInfo(AssetTypeInfo info) {
    std::string name = info.name;
    tables().assets[name] = std::move(info);
}
const AssetTypeInfo* findAssetType(std::string_view name) {
    auto& m = tables().assets;
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}
const AssetTypeInfo* findAssetType(std::type_index type) {
    for (auto& [n, a] : tables().assets)
        if (a.cppType == type) return &a;
    return nullptr;
}

namespace {
// The kinds that numberOf() reads, apart from text. convertible() names text separately, since
// whether it holds a number depends on the value.
bool isNumberKind(ValueType k) {
    switch (k) {
        case ValueType::Bool:
        case ValueType::Int:
        case ValueType::Float:
        case ValueType::Double:
        case ValueType::Int64:
        case ValueType::UInt:
        case ValueType::LayerMask:
        case ValueType::Enum: return true;
        default: return false;
    }
}
// Must list the same kinds as componentsOf(); with one more here, convertible() would promise a
// conversion that convert() answers with an empty value.
bool isVectorKind(ValueType k) {
    return k == ValueType::Vec2 || k == ValueType::Vec3 || k == ValueType::Vec4 || k == ValueType::Quat ||
           k == ValueType::Color;
}
bool isReferenceKind(ValueType k) { return k == ValueType::Object || k == ValueType::Component; }
}  // namespace

// Judges by type alone, so true means that a conversion can work, not that it will for each value:
// text may go to an int, and "abc" then gives 0.
bool convertible(const TypeSpec& from, const TypeSpec& to) {
    if (from.kind == ValueType::None || to.kind == ValueType::None) return true;
    if (to.kind == ValueType::String) return true;
    if (from.kind == to.kind) {
        // A missing detail on either side stands for no particular type and matches all of them.
        if (from.detail.empty() || to.detail.empty() || from.detail == to.detail) return true;
        if (to.kind == ValueType::Enum) return true;  // numbers under another name
        if (to.kind == ValueType::Component) {
            // A reference of a base type may hold the derived one, and the other way round.
            const ComponentType* a = Registry::instance().find(from.detail);
            const ComponentType* b = Registry::instance().find(to.detail);
            // A name that is not registered gives null and fails. Both directions are allowed
            // because only the value shows which component is really there; convert() checks that
            // later.
            return a && b && (a->isA(b) || b->isA(a));
        }
        return false;  // assets of another type
    }
    if (isNumberKind(to.kind)) return isNumberKind(from.kind) || from.kind == ValueType::String;
    if (isVectorKind(to.kind)) return isVectorKind(from.kind);
    if (isReferenceKind(to.kind)) return isReferenceKind(from.kind);
    // Lists, rects, assets and the other remaining targets take only their own kind.
    return false;
}

// Infinities and NaN do not count as overflow, because a float can hold them.
bool overflowsFloat(double d) { return std::isfinite(d) && std::abs(d) > std::numeric_limits<float>::max(); }

// An enum with registered members allows 0 to their count minus 1, so three members give 0 to 2.
// An unknown enum, or one without members, allows the whole int32_t range.
void enumNumberRange(std::string_view name, int64_t& lo, int64_t& hi) {
    const EnumInfo* e = findEnum(name);
    bool named = e && !e->members.empty();
    lo = named ? 0 : std::numeric_limits<int32_t>::min();
    hi = named ? static_cast<int64_t>(e->members.size()) - 1 : std::numeric_limits<int32_t>::max();
}

namespace detail {
std::string shortTypeName(std::type_index t) {
    int status = 0;
    // The result is allocated with malloc() and must go to free(), after its text has been copied
    // into `full`. If demangling fails, the raw type name is used, and free() accepts the null.
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string full = status == 0 && d ? d : t.name();
    std::free(d);
    auto colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}
std::string enumNameOf(std::type_index t) {
    const EnumInfo* e = findEnum(t);
    return e ? e->name : std::string();
}
std::string assetNameOf(std::type_index t) {
    const AssetTypeInfo* a = findAssetType(t);
    return a ? a->name : std::string();
}
std::string componentNameOf(std::type_index t) {
    // The base class gets an empty name, which convertible() matches with every component type.
    if (t == std::type_index(typeid(Component))) return {};
    const ComponentType* c = Registry::instance().find(t);
    return c ? c->name : std::string();
}
Object* objectOf(const Value& v) {
    if (auto* r = std::get_if<Ref<Object>>(&v.storage())) return r->get();
    // Groups as (alive or destroying) ? object : null, so a component still leads to its object
    // while it is being destroyed.
    if (auto* c = componentOf(v)) return c->alive() || c->destroying() ? &c->object() : nullptr;
    return nullptr;
}
Component* componentOf(const Value& v) {
    if (auto* r = std::get_if<Ref<Component>>(&v.storage())) return r->get();
    return nullptr;
}
}  // namespace detail

// --- values ---

TypeSpec Value::spec() const {
    // Only enums and assets get a detail. A component reference reports the bare kind, even when
    // it points to a component of a known type.
    TypeSpec t{type(), {}};
    if (auto* e = std::get_if<EnumValue>(&s_)) t.detail = e->type;
    else if (auto* a = std::get_if<AssetRef>(&s_)) t.detail = detail::assetNameOf(a->cppType);
    return t;
}

// Null when the value is not a list. The list is shared, so writing through this pointer is seen
// by each Value that holds the same one, and a const Value still hands out a writable list.
StringList* Value::list() const {
    auto* p = std::get_if<std::shared_ptr<StringList>>(&s_);
    return p ? p->get() : nullptr;
}

Value Value::clone() const {
    // Gives the copy a list of its own, so that a later change to one does not show in the other.
    if (auto* l = list()) return Value(StringList(*l));
    return *this;
}

// The types must match first, so the int 1 and the float 1 are different.
bool Value::operator==(const Value& o) const {
    if (type() != o.type()) return false;
    // Comparing the storage would compare the two shared pointers, and equal lists held separately
    // would count as different.
    if (auto* l = list()) return *l == *o.list();
    return s_ == o.s_;
}

// The value that convert() falls back on. It keeps what the type says beyond the kind where the
// storage has room for it: an enum keeps its type name with number 0, and an asset keeps its C++
// type.
Value Value::emptyOf(const TypeSpec& t) {
    switch (t.kind) {
        case ValueType::None: return {};
        case ValueType::Bool: return false;
        case ValueType::Int: return int32_t{0};
        case ValueType::Float: return 0.0f;
        case ValueType::String: return std::string();
        case ValueType::List: return StringList{};
        case ValueType::Vec2: return Vec2{};
        case ValueType::Vec3: return Vec3{};
        case ValueType::Vec4: return Vec4{};
        case ValueType::Quat: return Quat{};
        case ValueType::Color: return Color{};
        case ValueType::Rect: return Rect{};
        case ValueType::Bounds: return Bounds{};
        case ValueType::Ray: return Ray{};
        case ValueType::LayerMask: return LayerMask{};
        case ValueType::CurveKey: return CurveKey{};
        case ValueType::Double: return 0.0;
        case ValueType::Int64: return int64_t{0};
        case ValueType::UInt: return uint32_t{0};
        case ValueType::Enum: return EnumValue{t.detail, 0};
        case ValueType::Object: return Ref<Object>();
        case ValueType::Component: return Ref<Component>();
        case ValueType::Asset: {
            AssetRef a;
            // Even an empty reference carries its type, so spec() can name it and convert() can
            // tell it from assets of other types.
            if (auto* info = findAssetType(t.detail)) a.cppType = info->cppType;
            return a;
        }
    }
    return {};
}

// The caller gets no sign of a failed conversion: text without a number gives 0, just as the text
// "0" does. Code that must tell them apart has to look at the source value.
Value Value::convert(const TypeSpec& to) const {
    if (to.kind == ValueType::None) return *this;  // "any" takes every value as it is
    if (to.kind == type()) {
        if (to.kind == ValueType::Enum) {
            auto& e = std::get<EnumValue>(s_);
            // Only the type name changes. The number is not checked against the new members, so 5
            // stays 5 even in an enum of three.
            return e.type == to.detail ? *this : Value(EnumValue{to.detail, e.value});
        }
        if (to.kind == ValueType::Component && !to.detail.empty()) {
            Component* c = detail::componentOf(*this);
            // An exact match of the names needs no registry lookup. A reference that yields no
            // component skips the test and is returned unchanged.
            if (c && c->typeName() != to.detail) {
                const ComponentType* want = Registry::instance().find(to.detail);
                // typeid of the dereferenced pointer gives the component's dynamic type. A derived
                // component is therefore accepted where its base is wanted, but a base instance is
                // not accepted as the derived type, though convertible() allows trying.
                const ComponentType* have = Registry::instance().find(std::type_index(typeid(*c)));
                if (!want || !have || !have->isA(want)) return emptyOf(to);
            }
            return *this;
        }
        if (to.kind == ValueType::Asset) {
            const AssetTypeInfo* info = findAssetType(to.detail);
            // An unregistered target type leaves the reference unchecked.
            if (info && std::get<AssetRef>(s_).cppType != info->cppType) return emptyOf(to);
        }
        return *this;
    }
    switch (to.kind) {
        case ValueType::None: return {};
        case ValueType::String: return toText();
        case ValueType::Bool:
        case ValueType::Int:
        case ValueType::Float:
        case ValueType::Double:
        case ValueType::Int64:
        case ValueType::UInt:
        case ValueType::LayerMask:
        case ValueType::Enum: {
            // These kinds all go through one Number, so integers stay exact up to the final cast.
            Number n = numberOf(s_);
            if (!n.ok) return emptyOf(to);
            switch (to.kind) {
                // Text has been through parseNumber(), so "false" and "0" give false and "2" gives
                // true. "yes" has no reading and became false above, by way of emptyOf().
                case ValueType::Bool: return n.isInt ? n.i != 0 : n.d != 0;
                case ValueType::Int: return wholeOf<int32_t>(n);
                case ValueType::Float: return static_cast<float>(n.isInt ? static_cast<double>(n.i) : n.d);
                case ValueType::Double: return n.isInt ? static_cast<double>(n.i) : n.d;
                case ValueType::Int64: return wholeOf<int64_t>(n);
                case ValueType::UInt: return wholeOf<uint32_t>(n);
                case ValueType::LayerMask: return LayerMask{wholeOf<uint32_t>(n)};
                default: return EnumValue{to.detail, wholeOf<int32_t>(n)};
            }
        }
        case ValueType::Vec2:
        case ValueType::Vec3:
        case ValueType::Vec4:
        case ValueType::Quat:
        case ValueType::Color: {
            std::array<float, 4> c{};
            int n = 0;
            if (!componentsOf(s_, c, n)) return emptyOf(to);
            switch (to.kind) {
                case ValueType::Vec2: return Vec2{c[0], c[1]};
                case ValueType::Vec3: return Vec3{c[0], c[1], c[2]};
                case ValueType::Vec4: return Vec4{c[0], c[1], c[2], c[3]};
                // A source of two or three components has no fourth, and 1 takes its place for
                // quaternions and colours: a Vec3 of (0.5, 0, 0) becomes the opaque colour (0.5,
                // 0, 0, 1). A Vec4 keeps the 0 from componentsOf().
                case ValueType::Quat: return Quat{c[0], c[1], c[2], n < 4 ? 1.0f : c[3]};
                default: return Color{c[0], c[1], c[2], n < 4 ? 1.0f : c[3]};
            }
        }
        case ValueType::Object:
            if (auto* c = detail::componentOf(*this)) return Value(&c->object());
            return emptyOf(to);
        case ValueType::Component:
            if (auto* r = std::get_if<Ref<Object>>(&s_)) {
                Object* o = r->get();
                if (!o) return emptyOf(to);
                Component* c = nullptr;
                if (to.detail.empty()) {
                    // Without a component type to look for, the object's first component is taken,
                    // if it has one.
                    c = o->components().empty() ? nullptr : o->components().front().get();
                } else {
                    c = o->componentByTypeName(to.detail);
                }
                return c ? Value(c->ref()) : emptyOf(to);
            }
            return emptyOf(to);
        default: return emptyOf(to);
    }
}

// Text for showing, not for reading back: list entries are joined by commas without quotes, so a
// list of "a,b" and a list of "a" and "b" give the same text.
std::string Value::toText() const {
    std::string out;
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            auto vec = [&](std::initializer_list<float> fs) {
                out += '(';
                bool first = true;
                for (float f : fs) {
                    if (!first) out += ", ";
                    first = false;
                    appendTextFloat(out, f, true);
                }
                out += ')';
            };
            // None leaves the text empty, while a null reference or an asset without a path gives
            // "null".
            if constexpr (std::is_same_v<V, std::monostate>) {
            } else if constexpr (std::is_same_v<V, bool>) out = v ? "true" : "false";
            else if constexpr (std::is_same_v<V, int32_t> || std::is_same_v<V, int64_t> ||
                               std::is_same_v<V, uint32_t>)
                appendInt(out, v);
            else if constexpr (std::is_same_v<V, float>) appendTextFloat(out, v, true);
            else if constexpr (std::is_same_v<V, double>) appendTextFloat(out, v, false);
            else if constexpr (std::is_same_v<V, std::string>) out = v;
            else if constexpr (std::is_same_v<V, std::shared_ptr<StringList>>) {
                for (size_t k = 0; k < v->size(); ++k) {
                    if (k) out += ',';
                    out += (*v)[k];
                }
            } else if constexpr (std::is_same_v<V, Vec2>) vec({v.x, v.y});
            else if constexpr (std::is_same_v<V, Vec3>) vec({v.x, v.y, v.z});
            else if constexpr (std::is_same_v<V, Vec4>) vec({v.x, v.y, v.z, v.w});
            else if constexpr (std::is_same_v<V, Quat>) vec({v.x, v.y, v.z, v.w});
            else if constexpr (std::is_same_v<V, Color>) vec({v.r, v.g, v.b, v.a});
            else if constexpr (std::is_same_v<V, Rect>) vec({v.x, v.y, v.width, v.height});
            else if constexpr (std::is_same_v<V, Bounds>)
                vec({v.center.x, v.center.y, v.center.z, v.extents.x, v.extents.y, v.extents.z});
            else if constexpr (std::is_same_v<V, Ray>)
                vec({v.origin.x, v.origin.y, v.origin.z, v.direction.x, v.direction.y, v.direction.z});
            else if constexpr (std::is_same_v<V, LayerMask>) appendInt(out, v.value);
            else if constexpr (std::is_same_v<V, CurveKey>) vec({v.time, v.value, v.inTangent, v.outTangent});
            else if constexpr (std::is_same_v<V, EnumValue>) {
                const EnumInfo* e = findEnum(v.type);
                // convert() lets numbers into an enum that have no member there; those are written
                // as digits.
                if (e && v.value >= 0 && static_cast<size_t>(v.value) < e->members.size())
                    out = e->members[static_cast<size_t>(v.value)];
                else
                    appendInt(out, v.value);
            } else if constexpr (std::is_same_v<V, Ref<Object>>) {
                Object* o = v.get();
                out = o ? o->name() : "null";
            } else if constexpr (std::is_same_v<V, Ref<Component>>) {
                Component* c = v.get();
                out = c ? c->object().name() + " (" + std::string(c->typeName()) + ")" : "null";
            } else if constexpr (std::is_same_v<V, AssetRef>) {
                out = v.path.empty() ? "null" : v.path;
            }
        },
        s_);
    return out;
}

// --- JSON ---

void appendJsonString(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    size_t run = 0;  // start of the current stretch that needs no escape
    for (size_t k = 0; k < s.size(); ++k) {
        // Bytes of UTF-8 text above 0x7f would be negative in a signed char, fall below 0x20 and
        // be escaped one by one. As unsigned values they are copied unchanged.
        unsigned char c = static_cast<unsigned char>(s[k]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Copies the pending stretch in one piece and starts the next one after the escaped
        // character. For a"b the a goes out here, then the escaped quote, and the b after the
        // loop.
        out.append(s.data() + run, k - run);
        run = k + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

// The type is not written, so reading the value back needs its TypeSpec. Object and component
// references become null whatever they point to, and enums go out as numbers, not as member names.
void appendValueJson(std::string& out, const Value& value) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate> || std::is_same_v<V, Ref<Object>> ||
                          std::is_same_v<V, Ref<Component>>)
                out += "null";
            else if constexpr (std::is_same_v<V, bool>) out += v ? "true" : "false";
            else if constexpr (std::is_same_v<V, int32_t> || std::is_same_v<V, int64_t> ||
                               std::is_same_v<V, uint32_t>)
                appendInt(out, v);
            else if constexpr (std::is_same_v<V, float>) appendFloat(out, v, true);
            else if constexpr (std::is_same_v<V, double>) appendFloat(out, v, false);
            else if constexpr (std::is_same_v<V, std::string>) appendJsonString(out, v);
            else if constexpr (std::is_same_v<V, std::shared_ptr<StringList>>) {
                out += '[';
                for (size_t k = 0; k < v->size(); ++k) {
                    if (k) out += ',';
                    appendJsonString(out, (*v)[k]);
                }
                out += ']';
            } else if constexpr (std::is_same_v<V, Vec2>) appendFloats(out, {v.x, v.y});
            else if constexpr (std::is_same_v<V, Vec3>) appendFloats(out, {v.x, v.y, v.z});
            else if constexpr (std::is_same_v<V, Vec4>) appendFloats(out, {v.x, v.y, v.z, v.w});
            else if constexpr (std::is_same_v<V, Quat>) appendFloats(out, {v.x, v.y, v.z, v.w});
            else if constexpr (std::is_same_v<V, Color>) appendFloats(out, {v.r, v.g, v.b, v.a});
            else if constexpr (std::is_same_v<V, Rect>) appendFloats(out, {v.x, v.y, v.width, v.height});
            else if constexpr (std::is_same_v<V, Bounds>)
                appendFloats(out, {v.center.x, v.center.y, v.center.z, v.extents.x, v.extents.y, v.extents.z});
            else if constexpr (std::is_same_v<V, Ray>)
                appendFloats(out, {v.origin.x, v.origin.y, v.origin.z, v.direction.x, v.direction.y,
                                   v.direction.z});
            else if constexpr (std::is_same_v<V, LayerMask>) appendInt(out, v.value);
            else if constexpr (std::is_same_v<V, CurveKey>)
                appendFloats(out, {v.time, v.value, v.inTangent, v.outTangent});
            else if constexpr (std::is_same_v<V, EnumValue>) appendInt(out, v.value);
            else if constexpr (std::is_same_v<V, AssetRef>) {
                // Only the path is written, not the loaded asset. null is the form that
                // valueFromJson() reads as "no asset".
                if (v.path.empty()) out += "null";
                else appendJsonString(out, v.path);
            }
        },
        value.storage());
}

json valueToJson(const Value& v) {
    // Writing the text and parsing it again keeps the rules for floats, references and empty
    // assets in appendValueJson() alone.
    std::string s;
    appendValueJson(s, v);
    json j = json::parse(s, nullptr, false);
    if (!j.is_discarded()) return j;
    // A text that is not valid UTF-8 (a save edited by hand): its bytes go
    // through as they are, and a dump writes them as replacement characters.
    if (const auto* t = std::get_if<std::string>(&v.storage())) return *t;
    if (const StringList* l = v.list()) return *l;
    if (const auto* a = std::get_if<AssetRef>(&v.storage())) return a->path;
    // The other kinds write only numbers, brackets and fixed words, so their text has already been
    // parsed above.
    return nullptr;
}

// Takes JSON strictly by type, without the conversions of convert(): the text "5" is no int. On
// false, `why` holds the reason, and `out` may already have changed, as when an object path is
// found but the object lacks the component.
bool valueFromJson(const json& j, const TypeSpec& t, const ValueContext& ctx, Value& out,
                   std::string& why) {
    auto wrongType = [&](const char* expected) {
        why = std::string("expected ") + expected + " for a " + t.name();
        return false;
    };
    switch (t.kind) {
        case ValueType::None:
            // "any": the value's type follows its JSON form.
            if (j.is_null()) out = {};
            else if (j.is_boolean()) out = j.get<bool>();
            else if (j.is_number_integer() && j >= std::numeric_limits<int32_t>::min() &&
                     j <= std::numeric_limits<int32_t>::max())
                out = j.get<int32_t>();
            else if (j.is_number()) {
                // Whole numbers outside int32_t also come here and become floats, with the
                // precision of a float: 4294967295 is read as 4294967296.0f.
                if (overflowsFloat(j.get<double>())) {
                    why = "number out of range for a float";
                    return false;
                }
                out = j.get<float>();
            } else if (j.is_string()) out = j.get<std::string>();
            else return valueFromJson(j, {ValueType::List, {}}, ctx, out, why);
            return true;
        case ValueType::Bool:
            if (!j.is_boolean()) return wrongType("true or false");
            out = j.get<bool>();
            return true;
        case ValueType::Int:
        case ValueType::Int64:
        case ValueType::UInt:
        case ValueType::LayerMask: {
            if (!j.is_number_integer()) return wrongType("a whole number");
            // The lower bound is 0 for uint and layermask, which is what refuses negative numbers
            // for them.
            int64_t lo = t.kind == ValueType::Int     ? std::numeric_limits<int32_t>::min()
                         : t.kind == ValueType::Int64 ? std::numeric_limits<int64_t>::min()
                                                      : 0;
            uint64_t hi = t.kind == ValueType::Int     ? std::numeric_limits<int32_t>::max()
                          : t.kind == ValueType::Int64 ? std::numeric_limits<int64_t>::max()
                                                       : std::numeric_limits<uint32_t>::max();
            // The JSON library parses whole numbers without a minus sign as unsigned. Read as
            // int64_t, 18446744073709551615 would turn into -1 and pass the range test, so these
            // are compared as uint64_t.
            if (j.is_number_unsigned()) {
                uint64_t u = j.get<uint64_t>();
                if (u > hi) { why = "number out of range for a " + t.name(); return false; }
                if (t.kind == ValueType::Int) out = static_cast<int32_t>(u);
                else if (t.kind == ValueType::Int64) out = static_cast<int64_t>(u);
                else if (t.kind == ValueType::UInt) out = static_cast<uint32_t>(u);
                else out = LayerMask{static_cast<uint32_t>(u)};
                return true;
            }
            // Reached by negative numbers and by signed ones that code has put into the json,
            // which is why the upper bound is tested again. The test for i > 0 comes first because
            // a negative i cast to uint64_t would look huge.
            int64_t i = j.get<int64_t>();
            if (i < lo || (i > 0 && static_cast<uint64_t>(i) > hi)) {
                why = "number out of range for a " + t.name();
                return false;
            }
            if (t.kind == ValueType::Int) out = static_cast<int32_t>(i);
            else if (t.kind == ValueType::Int64) out = i;
            else if (t.kind == ValueType::UInt) out = static_cast<uint32_t>(i);
            else out = LayerMask{static_cast<uint32_t>(i)};
            return true;
        }
        case ValueType::Float:
        case ValueType::Double: {
            double d;
            if (!readFloatJson(j, d)) return wrongType("a number");
            if (t.kind == ValueType::Float && overflowsFloat(d)) {
                why = "number out of range for a float";
                return false;
            }
            if (t.kind == ValueType::Float) out = static_cast<float>(d);
            else out = d;
            return true;
        }
        case ValueType::String:
            if (!j.is_string()) return wrongType("a text");
            out = j.get<std::string>();
            return true;
        case ValueType::List: {
            if (!j.is_array()) return wrongType("a list of texts");
            // Filled completely before `out` is set, so a bad item leaves `out` as it was.
            auto l = std::make_shared<StringList>();
            l->reserve(j.size());
            for (size_t k = 0; k < j.size(); ++k) {
                if (!j[k].is_string()) {
                    why = "item " + std::to_string(k) + " of the list is not a text";
                    return false;
                }
                l->push_back(j[k].get<std::string>());
            }
            out = Value(std::move(l));
            return true;
        }
        case ValueType::Vec2: {
            float f[2];
            if (!readFloatsJson(j, 2, f, why)) return false;
            out = Vec2{f[0], f[1]};
            return true;
        }
        case ValueType::Vec3: {
            // z keeps this 0 when only two numbers are given: [3, 4] becomes (3, 4, 0).
            float f[3] = {0, 0, 0};
            // Content for a 2D game often leaves z out.
            if (!(j.is_array() && j.size() == 2 ? readFloatsJson(j, 2, f, why) : readFloatsJson(j, 3, f, why)))
                return false;
            out = Vec3{f[0], f[1], f[2]};
            return true;
        }
        case ValueType::Vec4: {
            float f[4];
            if (!readFloatsJson(j, 4, f, why)) return false;
            out = Vec4{f[0], f[1], f[2], f[3]};
            return true;
        }
        case ValueType::Quat: {
            // Four numbers are the quaternion itself; one or three are Euler
            // degrees, as scene content writes rotations.
            float f[4];
            if (j.is_number()) {
                // Wrapping the lone number in a list sends it through the same range check as the
                // others. It becomes the third Euler angle, with the first two at 0.
                if (!readFloatsJson(json::array({j}), 1, f, why)) return false;
                out = Quat::euler(0, 0, f[0]);
                return true;
            }
            if (j.is_array() && j.size() == 3) {
                if (!readFloatsJson(j, 3, f, why)) return false;
                out = Quat::euler(f[0], f[1], f[2]);
                return true;
            }
            if (!readFloatsJson(j, 4, f, why)) return false;
            out = Quat{f[0], f[1], f[2], f[3]};
            return true;
        }
        case ValueType::Color: {
            Color c;
            if (j.is_string()) {
                if (!readHexColor(j.get_ref<const std::string&>(), c))
                    return wrongType("\"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
                out = c;
                return true;
            }
            // Alpha keeps this 1 when only three numbers are given: [1, 0.5, 0] becomes (1, 0.5,
            // 0, 1). The components are not limited to the range 0 to 1.
            float f[4] = {1, 1, 1, 1};
            if (!(j.is_array() && j.size() == 3 ? readFloatsJson(j, 3, f, why) : readFloatsJson(j, 4, f, why)))
                return false;
            out = Color{f[0], f[1], f[2], f[3]};
            return true;
        }
        case ValueType::Rect: {
            float f[4];
            if (!readFloatsJson(j, 4, f, why)) return false;
            out = Rect{f[0], f[1], f[2], f[3]};
            return true;
        }
        case ValueType::Bounds:
        case ValueType::Ray: {
            float f[6];
            if (!readFloatsJson(j, 6, f, why)) return false;
            if (t.kind == ValueType::Bounds) out = Bounds{{f[0], f[1], f[2]}, {f[3], f[4], f[5]}};
            else out = Ray{{f[0], f[1], f[2]}, {f[3], f[4], f[5]}};
            return true;
        }
        case ValueType::CurveKey: {
            float f[4];
            if (!readFloatsJson(j, 4, f, why)) return false;
            out = CurveKey{f[0], f[1], f[2], f[3]};
            return true;
        }
        case ValueType::Enum: {
            const EnumInfo* e = findEnum(t.detail);
            if (j.is_number_integer()) {
                int64_t lo, hi;
                enumNumberRange(t.detail, lo, hi);
                // hi + 1 stands for "too large". Casting such an unsigned number to int64_t could
                // make it negative, and 18446744073709551615 would pass as -1 for an enum without
                // members. hi is never negative, so its own cast to unsigned keeps its value.
                int64_t i = j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(hi) ? hi + 1
                                                                                                    : j.get<int64_t>();
                if (i < lo || i > hi) {
                    why = "number out of range for a " + t.name();
                    return false;
                }
                out = EnumValue{t.detail, static_cast<int>(i)};
                return true;
            }
            // Names can be looked up only in a registered enum, and must match exactly, case
            // included. For an unknown enum only numbers are read.
            if (j.is_string() && e) {
                const auto& s = j.get_ref<const std::string&>();
                for (size_t k = 0; k < e->members.size(); ++k)
                    if (e->members[k] == s) {
                        out = EnumValue{t.detail, static_cast<int>(k)};
                        return true;
                    }
                why = "'" + s + "' is not a member of " + t.detail;
                return false;
            }
            return wrongType("a member name or number");
        }
        case ValueType::Object:
        case ValueType::Component: {
            if (j.is_null()) {
                out = Value::emptyOf(t);
                return true;
            }
            if (!j.is_string()) return wrongType("an object path or null");
            if (!ctx.scene) {
                // Outside scene content there is nothing to resolve a path in.
                out = Value::emptyOf(t);
                return true;
            }
            try {
                Object* o = readObjectPath(j, *ctx.scene);
                out = Value(o);
                if (t.kind == ValueType::Component) {
                    // The path names an object, and convert() picks the component of the wanted
                    // type on it. An empty result means that the object has none, which is an
                    // error here rather than a null reference.
                    out = out.convert(t);
                    if (!detail::componentOf(out)) {
                        why = "object '" + j.get<std::string>() + "' has no " +
                              (t.detail.empty() ? std::string("component") : t.detail);
                        return false;
                    }
                }
                return true;
            } catch (const FieldError& e) {
                why = e.what();
                return false;
            }
        }
        case ValueType::Asset: {
            const AssetTypeInfo* info = findAssetType(t.detail);
            AssetRef a;
            if (info) a.cppType = info->cppType;
            if (j.is_null()) {
                out = a;
                return true;
            }
            if (!j.is_string()) return wrongType("a content path or null");
            a.path = j.get<std::string>();
            // Without assets in the context, or for an unregistered type, only the path is stored
            // and nothing is loaded.
            if (ctx.assets && info) {
                try {
                    a.asset = info->load(*ctx.assets, a.path);
                } catch (const std::exception& e) {
                    // A type marked mayFail turns a load error into a log entry and keeps the
                    // reference with its path but no asset. For other types the error fails the
                    // read.
                    if (!info->mayFail) {
                        why = e.what();
                        return false;
                    }
                    logError(std::string("left empty: ") + e.what());
                }
            }
            out = std::move(a);
            return true;
        }
    }
    why = "unknown type";
    return false;
}

}  // namespace clamber
