// Signal channels: named broadcast channels that behaviours and graphs talk
// through.
//
//   auto game = world.assets().load<SignalChannel>("signals/game.json");
//   SignalConnection c = game->subscribe(
//       [this](const SignalEvent& e) { if (e.global) victory = e.arg(0).as<bool>(); },
//       ref());                                   // optional owner: skipped once it dies
//   game->invoke(&transform(), nullptr, true, {true, false});
//
// An invocation carries a sender transform, a receiver transform (either may
// be null), a global flag and an array of boxed arguments. Every handler sees
// every invocation; filtering on the global flag or the receiver is the
// handler's business.
//
// Content form (content/signals/*.json): the channel's name and the
// parameters that its argument arrays carry, for graphs to show as outputs:
//   {"name": "game", "parameters": [{"name": "victory", "type": "bool"},
//                                   {"name": "lifeLost", "type": "bool"}]}
// invoke() does not check the arguments against the parameters. A file
// declares at most kMaxParameters of them.
//
// Delivery is re-entrant and safe against changes made by handlers:
//   - a handler subscribed during an invocation is first called by the next
//     invocation;
//   - a handler unsubscribed during an invocation (also itself, also one not
//     yet reached) is not called again, not even later in the same one;
//   - a handler whose owner component died (destroyed, or its object) is
//     skipped and dropped;
//   - a handler may invoke the channel again; the nested invocation reaches
//     every current handler before the outer one continues. Invocations
//     nest at most kMaxNesting deep: one deeper is a loop (a graph that
//     sends again the signal it just received), is dropped with an error,
//     and so is every further invocation of the channel until the outermost
//     one returns.
// Nothing allocates per invocation beyond the argument array.
//
// SignalConnection unsubscribes when it goes away (or on disconnect()); it
// may outlive the channel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/graph/value.h"
#include "engine/scene/content.h"

namespace clamber {

class Transform;
class SignalChannel;

struct SignalEvent {
    const SignalChannel& channel;
    Transform* sender = nullptr;
    Transform* receiver = nullptr;
    bool global = false;
    const std::vector<Value>& args;
    // Argument i, or None beyond the array.
    const Value& arg(size_t i) const;
};

using SignalHandler = std::function<void(const SignalEvent&)>;

class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(std::weak_ptr<SignalChannel> ch, uint64_t id) : channel_(std::move(ch)), id_(id) {}
    SignalConnection(SignalConnection&& o) noexcept;
    SignalConnection& operator=(SignalConnection&& o) noexcept;
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection() { disconnect(); }

    void disconnect();
    bool connected() const;
    uint64_t id() const { return id_; }
    // Gives up ownership: the handler stays subscribed.
    uint64_t release();

private:
    std::weak_ptr<SignalChannel> channel_;
    uint64_t id_ = 0;
};

class SignalChannel : public std::enable_shared_from_this<SignalChannel> {
public:
    struct Parameter {
        std::string name;
        TypeSpec type;
    };

    // A channel file declares at most this many parameters (each becomes a
    // port of the graph nodes that send or receive it).
    static constexpr size_t kMaxParameters = 64;

    // Channels live in shared_ptrs (assets); make one in code with create().
    static std::shared_ptr<SignalChannel> create(std::string name, std::vector<Parameter> params = {});

    const std::string& name() const { return name_; }
    const std::vector<Parameter>& parameters() const { return params_; }
    const std::string& path() const { return path_; }

    // Subscribes a handler; the connection unsubscribes it when dropped.
    [[nodiscard]] SignalConnection subscribe(SignalHandler h, Ref<Component> owner = {});
    // Subscribes until unsubscribe(id) (for owners that keep ids).
    uint64_t add(SignalHandler h, Ref<Component> owner = {});
    void unsubscribe(uint64_t id);
    void unsubscribeAll();
    size_t handlerCount() const;

    void invoke(Transform* sender, Transform* receiver, bool global, const std::vector<Value>& args);

    static constexpr int kMaxNesting = 32;

private:
    friend struct AssetLoader<SignalChannel>;
    struct Slot {
        uint64_t id;
        SignalHandler fn;
        Ref<Component> owner;
        bool hasOwner;
        bool removed = false;
    };
    void compact();

    std::string name_;
    std::string path_;
    std::vector<Parameter> params_;
    std::vector<std::shared_ptr<Slot>> slots_;
    uint64_t nextId_ = 1;
    int depth_ = 0;  // invocations in progress
    bool dirty_ = false;
    bool looped_ = false;  // nesting went too deep; invocations drop until depth_ is 0
};

template <>
struct AssetLoader<SignalChannel> {
    static std::shared_ptr<SignalChannel> load(Assets& assets, const std::string& path);
    // Reads a channel definition; throws ContentError naming `file`.
    static std::shared_ptr<SignalChannel> fromJson(const json& j, const std::string& file);
};

}  // namespace clamber
