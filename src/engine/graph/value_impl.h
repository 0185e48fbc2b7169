// Template parts of value.h; include value.h, not this.
#pragma once

#include <array>
#include <type_traits>

#include "engine/scene/content.h"

namespace clamber {

namespace detail {

// The general case is false and has no Element member. Element exists only in the shared_ptr
// specialisation below, so code may name it only inside a branch that has already tested value, as
// typeSpecOf() and as() do.
template <class T>
struct IsSharedPtr : std::false_type {};
template <class A>
struct IsSharedPtr<std::shared_ptr<A>> : std::true_type {
    using Element = A;
};

// Which ValueType a C++ type of the variant maps to, or None.
template <class T>
constexpr ValueType plainKind() {
    // The types must match exactly, so callers strip const and references first. A list has two
    // C++ forms, by value and behind a shared_ptr, and both give List. Raw Object and component
    // pointers fall through to None here, and typeSpecOf() deals with them itself.
    if constexpr (std::is_same_v<T, bool>) return ValueType::Bool;
    else if constexpr (std::is_same_v<T, int32_t>) return ValueType::Int;
    else if constexpr (std::is_same_v<T, float>) return ValueType::Float;
    else if constexpr (std::is_same_v<T, std::string>) return ValueType::String;
    else if constexpr (std::is_same_v<T, StringList>) return ValueType::List;
    else if constexpr (std::is_same_v<T, std::shared_ptr<StringList>>) return ValueType::List;
    else if constexpr (std::is_same_v<T, Vec2>) return ValueType::Vec2;
    else if constexpr (std::is_same_v<T, Vec3>) return ValueType::Vec3;
    else if constexpr (std::is_same_v<T, Vec4>) return ValueType::Vec4;
    else if constexpr (std::is_same_v<T, Quat>) return ValueType::Quat;
    else if constexpr (std::is_same_v<T, Color>) return ValueType::Color;
    else if constexpr (std::is_same_v<T, Rect>) return ValueType::Rect;
    else if constexpr (std::is_same_v<T, Bounds>) return ValueType::Bounds;
    else if constexpr (std::is_same_v<T, Ray>) return ValueType::Ray;
    else if constexpr (std::is_same_v<T, LayerMask>) return ValueType::LayerMask;
    else if constexpr (std::is_same_v<T, CurveKey>) return ValueType::CurveKey;
    else if constexpr (std::is_same_v<T, double>) return ValueType::Double;
    else if constexpr (std::is_same_v<T, int64_t>) return ValueType::Int64;
    else if constexpr (std::is_same_v<T, uint32_t>) return ValueType::UInt;
    else if constexpr (std::is_same_v<T, EnumValue>) return ValueType::Enum;
    else if constexpr (std::is_same_v<T, Ref<Object>>) return ValueType::Object;
    else if constexpr (std::is_same_v<T, Ref<Component>>) return ValueType::Component;
    else if constexpr (std::is_same_v<T, AssetRef>) return ValueType::Asset;
    else return ValueType::None;
}

std::string enumNameOf(std::type_index t);
// The C++ name without namespaces ("clamber::Ease" gives "Ease").
std::string shortTypeName(std::type_index t);
std::string assetNameOf(std::type_index t);
std::string componentNameOf(std::type_index t);
Object* objectOf(const Value& v);
Component* componentOf(const Value& v);

// Types used by ports before anyone registered them get their C++ name, so
// a node's enumeration or asset input never silently loses its type.
template <class E>
std::string ensureEnum() {
    // Registers only when the type is unknown, so a name given by an earlier registration is kept.
    if (!findEnum(std::type_index(typeid(E)))) registerEnum<E>(shortTypeName(typeid(E)));
    return enumNameOf(typeid(E));
}
template <class A>
std::string ensureAsset() {
    // Registering instantiates the loader, so A must be a type that Assets::load accepts.
    if (!findAssetType(std::type_index(typeid(A)))) registerAssetType<A>(shortTypeName(typeid(A)));
    return assetNameOf(typeid(A));
}

}  // namespace detail

// The TypeSpec of a C++ type (for ports declared from C++): the plain types
// of the table, registered enumerations, component classes (T*), Object*,
// Transform* (as object) and shared_ptr of registered asset types.
template <class T>
TypeSpec typeSpecOf() {
    using U = std::remove_cvref_t<T>;
    // Value itself maps to None without an error. Without this branch it would fall through to the
    // static_assert at the end.
    if constexpr (std::is_same_v<U, Value>) {
        return {ValueType::None, {}};
    } else if constexpr (detail::plainKind<U>() != ValueType::None) {
        return {detail::plainKind<U>(), {}};
    } else if constexpr (std::is_enum_v<U>) {
        // Asking for the spec can therefore add the enumeration to the registry as a side effect.
        return {ValueType::Enum, detail::ensureEnum<U>()};
    } else if constexpr (std::is_same_v<U, Object*> || std::is_same_v<U, Transform*>) {
        // Tested before the component branch, so Transform* is described as an object whatever its
        // base class is.
        return {ValueType::Object, {}};
    } else if constexpr (std::is_pointer_v<U> &&
                         std::is_base_of_v<Component, std::remove_pointer_t<U>>) {
        return {ValueType::Component, detail::componentNameOf(typeid(std::remove_pointer_t<U>))};
    } else if constexpr (detail::IsSharedPtr<U>::value) {
        return {ValueType::Asset, detail::ensureAsset<typename detail::IsSharedPtr<U>::Element>()};
    } else {
        // The condition depends on U, so it fails only when this branch is instantiated. A plain
        // false could stop the build for every type.
        static_assert(sizeof(U) == 0, "no value type for this C++ type");
    }
}

// Boxes a pointer as a Ref. A null pointer becomes an empty Ref of the matching kind, so the value
// still says whether it stands for an object or a component. A Transform is stored as its object,
// and as<Transform*>() goes back through that object.
template <class P>
Value::Value(P* p) {
    using U = std::remove_cv_t<P>;
    if constexpr (std::is_same_v<U, Object>) {
        s_ = p ? const_cast<Object*>(p)->ref() : Ref<Object>();
    } else if constexpr (std::is_same_v<U, Transform>) {
        s_ = p ? p->object().ref() : Ref<Object>();
    } else if constexpr (std::is_base_of_v<Component, U>) {
        // The concrete class is dropped here, since each component is stored as Ref<Component>.
        // as<C*>() finds it again with dynamic_cast.
        s_ = p ? const_cast<U*>(p)->template ref<Component>() : Ref<Component>();
    } else {
        static_assert(sizeof(P) == 0, "this pointer type does not box into a Value");
    }
}

template <class E, std::enable_if_t<std::is_enum_v<E>, int>>
Value::Value(E e) : s_(EnumValue{detail::ensureEnum<E>(), static_cast<int>(e)}) {}

// Most branches look for the stored alternative first and convert only when it is absent. Pointer
// and asset requests never convert: they answer null when nothing fits.
template <class T>
T Value::as() const {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, Value>) {
        return *this;
    } else if constexpr (std::is_same_v<U, StringList>) {
        // Returns a copy of the list. Ask for the shared_ptr form to get the stored list itself.
        if (auto* l = list()) return *l;
        return convert({ValueType::List, {}}).template as<StringList>();
    } else if constexpr (std::is_same_v<U, std::shared_ptr<StringList>>) {
        if (auto* p = std::get_if<std::shared_ptr<StringList>>(&s_)) return *p;
        // std::get throws std::bad_variant_access if the conversion gave another alternative,
        // whereas the plain types below fall back to a default value.
        return std::get<std::shared_ptr<StringList>>(convert({ValueType::List, {}}).s_);
    } else if constexpr (detail::plainKind<U>() != ValueType::None) {
        // Asking for float when an int32_t is stored misses here, converts to Float and looks
        // again. If the result still holds no float, the caller gets U{}, which is 0.
        if (auto* p = std::get_if<U>(&s_)) return *p;
        Value c = convert({detail::plainKind<U>(), {}});
        if (auto* p = std::get_if<U>(&c.s_)) return *p;
        return U{};
    } else if constexpr (std::is_enum_v<U>) {
        // Only the number is used; the enumeration name stored beside it is not compared. Values
        // of other kinds go through int32_t, so a stored int 1 becomes static_cast<U>(1).
        if (auto* p = std::get_if<EnumValue>(&s_)) return static_cast<U>(p->value);
        return static_cast<U>(as<int32_t>());
    } else if constexpr (std::is_same_v<U, Object*>) {
        return detail::objectOf(*this);
    } else if constexpr (std::is_same_v<U, Transform*>) {
        Object* o = detail::objectOf(*this);
        return o ? &o->transform() : nullptr;
    } else if constexpr (std::is_pointer_v<U> &&
                         std::is_base_of_v<Component, std::remove_pointer_t<U>>) {
        using C = std::remove_pointer_t<U>;
        // A component of the wrong class does not end the search here, but only a value holding an
        // object goes on to getComponent. A stored component of another class therefore gives
        // null, and its siblings are not searched.
        if (auto* c = detail::componentOf(*this))
            if (auto* p = dynamic_cast<C*>(c)) return p;
        if (auto* r = std::get_if<Ref<Object>>(&s_))
            if (Object* o = r->get()) return o->getComponent<C>();
        return nullptr;
    } else if constexpr (detail::IsSharedPtr<U>::value) {
        using A = typename detail::IsSharedPtr<U>::Element;
        // static_pointer_cast checks nothing at run time, so the recorded type must equal A
        // exactly. Asking for a base class of the stored asset type gives null.
        if (auto* a = std::get_if<AssetRef>(&s_))
            if (a->cppType == std::type_index(typeid(A))) return std::static_pointer_cast<A>(a->asset);
        return nullptr;
    } else {
        static_assert(sizeof(U) == 0, "no conversion to this C++ type");
    }
}

template <class E>
void registerEnum(std::string name) {
    EnumInfo info;
    info.name = std::move(name);
    info.cppType = typeid(E);
    // Without an EnumNames specialisation the enumeration is still registered, with an empty
    // member list.
    if constexpr (HasEnumNames<E>::value)
        for (std::string_view n : EnumNames<E>::names) info.members.emplace_back(n);
    registerEnumInfo(std::move(info));
}

template <class A>
void registerAssetType(std::string name) {
    AssetTypeInfo info;
    info.name = std::move(name);
    info.cppType = typeid(A);
    // Wraps the typed load in one signature shared by all asset types. The shared_ptr<void> still
    // destroys the asset as its real type, and as() casts it back after comparing cppType.
    info.load = [](Assets& assets, const std::string& path) -> std::shared_ptr<void> {
        return assets.template load<A>(path);
    };
    info.mayFail = AssetMayFail<A>::value;
    registerAssetTypeInfo(std::move(info));
}

}  // namespace clamber

namespace clamber {
// Must be visible before anything instantiates EnumNames<Space>, so it stays in this header, where
// every user of the templates sees it.
template <>
struct EnumNames<Space> {
    static constexpr std::array names{"World", "Self"};
};
}  // namespace clamber
