// Scene objects, their transforms and their components.
//
// An Object is a named node of a scene: a tag, an active flag, a transform in
// a parent/child hierarchy and a list of components. Objects and components
// are owned by the World. Destroying one is deferred to the end of the frame;
// from then on every Ref to it tests as absent.
//
// Lifecycle of a component (all hooks are optional overrides):
//   onCreate      once, when its object is first active in the hierarchy
//   onEnable      each time it becomes enabled and active in the hierarchy
//   onStart       once, before its first onFixedUpdate or onUpdate
//   onFixedUpdate every physics step (0.02 s of game time)
//   onUpdate      every frame; onLateUpdate after every update and routine
//   onDisable     each time it stops being enabled and active
//   onDestroy     once, at the end of the frame it was destroyed in
// Physics and visibility reports, application pause and quit are delivered
// to the components of the objects concerned. docs/frame.md gives the order
// of everything within one frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/scene/math.h"

namespace clamber {

class World;
class Object;
class Component;
class Routine;
struct RoutineId;
struct Collision;  // defined by the physics facility
class Collider;    // defined by the physics facility

// A checked reference: a plain pointer plus a token that tells whether the
// target still lives. Copyable, cheap, never dangling.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT
    Ref(T* p, std::weak_ptr<bool> alive) : ptr_(p), alive_(std::move(alive)) {}
    template <class U>
    Ref(const Ref<U>& o) : ptr_(o.raw()), alive_(o.token()) {}  // NOLINT: upcast

    T* get() const {
        if (!ptr_) return nullptr;
        auto a = alive_.lock();
        return a && *a ? ptr_ : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { ptr_ = nullptr; alive_.reset(); }

    T* raw() const { return ptr_; }
    const std::weak_ptr<bool>& token() const { return alive_; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<bool> alive_;
};

// Position, rotation and scale of an object relative to its parent.
class Transform {
public:
    explicit Transform(Object& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    Object& object() const { return owner_; }

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q);
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 deg) { setLocalRotation(Quat::euler(deg)); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);

    Vec3 position() const;  // world
    void setPosition(Vec3 p);
    Quat rotation() const;  // world
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 deg) { setRotation(Quat::euler(deg)); }
    Vec3 lossyScale() const;  // world scale, ignoring skew

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
    Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
    void translate(Vec3 d) { setPosition(position() + d); }

    // Hierarchy. keepWorld keeps the world position, rotation and scale;
    // otherwise the local values are kept and the world ones change.
    Transform* parent() const { return parent_; }
    void setParent(Transform* p, bool keepWorld = true);
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    const std::vector<Transform*>& children() const { return children_; }
    int siblingIndex() const;
    void setSiblingIndex(int i);
    void setAsLastSibling() { setSiblingIndex(1 << 30); }
    void setAsFirstSibling() { setSiblingIndex(0); }
    Transform* root();
    // Child by name, or by path "a/b/c" below this transform.
    Transform* find(std::string_view path) const;
    bool isChildOf(const Transform* t) const;

    // Incremented on every change of this transform's own values; the
    // physics layer uses it to see when content moved a body by hand.
    uint32_t changeStamp() const { return stamp_; }

private:
    friend class Object;
    friend class World;
    // A set of the own values; `changed` is false when it wrote what was
    // there, which leaves the world values cached below valid.
    void touch(bool changed = true) {
        ++stamp_;
        if (changed) invalidateWorld();
    }
    // Marks the world values of this transform and everything below it as
    // stale. A stale transform's children are always stale too, so the walk
    // stops at the first one already marked.
    void invalidateWorld();
    // Works out the world values from the parent's (cached) ones.
    void updateWorld() const;
    Object& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::one();
    uint32_t stamp_ = 0;
    // World position, rotation and scale, valid while worldStale_ is false.
    mutable Vec3 worldPosition_;
    mutable Quat worldRotation_;
    mutable Vec3 worldScale_ = Vec3::one();
    mutable bool worldStale_ = true;
};

// Base of everything that can sit on an object.
class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& object() const { return *object_; }
    Transform& transform() const;
    World& world() const;
    const std::string& tag() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    // False once destroyed (at the end of the frame of the destroy call).
    bool alive() const { return *alive_; }
    bool destroying() const { return destroying_; }  // destroy called, end of frame pending

    // The registered type name ("SpriteRenderer"), or "" if unregistered.
    std::string_view typeName() const;

    template <class T = Component>
    Ref<T> ref() { return Ref<T>(static_cast<T*>(this), alive_); }

    // Routines owned by this component; they end with it.
    RoutineId startRoutine(Routine r);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // Text that an automation dump shows for this component (text labels).
    virtual const std::string* dumpText() const { return nullptr; }

    // --- lifecycle hooks ---
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onFixedUpdate() {}
    virtual void onUpdate() {}
    virtual void onLateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onContactBegin(const Collision&) {}
    virtual void onContactStay(const Collision&) {}
    virtual void onContactEnd(const Collision&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onBecameInvisible() {}
    virtual void onBecameVisible() {}
    virtual void onApplicationPause(bool) {}
    virtual void onApplicationQuit() {}

private:
    friend class Object;
    friend class World;
    Object* object_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false;  // enabled, active in hierarchy and onEnable delivered
    bool listed_ = false;  // in the world's update list
    bool destroying_ = false;
};

class Object {
public:
    Object(World& world, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    World& world() const { return world_; }
    uint64_t id() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Object* parentObject() const;
    // Names from the scene root down, joined by "/".
    std::string path() const;

    // False once destroyed (at the end of the frame of the destroy call).
    bool alive() const { return *alive_; }
    bool destroying() const { return destroying_; }  // destroy called, end of frame pending
    Ref<Object> ref() { return Ref<Object>(this, alive_); }

    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* p = c.get();
        attach(std::move(c));
        return p;
    }
    Component* attach(std::unique_ptr<Component> c);

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto p = dynamic_cast<T*>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto p = dynamic_cast<T*>(c.get())) out.push_back(p);
        return out;
    }
    // Depth first through this object and its descendants.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            if (auto p = getComponent<T>()) return p;
        for (Transform* t : transform_.children())
            if (auto p = t->object().getComponentInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy_)
            for (auto* p : getComponents<T>()) out.push_back(p);
        for (Transform* t : transform_.children())
            t->object().getComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Object* o = this; o; o = o->parentObject())
            if (auto p = o->getComponent<T>()) return p;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* componentByTypeName(std::string_view type) const;
    // Part of the world: created in it or adopted, not a detached build.
    bool registered() const { return registered_; }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    void refreshActiveInHierarchy();

    World& world_;
    uint64_t id_;
    std::string name_;
    std::string tag_ = "Untagged";
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool registered_ = false;  // part of the world (not a detached build)
    bool persistent_ = false;  // survives scene loads
    bool destroying_ = false;
};

}  // namespace clamber
