// Boxed values: what blackboard variables, graph ports and signal arguments
// carry.
//
// A Value holds one value of a ValueType, or nothing (None). The types are
// the ones content can name:
//
//   name        C++ type            JSON form (content and saved text)
//   bool        bool                true
//   int         int32_t             3
//   float       float               0.5         ("NaN", "Infinity", "-Infinity")
//   string      std::string         "text"
//   list        StringList          ["a", "b"]  (a list of strings, shared)
//   vec2        Vec2                [x, y]
//   vec3        Vec3                [x, y, z]
//   vec4        Vec4                [x, y, z, w]
//   quat        Quat                [x, y, z, w]
//   color       Color               [r, g, b, a] or "#rrggbb(aa)"
//   rect        Rect                [x, y, width, height]
//   bounds      Bounds              [cx, cy, cz, ex, ey, ez] (centre, half sizes)
//   ray         Ray                 [ox, oy, oz, dx, dy, dz]
//   layermask   LayerMask           7           (bits)
//   curvekey    CurveKey            [time, value, inTangent, outTangent]
//   double      double              0.25
//   int64       int64_t             12
//   uint        uint32_t            12
//   enum:E      EnumValue           "Member" or its number (E registered by
//                                   registerEnum<E>("E"); one that a port or
//                                   Value meets unregistered is registered
//                                   under its C++ name, as are asset types)
//   object      Ref<Object>         null; in scene content an object path
//   component:T Ref<Component>      null (T a registered component type name)
//   asset:A     AssetRef            "content/path" (A registered by
//                                   registerAssetType<A>("A"))
//   any         Value               a port or variable that takes every value
//                                   as it is; read from JSON by its form
//                                   (true, 3, 0.5, "text", ["a"])
//
// Lists are shared: copies of a Value that holds a list refer to the same
// StringList, so a list read from a blackboard is the stored list itself.
// Value::clone() makes an independent copy.
//
// Conversions (Value::as<T>() and Blackboard::get<T>()), for a value of
// another type than T:
//   - numbers (bool, int, float, double, int64, uint, layermask, enum) convert
//     to each other as C++ casts do: float to int truncates toward zero,
//     out-of-range float to int gives 0, any number to bool is "not zero",
//     bool to a number is 0 or 1;
//   - a string converts to a number when the whole text is one ("12", "0.5",
//     "true"/"false" for bool), else to 0 / false;
//   - every value converts to string: its text form (toText);
//   - vec2, vec3, vec4, quat and color convert to each other component by
//     component, dropping extra components and filling missing ones with 0
//     (w of a quat and a of a colour with 1);
//   - a component or object reference converts to object (its object) and
//     an object to component:T (its first component of that type);
//   - to "any" a value stays as it is;
//   - anything else, and None, gives T's empty value: 0, false, "", an empty
//     list (not shared), zero vectors, the identity quaternion, white, null.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/math.h"
#include "engine/scene/object.h"

namespace clamber {

class Assets;
class LoadContext;

using StringList = std::vector<std::string>;

// Physics layer bits.
struct LayerMask {
    uint32_t value = 0;
    constexpr bool operator==(const LayerMask&) const = default;
};

// One key of an animation curve.
struct CurveKey {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
    constexpr bool operator==(const CurveKey&) const = default;
};

// A member of a registered enumeration: its type name and its number.
// Whether a direction or position is the world's or the object's own.
enum class Space { World, Self };

struct EnumValue {
    std::string type;
    int value = 0;
    bool operator==(const EnumValue&) const = default;
};

// A loaded content asset with its path and C++ type.
struct AssetRef {
    std::shared_ptr<void> asset;
    std::type_index cppType = typeid(void);
    std::string path;
    bool operator==(const AssetRef& o) const { return asset == o.asset && cppType == o.cppType; }
};

// In the order of the Value's alternatives. None is also the type "any".
enum class ValueType : uint8_t {
    None, Bool, Int, Float, String, List, Vec2, Vec3, Vec4, Quat, Color, Rect, Bounds, Ray,
    LayerMask, CurveKey, Double, Int64, UInt, Enum, Object, Component, Asset
};

// A full type: the kind plus, for enum, component and asset, the name of the
// enumeration, component type or asset type ("SpiralMode", "Blackboard",
// "AudioClip"). Written as in the table above: "int", "enum:SpiralMode".
struct TypeSpec {
    ValueType kind = ValueType::None;
    std::string detail;
    bool operator==(const TypeSpec&) const = default;
    std::string name() const;
    // Parses a type name; false if it names no known type (unknown
    // enumerations, component and asset types count as unknown).
    static bool parse(std::string_view name, TypeSpec& out);
};

std::string_view valueTypeName(ValueType t);

class Value {
public:
    using Storage = std::variant<std::monostate, bool, int32_t, float, std::string,
                                 std::shared_ptr<StringList>, Vec2, Vec3, Vec4, Quat, Color, Rect,
                                 Bounds, Ray, LayerMask, CurveKey, double, int64_t, uint32_t,
                                 EnumValue, Ref<Object>, Ref<Component>, AssetRef>;

    Value() = default;
    Value(bool v) : s_(v) {}                     // NOLINT: values box implicitly
    Value(int32_t v) : s_(v) {}                  // NOLINT
    Value(float v) : s_(v) {}                    // NOLINT
    Value(double v) : s_(v) {}                   // NOLINT
    Value(int64_t v) : s_(v) {}                  // NOLINT
    Value(uint32_t v) : s_(v) {}                 // NOLINT
    Value(const char* v) : s_(std::string(v)) {} // NOLINT
    Value(std::string v) : s_(std::move(v)) {}   // NOLINT
    Value(std::string_view v) : s_(std::string(v)) {}  // NOLINT
    Value(StringList v) : s_(std::make_shared<StringList>(std::move(v))) {}  // NOLINT
    Value(std::shared_ptr<StringList> v) : s_(v ? std::move(v) : std::make_shared<StringList>()) {}  // NOLINT
    Value(Vec2 v) : s_(v) {}                     // NOLINT
    Value(Vec3 v) : s_(v) {}                     // NOLINT
    Value(Vec4 v) : s_(v) {}                     // NOLINT
    Value(Quat v) : s_(v) {}                     // NOLINT
    Value(Color v) : s_(v) {}                    // NOLINT
    Value(Rect v) : s_(v) {}                     // NOLINT
    Value(Bounds v) : s_(v) {}                   // NOLINT
    Value(Ray v) : s_(v) {}                      // NOLINT
    Value(LayerMask v) : s_(v) {}                // NOLINT
    Value(CurveKey v) : s_(v) {}                 // NOLINT
    Value(EnumValue v) : s_(std::move(v)) {}     // NOLINT
    Value(Ref<Object> v) : s_(std::move(v)) {}   // NOLINT
    // Object*, Transform* (as its object) or a component pointer; null gives
    // a null reference. Other pointers do not box (no silent bool).
    template <class P>
    Value(P* p);                                 // NOLINT
    Value(Ref<Component> v) : s_(std::move(v)) {}  // NOLINT
    Value(AssetRef v) : s_(std::move(v)) {}      // NOLINT
    // A member of an enumeration registered with registerEnum.
    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    Value(E e);                                  // NOLINT

    ValueType type() const { return static_cast<ValueType>(s_.index()); }
    // Type with its detail (enum name, component type, asset type).
    TypeSpec spec() const;
    bool isNone() const { return s_.index() == 0; }

    // The value as T under the conversion rules above. T is one of the C++
    // types of the table, a registered enumeration, a component class T*
    // (registered or not; through Ref<Component> or an object), Transform*,
    // Object* or std::shared_ptr<A> of a registered asset type.
    template <class T>
    T as() const;

    // The stored list, or null when this is not a list. Changing it changes
    // every Value (and blackboard variable) that shares it.
    StringList* list() const;
    // Converted to another type; an empty value of `to` when no rule fits.
    Value convert(const TypeSpec& to) const;
    // The same value with a list of its own.
    Value clone() const;
    // Text form: "3", "0.5", "true", "a,b" for lists, "(1, 2)" for vectors,
    // the member name for enumerations, the object's name, the asset path.
    std::string toText() const;

    // Same type and equal contents (lists by contents).
    bool operator==(const Value& o) const;

    const Storage& storage() const { return s_; }
    Storage& storage() { return s_; }

    // The empty value of a type: 0, false, "", a new empty list, zero
    // vectors, the identity quaternion, white, null references.
    static Value emptyOf(const TypeSpec& t);

private:
    Storage s_;
};

// --- JSON form ---

// Where object paths and asset paths in content are resolved; both may be
// null (saved text: objects load as null, assets as null).
struct ValueContext {
    Assets* assets = nullptr;
    LoadContext* scene = nullptr;
};
// Writes the JSON form of a value (objects and components as null).
nlohmann::json valueToJson(const Value& v);
// Reads the JSON form of a value of type t; false with a reason when the
// text does not fit the type.
bool valueFromJson(const nlohmann::json& j, const TypeSpec& t, const ValueContext& ctx, Value& out,
                   std::string& why);
// Appends the compact JSON form of a value to out (the fast path of saving).
void appendValueJson(std::string& out, const Value& v);
void appendJsonString(std::string& out, std::string_view s);

// --- enumerations, component and asset types known to values ---

struct EnumInfo {
    std::string name;
    std::vector<std::string> members;
    std::type_index cppType = typeid(void);
};
struct AssetTypeInfo {
    std::string name;
    std::type_index cppType = typeid(void);
    std::function<std::shared_ptr<void>(Assets&, const std::string&)> load;
    bool mayFail = false;  // AssetMayFail: a value that fails to load stays empty, with an error logged
};

// True when a rule above converts a value of type `from` into `to`, so that
// an output of one may feed an input of the other ("any" on either side
// always may). A graph file that connects ports with no rule between their
// types fails to load.
bool convertible(const TypeSpec& from, const TypeSpec& to);

// True for a finite number beyond the float range: a float value refuses it
// (NaN and the infinities are values of their own, written as texts).
bool overflowsFloat(double d);
// The numbers that an enumeration takes: its members' where it names them,
// else any int.
void enumNumberRange(std::string_view enumName, int64_t& lo, int64_t& hi);

void registerEnumInfo(EnumInfo info);
const EnumInfo* findEnum(std::string_view name);
const EnumInfo* findEnum(std::type_index type);
void registerAssetTypeInfo(AssetTypeInfo info);
const AssetTypeInfo* findAssetType(std::string_view name);
const AssetTypeInfo* findAssetType(std::type_index type);

// Makes enumeration E known by name; its members come from EnumNames<E>
// (engine/scene/content.h) when given, else only numbers are accepted.
template <class E>
void registerEnum(std::string name);
// Makes asset type A (loaded with Assets::load<A>) known by name.
template <class A>
void registerAssetType(std::string name);

}  // namespace clamber

#include "engine/graph/value_impl.h"
