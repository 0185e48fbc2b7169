/*
 * Delivers broadcast invocations to a list of shared slots and reads channel definitions from
 * JSON. Subscribing appends a slot with a fresh id; removing one only marks it, and compact()
 * erases marked slots once no invocation is running, so the indices used by invoke() hold while
 * handlers change the list. depth_ counts the running invocations, dirty_ says that marked slots
 * are waiting, and looped_ mutes the channel after too deep nesting. A connection holds a weak
 * pointer and an id, so it does not keep its channel alive.
 */
#include "engine/graph/signal.h"

#include <algorithm>
#include <set>
#include <string>

#include "engine/services/log.h"

namespace clamber {

namespace {
// arg() returns a reference, so the None it gives beyond the array must be an object that lasts.
const Value kNone;

struct RegisterSignalAsset {
    RegisterSignalAsset() { registerAssetType<SignalChannel>("SignalChannel"); }
} registerSignalAsset;
}  // namespace

const Value& SignalEvent::arg(size_t i) const { return i < args.size() ? args[i] : kNone; }

// --- connection ---

SignalConnection::SignalConnection(SignalConnection&& o) noexcept
    : channel_(std::move(o.channel_)), id_(std::exchange(o.id_, 0)) {}

SignalConnection& SignalConnection::operator=(SignalConnection&& o) noexcept {
    if (this != &o) {
        // Drops the handler held so far, which would otherwise stay subscribed with no connection
        // owning its id.
        disconnect();
        channel_ = std::move(o.channel_);
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

void SignalConnection::disconnect() {
    // Channel ids start at 1, so 0 marks an empty connection, also one moved from, released or
    // disconnected before.
    if (id_ == 0) return;
    if (auto ch = channel_.lock()) ch->unsubscribe(id_);
    id_ = 0;
    channel_.reset();
}

// Looks only at the id and the channel's lifetime; it does not ask whether the channel still has
// the slot.
bool SignalConnection::connected() const { return id_ != 0 && !channel_.expired(); }

uint64_t SignalConnection::release() {
    channel_.reset();
    return std::exchange(id_, 0);
}

// --- channel ---

std::shared_ptr<SignalChannel> SignalChannel::create(std::string name, std::vector<Parameter> params) {
    auto ch = std::make_shared<SignalChannel>();
    ch->name_ = std::move(name);
    ch->params_ = std::move(params);
    return ch;
}

uint64_t SignalChannel::add(SignalHandler h, Ref<Component> owner) {
    // Tells a handler that came without an owner from one whose owner has died since.
    bool hasOwner = owner.raw() != nullptr;
    auto slot = std::make_shared<Slot>(Slot{nextId_++, std::move(h), std::move(owner), hasOwner});
    slots_.push_back(std::move(slot));
    return slots_.back()->id;
}

SignalConnection SignalChannel::subscribe(SignalHandler h, Ref<Component> owner) {
    return SignalConnection(weak_from_this(), add(std::move(h), std::move(owner)));
}

void SignalChannel::unsubscribe(uint64_t id) {
    for (auto& s : slots_)
        if (s->id == id && !s->removed) {
            s->removed = true;
            dirty_ = true;
        }
    // A running delivery goes through slots_ by index; erasing now would shift the later handlers
    // and make it skip one.
    if (depth_ == 0) compact();
}

void SignalChannel::unsubscribeAll() {
    for (auto& s : slots_) s->removed = true;
    dirty_ = true;
    if (depth_ == 0) compact();
}

size_t SignalChannel::handlerCount() const {
    return static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) {
        // An owner may have died with its slot not yet marked, so it is asked here as well.
        return !s->removed && (!s->hasOwner || s->owner);
    }));
}

void SignalChannel::compact() {
    if (!dirty_) return;
    std::erase_if(slots_, [](const auto& s) { return s->removed; });
    dirty_ = false;
}

void SignalChannel::invoke(Transform* sender, Transform* receiver, bool global, const std::vector<Value>& args) {
    // Handlers added during this call sit past `count`; slots stay put while
    // the vector grows because each lives in its own allocation, and the
    // local shared_ptr keeps a running handler alive if it unsubscribes.
    if (looped_) return;
    // depth_ counts the calls already running, so 32 nested deliveries go through and the 33rd is
    // refused.
    if (depth_ >= kMaxNesting) {
        logError("signal channel '" + name_ + "'" + (path_.empty() ? "" : " (" + path_ + ")") +
                 ": invoked again inside " + std::to_string(kMaxNesting) +
                 " of its own deliveries, it loops; the nested invocations are dropped");
        looped_ = true;
        return;
    }
    // Keeps the channel alive to the end of the call if a handler drops the last other reference
    // to it.
    auto self = shared_from_this();
    SignalEvent e{*this, sender, receiver, global, args};
    size_t count = slots_.size();
    ++depth_;
    for (size_t k = 0; k < count && k < slots_.size(); ++k) {
        std::shared_ptr<Slot> slot = slots_[k];
        if (slot->removed) continue;
        if (slot->hasOwner && !slot->owner) {
            slot->removed = true;
            dirty_ = true;
            continue;
        }
        slot->fn(e);
    }
    if (--depth_ == 0) {
        looped_ = false;
        compact();
    }
}

// --- content ---

std::shared_ptr<SignalChannel> AssetLoader<SignalChannel>::fromJson(const json& j, const std::string& file) {
    if (!j.is_object()) throw ContentError(file, "", "", "a signal channel must be a JSON object");
    // Unknown fields are refused, so a misspelt "parameters" does not pass as a channel that has
    // none.
    for (auto& [key, v] : j.items())
        if (key != "name" && key != "parameters" && key != "comment")
            throw ContentError(file, "", key, "unknown field");
    std::vector<SignalChannel::Parameter> params;
    if (auto p = j.find("parameters"); p != j.end()) {
        if (!p->is_array()) throw ContentError(file, "", "parameters", "expected a list");
        if (p->size() > SignalChannel::kMaxParameters)
            throw ContentError(file, "", "parameters",
                               "more than " + std::to_string(SignalChannel::kMaxParameters) + " parameters");
        std::set<std::string, std::less<>> names;
        for (size_t k = 0; k < p->size(); ++k) {
            const json& d = (*p)[k];
            std::string field = "parameters[" + std::to_string(k) + "]";
            if (!d.is_object() || !d.contains("name") || !d["name"].is_string() || !d.contains("type") ||
                !d["type"].is_string())
                throw ContentError(file, "", field, "expected {\"name\": text, \"type\": text}");
            SignalChannel::Parameter param{d["name"].get<std::string>(), {}};
            if (!TypeSpec::parse(d["type"].get<std::string>(), param.type))
                throw ContentError(file, "", field, "unknown type '" + d["type"].get<std::string>() + "'");
            if (!names.insert(param.name).second)
                throw ContentError(file, "", field, "parameter '" + param.name + "' is declared twice");
            params.push_back(std::move(param));
        }
    }
    std::string name = file;
    if (auto n = j.find("name"); n != j.end()) {
        if (!n->is_string()) throw ContentError(file, "", "name", "expected a text");
        name = n->get<std::string>();
    }
    auto ch = SignalChannel::create(std::move(name), std::move(params));
    // Channels made in code keep an empty path_; invoke() then leaves the path out of its error
    // message.
    ch->path_ = file;
    return ch;
}

std::shared_ptr<SignalChannel> AssetLoader<SignalChannel>::load(Assets& assets, const std::string& path) {
    return fromJson(assets.readJson(path), path);
}

}  // namespace clamber
