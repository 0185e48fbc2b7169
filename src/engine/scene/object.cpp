/*
 * Computes world transforms lazily from local ones, keeps parent and child links consistent, and
 * passes changes of active and enabled state on to the World. Setters write local values, bump a
 * stamp and mark the subtree stale; world getters then recompute up the parent chain on demand.
 * Active state flows the other way, from an object down to its children. The World is notified
 * only about registered objects, so a tree can be built and arranged detached, without hooks
 * running, until it is adopted.
 */
#include "engine/scene/object.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/scene/content.h"
#include "engine/scene/world.h"

namespace clamber {

// --- Transform ---

namespace {
// Bit for bit, so that -0 for 0 (or a NaN for itself) counts as it should.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

void Transform::setLocalPosition(Vec3 p) {
    const bool changed = !sameBits(p, localPosition_);
    localPosition_ = p;
    // The stamp advances even when the bits match, so a reader of changeStamp() notices a rewrite
    // of the same position while the cached world values stay valid.
    touch(changed);
}

void Transform::setLocalRotation(Quat q) {
    // Normalised before the comparison because the stored value is normalised too; a raw input
    // differing merely in length would otherwise mark the subtree stale.
    q = q.normalized();
    const bool changed = !sameBits(q, localRotation_);
    localRotation_ = q;
    touch(changed);
}

void Transform::setLocalScale(Vec3 s) {
    const bool changed = !sameBits(s, localScale_);
    localScale_ = s;
    touch(changed);
}

void Transform::invalidateWorld() {
    // Stopping here is correct because updateWorld() refreshes the parent before it clears its own
    // flag, so a fresh child never sits below a stale parent.
    if (worldStale_) return;
    worldStale_ = true;
    for (Transform* c : children_) c->invalidateWorld();
}

void Transform::updateWorld() const {
    if (!worldStale_) return;
    if (parent_) {
        // The recursion climbs to the nearest fresh ancestor or the root; the lines below read the
        // parent's cached fields directly and need them current.
        parent_->updateWorld();
        // With an unrotated parent at (10,0,0) of scale 2, local (1,0,0) becomes (12,0,0).
        worldPosition_ = parent_->worldPosition_ +
                         parent_->worldRotation_ * Vec3::scale(parent_->worldScale_, localPosition_);
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        worldScale_ = Vec3::scale(parent_->worldScale_, localScale_);
    } else {
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldStale_ = false;
}

Vec3 Transform::position() const {
    updateWorld();
    return worldPosition_;
}

void Transform::setPosition(Vec3 p) {
    // A parent axis of zero scale maps to local 0, so along that axis the object ends up at the
    // parent's position whatever p asks for.
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p);
}

Quat Transform::rotation() const {
    updateWorld();
    return worldRotation_;
}

void Transform::setRotation(Quat q) {
    // Solves parent * local = q for local, the inverse of the product in updateWorld().
    setLocalRotation(parent_ ? parent_->rotation().inverse() * q : q);
}

Vec3 Transform::lossyScale() const {
    updateWorld();
    return worldScale_;
}

Vec3 Transform::transformPoint(Vec3 local) const {
    updateWorld();
    return worldPosition_ + worldRotation_ * Vec3::scale(worldScale_, local);
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    updateWorld();
    // Undoes transformPoint() in reverse order: translation, then rotation, then scale.
    Vec3 d = worldRotation_.inverse() * (world - worldPosition_);
    Vec3 s = worldScale_;
    auto safe = [](float v, float k) { return std::fabs(k) < 1e-9f ? 0.0f : v / k; };
    return {safe(d.x, s.x), safe(d.y, s.y), safe(d.z, s.z)};
}

void Transform::setParent(Transform* p, bool keepWorld) {
    if (p == parent_) return;
    if (p && (p == this || p->isChildOf(this))) return;  // would make a cycle
    // Read before relinking; afterwards the getters would work from the new parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    if (keepWorld) {
        setPosition(wp);
        setRotation(wr);
        // A world scale of 6 under a parent of scale 2 gives local 3. Where the parent's scale is
        // almost zero, the world scale itself becomes the local one.
        Vec3 ps = p ? p->lossyScale() : Vec3::one();
        auto safe = [](float v, float k) { return std::fabs(k) < 1e-9f ? v : v / k; };
        localScale_ = {safe(ws.x, ps.x), safe(ws.y, ps.y), safe(ws.z, ps.z)};
    }
    // The reads above left the cache fresh for the old parent, so it must be marked stale even
    // when the local values are unchanged.
    touch();
    if (owner_.registered_) owner_.world().hierarchyChanged();
    // Also runs for detached objects, whose active state must follow the new parent before they
    // are adopted.
    owner_.refreshActiveInHierarchy();
}

int Transform::siblingIndex() const {
    if (!parent_) {
        auto roots = owner_.world().roots();
        auto it = std::find(roots.begin(), roots.end(), &owner_);
        // A root that the world does not list, such as one still detached, reports 0.
        return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
    }
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::setSiblingIndex(int i) {
    if (!parent_) return;  // root order is creation order
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    // Clamped after removal, so the huge index of setAsLastSibling() lands at the end: of 4
    // children 3 remain, and 3 is the end position.
    i = std::clamp(i, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + i, this);
    if (owner_.registered_) owner_.world().hierarchyChanged();
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        // Takes the first match and does not back up: with two children "a", where only the second
        // has a "b", "a/b" finds nothing.
        for (Transform* c : t->children_)
            if (c->owner_.name() == part && !c->owner_.destroying()) { next = c; break; }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // An empty path ends here at once and yields this transform, which World::findByPath() relies
    // on for a plain root name.
    return const_cast<Transform*>(t);
}

// Counts a transform as its own child, and gives false for null.
bool Transform::isChildOf(const Transform* t) const {
    for (const Transform* p = this; p; p = p->parent_)
        if (p == t) return true;
    return false;
}

// --- Component ---

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }
const std::string& Component::tag() const { return object_->tag(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // While detached only the flag changes; bringUp() reads it when the object is adopted.
    if (object_ && object_->registered_) object_->world().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_ && object_->activeInHierarchy() && !destroying_;
}

std::string_view Component::typeName() const {
    auto t = Registry::instance().find(std::type_index(typeid(*this)));
    return t ? std::string_view(t->name) : std::string_view{};
}

RoutineId Component::startRoutine(Routine r) { return world().startRoutine(*this, std::move(r)); }
void Component::stopRoutine(RoutineId id) { world().stopRoutine(id); }
void Component::stopAllRoutines() { world().stopAllRoutines(*this); }

// --- Object ---

static std::atomic<uint64_t> g_nextObjectId{1};

Object::Object(World& world, std::string name)
    : world_(world), id_(g_nextObjectId++), name_(std::move(name)), transform_(*this) {}

Object::~Object() {
    *alive_ = false;
    // Tokens go false before the members are destroyed, so a Ref followed from a component's
    // destructor already tests as absent.
    for (auto& c : components_) *c->alive_ = false;
}

void Object::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    refreshActiveInHierarchy();
}

void Object::refreshActiveInHierarchy() {
    Object* p = parentObject();
    bool now = activeSelf_ && (!p || p->activeInHierarchy_);
    // An unchanged value ends the walk, since the descendants depend on it alone. A child with its
    // own flag off therefore shields its subtree when the parent toggles.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (registered_) world_.objectActiveChanged(*this);
    for (Transform* c : transform_.children()) c->object().refreshActiveInHierarchy();
}

Object* Object::parentObject() const {
    return transform_.parent() ? &transform_.parent()->object() : nullptr;
}

std::string Object::path() const {
    std::string p = name_;
    for (Object* o = parentObject(); o; o = o->parentObject()) p = o->name_ + "/" + p;
    return p;
}

Component* Object::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    Component* p = c.get();
    components_.push_back(std::move(c));
    // On an active object this runs onCreate and onEnable before attach() returns, so object_ and
    // the list entry must be in place first.
    if (registered_) world_.registerComponent(*p);
    return p;
}

Component* Object::componentByTypeName(std::string_view type) const {
    // Matching goes through isA(), so a component of a derived type answers to its base's name;
    // the first attached match wins.
    const ComponentType* want = Registry::instance().find(type);
    if (!want) return nullptr;
    for (auto& c : components_) {
        if (c->destroying_) continue;
        const Component& comp = *c;
        auto t = Registry::instance().find(std::type_index(typeid(comp)));
        if (t && t->isA(want)) return c.get();
    }
    return nullptr;
}

}  // namespace clamber
