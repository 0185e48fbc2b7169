/*
 * Supplies the stock node types of the graph system and registers them, with the enums and asset
 * type named here, during static initialisation. Control is pushed forward: an event node starts a
 * flow by calling its output port, and a node with a flow input does its work in a lambda and then
 * calls an output with the same Flow. Data is pulled backward: a value output is a lambda that
 * computes its result from the node's inputs or from state saved by the last event. A node's port
 * pointers are null until registerPorts has run, so that must come before any graph callback.
 * Where configure exists it must run earlier still, because the ports are built from the options
 * it stores.
 */
#include "engine/graph/nodes.h"

#include "engine/graph/signal.h"
#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"

namespace clamber {

// An explicit specialisation has to be declared before anything instantiates EnumNames<LogLevel>,
// so it stands ahead of the registerEnum<LogLevel> call.
template <>
struct EnumNames<LogLevel> {
    static constexpr std::array names{"Info", "Warning", "Error"};
};

namespace {

// The constructor does the work and the object holds no state. Statics of one source file are
// initialised in order of definition, so these registrations run before registeredPhysicsEvents
// and registeredMaths further down.
struct RegisterTypes {
    RegisterTypes() {
        registerEnum<CompareOperation>("CompareOperation");
        registerEnum<LogLevel>("LogLevel");
        registerAssetType<Template>("Template");
    }
} registerTypes;

// An object input: its value when connected or given, else the graph's object.
Object* objectOrSelf(const Node& n, const ValueIn<Object*>& in) {
    // A connected input that yields null stays null and does not fall back to the graph's object.
    // If FindWithTag finds nothing and feeds Destroy, nothing is destroyed, whereas an input left
    // alone makes Destroy act on the graph's own object.
    return in.given() ? in.value() : n.agent();
}

// A blackboard input: its value when connected or given, else the graph's own.
Blackboard* blackboardOr(const Node& n, const ValueIn<Blackboard*>& in) {
    // The same rule as objectOrSelf: a null that arrives through the input is returned as null, so
    // callers must check the result.
    return in.given() ? in.value() : n.blackboard();
}

// --- events ---

class OnStart : public FlowControlNode {
    FlowOutPort* out_ = nullptr;
    void registerPorts() override { out_ = &addFlowOutput("Out"); }
    // The empty braces start a flow with a default Flow. Nodes further along hand on the Flow they
    // received instead of making their own.
    void onGraphStarted() override { out_->call({}); }
};

class OnUpdate : public FlowControlNode {
    FlowOutPort* out_ = nullptr;
    void registerPorts() override { out_ = &addFlowOutput("Out"); }
    void onGraphUpdate() override { out_->call({}); }
};

class OnEnable : public FlowControlNode {
    FlowOutPort* out_ = nullptr;
    void registerPorts() override { out_ = &addFlowOutput("Out"); }
    void onGraphEnabled() override { out_->call({}); }
};

class OnCustomEvent : public FlowControlNode {
    ValueIn<std::string> event_;
    FlowOutPort* out_ = nullptr;
    // Keeps the argument of the last matching event, so Value can still be read after the flow has
    // ended. It is a default Value until the first match.
    Value last_;
    void registerPorts() override {
        event_ = addValueInput<std::string>("Event");
        out_ = &addFlowOutput("Out");
        addValueOutput("Value", {}, [this] { return last_; });
    }
    void onCustomEvent(std::string_view name, const Value& arg) override {
        // The name is read at each event, so a connected Event input may change it while the graph
        // runs. The match is exact.
        if (name != event_.value()) return;
        // Stored before the call, because nodes downstream read the Value output while the flow
        // runs.
        last_ = arg;
        out_->call({});
    }
};

// Turns invocations of one signal channel into flows. The channel is chosen in configure, shapes
// the outputs in registerPorts, and is subscribed to only between enabling and disabling.
class OnSignalReceived : public FlowControlNode {
    std::shared_ptr<SignalChannel> channel_;
    SignalConnection connection_;
    FlowOutPort* out_ = nullptr;
    // The arguments of the last accepted signal, in the channel's parameter order. Empty until one
    // arrives.
    std::vector<Value> args_;
    Ref<Object> sender_;

    void configure(const NodeOptions& o) override {
        // Rejects any option but "channel", so a misspelt key raises an error instead of being
        // ignored.
        for (auto& [k, v] : o.raw().items())
            if (k != "channel") throw FieldError("unknown option '" + k + "'");
        channel_ = o.asset<SignalChannel>("channel", true);
    }
    void registerPorts() override {
        out_ = &addFlowOutput("Out");
        // Without a channel the node still gets Out and Sender, but no parameter outputs.
        if (channel_) {
            const auto& params = channel_->parameters();
            for (size_t k = 0; k < params.size(); ++k) {
                TypeSpec t = params[k].type;
                // The lambda outlives the loop, so k and t are captured by value. With three
                // parameters and a signal carrying two arguments, the outputs for k = 0 and 1
                // convert their argument, while k = 2 fails the size test and gives an empty value
                // of its type. Before the first signal all of them give empty values.
                addValueOutput(params[k].name, t, [this, k, t] {
                    return k < args_.size() ? args_[k].convert(t) : Value::emptyOf(t);
                });
            }
        }
        addValueOutput<Object*>("Sender", [this] { return sender_.get(); });
    }
    void onGraphEnabled() override {
        if (!channel_ || !owner()) return;
        // The callback captures this, so the connection is kept in order that onGraphDisabled can
        // end it.
        connection_ = channel_->subscribe(
            [this](const SignalEvent& e) {
                Object* self = agent();
                // A global signal is accepted regardless of receiver. An addressed one must carry
                // the very transform of the graph's object, compared by address, so it is dropped
                // when the graph has no object.
                if (!e.global && !(self && e.receiver == &self->transform())) return;
                // Arguments and sender are both stored before Out fires, so a flow sees the pair
                // that belongs to its own signal.
                args_ = e.args;
                // A signal without a sender clears the reference, so Sender does not keep
                // reporting the one before.
                sender_ = e.sender ? e.sender->object().ref() : Ref<Object>();
                out_->call({});
            },
            owner()->ref());
    }
    void onGraphDisabled() override { connection_.disconnect(); }
};

// Listens to a Button's click event while the graph is enabled. The button is looked up once at
// enabling, so a later change of the Button input has no effect until the graph is enabled again.
class OnButtonClick : public FlowControlNode {
    ValueIn<Object*> button_;
    FlowOutPort* out_ = nullptr;
    // Guards event_, which points inside this component. The two are set and cleared together, and
    // listener_ has meaning only while event_ is set.
    Ref<Component> source_;
    Event* event_ = nullptr;
    size_t listener_ = 0;

    void registerPorts() override {
        button_ = addValueInput<Object*>("Button");
        out_ = &addFlowOutput("Out");
    }
    void onGraphEnabled() override {
        Object* b = objectOrSelf(*this, button_);
        if (!b) return;
        // The Button must sit on the chosen object itself as getComponent finds it; without one
        // the node warns and stays unsubscribed until the next enabling.
        Button* button = b->getComponent<Button>();
        if (!button) {
            logWarning(describe() + ": '" + b->name() + "' has no Button");
            return;
        }
        source_ = button->ref();
        event_ = &button->onClick;
        // The listener captures this, so it must be removed before the node goes away. The
        // returned number is what removeListener needs.
        listener_ = event_->addListener([this] { out_->call({}); });
    }
    void onGraphDisabled() override {
        // The event lives in the button component; only touch it while that lives.
        if (event_ && source_) event_->removeListener(listener_);
        // Clearing both makes a second call do nothing, which matters because the destructor calls
        // this again after an ordinary disable.
        event_ = nullptr;
        source_.reset();
    }
public:
    // Covers a node destroyed while still enabled, whose listener would otherwise call into freed
    // memory. A virtual call made from a destructor runs this class's own version.
    ~OnButtonClick() override { onGraphDisabled(); }
};

// Physics reports with a tag filter; Enter picks enter/begin or exit/end.
template <bool Trigger, bool Enter>
class PhysicsEvent : public FlowControlNode {
    // Four node types share this template, and each overrides both physics callbacks but reacts to
    // only one kind of report. PhysicsEvent<true, false>, for instance, answers a trigger report
    // with enter false and ignores all contacts.
    ValueIn<std::string> filter_;
    FlowOutPort* out_ = nullptr;
    Ref<Object> other_;
    void registerPorts() override {
        filter_ = addValueInput<std::string>("TagFilter");
        out_ = &addFlowOutput("Out");
        addValueOutput<Object*>("Other", [this] { return other_.get(); });
    }
    void report(Object& other) {
        std::string filter = filter_.value();
        // An empty filter lets every object through; otherwise the other object must carry the
        // tag.
        if (!filter.empty() && !other.compareTag(filter)) return;
        // Saved before Out fires so that Other is right during the flow. A rejected report leaves
        // the previous object in place.
        other_ = other.ref();
        out_->call({});
    }
    void onGraphTrigger(bool enter, Collider& c) override {
        if (Trigger && enter == Enter) report(c.object());
    }
    void onGraphContact(bool begin, const Collision& c) override {
        // A contact may come without a collider, and is then skipped because there is no object to
        // test or report.
        if (!Trigger && begin == Enter && c.collider) report(c.object());
    }
};

// --- flow ---

class Branch : public FlowControlNode {
    ValueIn<bool> condition_;
    FlowOutPort* yes_ = nullptr;
    FlowOutPort* no_ = nullptr;
    void registerPorts() override {
        condition_ = addValueInput<bool>("Condition");
        yes_ = &addFlowOutput("True");
        no_ = &addFlowOutput("False");
        // The condition is read once for each arriving flow, and exactly one of the two outputs is
        // called.
        addFlowInput("In", [this](Flow f) { (condition_.value() ? yes_ : no_)->call(f); });
    }
};

// The number of outputs is fixed by the "count" option before the ports are made: a count of 3
// gives Out0, Out1 and Out2, and leaving it out gives two.
class Sequence : public FlowControlNode {
    int count_ = 2;
    std::vector<FlowOutPort*> outs_;
    void configure(const NodeOptions& o) override {
        for (auto& [k, v] : o.raw().items())
            if (k != "count") throw FieldError("unknown option '" + k + "'");
        count_ = o.integer("count", 2);
        // Zero is refused as well as negative numbers, so there is at least one output.
        if (count_ < 1 || count_ > 32) throw FieldError("option 'count' must be 1 to 32");
    }
    void registerPorts() override {
        for (int k = 0; k < count_; ++k) outs_.push_back(&addFlowOutput("Out" + std::to_string(k)));
        addFlowInput("In", [this](Flow f) {
            // Calls are nested, so whatever Out0 runs immediately is finished before Out1 starts.
            // Work that Out0 puts off, such as a WaitSeconds, does not hold up Out1.
            for (auto* o : outs_) o->call(f);
        });
    }
};

// Out fires without waiting and OnComplete fires after the delay. A flow that arrives during a
// wait starts a routine of its own, so two arrivals lead to two completions.
class WaitSeconds : public FlowControlNode {
    ValueIn<float> seconds_;
    FlowOutPort* out_ = nullptr;
    FlowOutPort* complete_ = nullptr;
    void registerPorts() override {
        seconds_ = addValueInput<float>("Seconds", 1.0f);
        out_ = &addFlowOutput("Out");
        complete_ = &addFlowOutput("OnComplete");
        addFlowInput("In", [this](Flow f) {
            // The duration is read here, on arrival, so changing the input later does not alter a
            // wait under way.
            startRoutine(waitThenComplete(seconds_.value(), f));
            out_->call(f);
        });
    }
    // Both parameters are taken by value because a coroutine copies them into its frame.
    // References to the caller's variables would dangle once the wait suspends.
    Routine waitThenComplete(float s, Flow f) {
        co_await wait::seconds(s);
        complete_->call(f);
    }
};

class DoOnce : public FlowControlNode {
    bool done_ = false;
    FlowOutPort* out_ = nullptr;
    void registerPorts() override {
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            if (done_) return;
            // Set before the call, so a flow that loops back into In is stopped. If the flow
            // reaches Reset instead, the node is open again when the call returns, since nothing
            // sets the flag afterwards.
            done_ = true;
            out_->call(f);
        });
        addFlowInput("Reset", [this](Flow) { done_ = false; });
    }
};

// Runs Body once per entry and then Out; an empty list goes straight to Out.
class ForEach : public FlowControlNode {
    ValueIn<StringList> list_;
    FlowOutPort* body_ = nullptr;
    FlowOutPort* out_ = nullptr;
    // Current and Index share this state with the loop. After the loop they keep the last entry,
    // and an empty list leaves them as they were.
    std::string current_;
    int index_ = 0;
    void registerPorts() override {
        list_ = addValueInput<StringList>("List");
        body_ = &addFlowOutput("Body");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            StringList items = list_.value();  // a copy: the body may change the list
            for (size_t k = 0; k < items.size(); ++k) {
                // Both are updated before Body is called. They are read live, so a Body that waits
                // and reads them later sees whichever entry was set last, not the one it started
                // with.
                current_ = items[k];
                index_ = static_cast<int>(k);
                body_->call(f);
            }
            out_->call(f);
        });
        addValueOutput<std::string>("Current", [this] { return current_; });
        addValueOutput<int32_t>("Index", [this] { return index_; });
    }
};

// --- variables ---

template <class T>
class GetVariableNode : public PlainNode {
    ValueIn<Blackboard*> board_;
    ValueIn<std::string> name_;
    void registerPorts() override {
        board_ = addValueInput<Blackboard*>("Blackboard");
        name_ = addValueInput<std::string>("Variable");
        addValueOutput("Value", typeSpecOf<T>(), [this]() -> Value {
            Blackboard* bb = blackboardOr(*this, board_);
            // With no blackboard the result is an empty value of type T, and nothing is logged,
            // unlike in SetVariableNode.
            return bb ? Value(bb->getValue(name_.value()).template as<T>()) : Value::emptyOf(typeSpecOf<T>());
        });
    }
};

// A failed write is logged and the flow carries on through Out, so nodes downstream cannot tell
// that it failed.
template <class T>
class SetVariableNode : public FlowControlNode {
    ValueIn<Blackboard*> board_;
    ValueIn<std::string> name_;
    ValueIn<T> value_;
    FlowOutPort* out_ = nullptr;
    void registerPorts() override {
        board_ = addValueInput<Blackboard*>("Blackboard");
        name_ = addValueInput<std::string>("Variable");
        value_ = addValueInput<T>("Value");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            Blackboard* bb = blackboardOr(*this, board_);
            // Read before the blackboard is checked, because both error messages quote it.
            std::string name = name_.value();
            if (!bb) logError(describe() + ": no blackboard to set '" + name + "' on");
            else if (!bb->set(name, value_.boxed())) logError(describe() + ": the blackboard has no variable '" + name + "'");
            out_->call(f);
        });
    }
};

// Gives null when there is no object. Feeding that null to a variable node counts as given, so the
// node does not fall back to the graph's own blackboard.
class GetBlackboard : public PlainNode {
    ValueIn<Object*> object_;
    void registerPorts() override {
        object_ = addValueInput<Object*>("Object");
        addValueOutput<Blackboard*>("Blackboard", [this]() -> Blackboard* {
            Object* o = objectOrSelf(*this, object_);
            return o ? o->getComponent<Blackboard>() : nullptr;
        });
    }
};

// --- objects ---

class Self : public PlainNode {
    void registerPorts() override {
        addValueOutput<Object*>("Object", [this] { return agent(); });
    }
};

// The search runs when the output is evaluated, not when the graph starts, so the result can
// change between reads. Without a world it is null.
class FindWithTag : public PlainNode {
    ValueIn<std::string> tag_;
    void registerPorts() override {
        tag_ = addValueInput<std::string>("Tag");
        addValueOutput<Object*>("Object", [this]() -> Object* {
            World* w = world();
            return w ? w->findWithTag(tag_.value()) : nullptr;
        });
    }
};

// Works as FindWithTag does, with the world's find in place of the tag search.
class FindByName : public PlainNode {
    ValueIn<std::string> name_;
    void registerPorts() override {
        name_ = addValueInput<std::string>("Name");
        addValueOutput<Object*>("Object", [this]() -> Object* {
            World* w = world();
            return w ? w->find(name_.value()) : nullptr;
        });
    }
};

class SetActive : public FlowControlNode {
    ValueIn<Object*> target_;
    ValueIn<bool> active_;
    FlowOutPort* out_ = nullptr;
    void registerPorts() override {
        target_ = addValueInput<Object*>("Target");
        active_ = addValueInput<bool>("Active", true);
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            // A null target is skipped without a message and the flow still continues; SetPosition
            // treats its target the same way.
            if (Object* o = objectOrSelf(*this, target_)) o->setActive(active_.value());
            out_->call(f);
        });
    }
};

class Destroy : public FlowControlNode {
    ValueIn<Object*> target_;
    FlowOutPort* out_ = nullptr;
    void registerPorts() override {
        target_ = addValueInput<Object*>("Target");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            // The target may be the object that runs this graph, and out_ is used right
            // afterwards. That relies on the destruction being put off to the end of the frame, as
            // the node's registration text says.
            if (Object* o = objectOrSelf(*this, target_)) o->world().destroy(o);
            out_->call(f);
        });
    }
};

// Makes a copy of a template and publishes it through Instance. Out fires whether or not a copy
// was made.
class Instantiate : public FlowControlNode {
    ValueIn<std::shared_ptr<Template>> template_;
    ValueIn<Vec3> position_;
    ValueIn<Object*> parent_;
    FlowOutPort* out_ = nullptr;
    // The newest copy, held as a Ref because Instance may be read long after the flow that made
    // it.
    Ref<Object> instance_;
    void registerPorts() override {
        template_ = addValueInput<std::shared_ptr<Template>>("Template");
        position_ = addValueInput<Vec3>("Position");
        parent_ = addValueInput<Object*>("Parent");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            auto t = template_.value();
            World* w = world();
            // Covers a missing world as well as a missing template. It leaves instance_ alone, so
            // Instance still gives the copy from an earlier run.
            if (!t || !w) {
                logError(describe() + ": no template to copy");
            } else {
                Object* o = w->instantiate(*t, position_.value(), Quat{});
                // Parent is read directly, not through objectOrSelf, so leaving it unset means no
                // parent and not the graph's object.
                if (Object* p = parent_.value(); o && p) o->transform().setParent(&p->transform(), true);
                // Stored before Out fires, so the next nodes can work on the new object. A failed
                // copy clears it.
                instance_ = o ? o->ref() : Ref<Object>();
            }
            out_->call(f);
        });
        addValueOutput<Object*>("Instance", [this] { return instance_.get(); });
    }
};

class GetPosition : public PlainNode {
    ValueIn<Object*> target_;
    void registerPorts() override {
        target_ = addValueInput<Object*>("Target");
        addValueOutput<Vec3>("Position", [this] {
            Object* o = objectOrSelf(*this, target_);
            // With no object the result is a default Vec3, which a reader cannot tell from an
            // object that is really at that position.
            return o ? o->transform().position() : Vec3{};
        });
    }
};

class SetPosition : public FlowControlNode {
    ValueIn<Object*> target_;
    ValueIn<Vec3> position_;
    FlowOutPort* out_ = nullptr;
    void registerPorts() override {
        target_ = addValueInput<Object*>("Target");
        position_ = addValueInput<Vec3>("Position");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            if (Object* o = objectOrSelf(*this, target_)) o->transform().setPosition(position_.value());
            out_->call(f);
        });
    }
};

// --- signals and scenes ---

class InvokeSignal : public FlowControlNode {
    std::shared_ptr<SignalChannel> channel_;
    // One port per channel parameter, in the channel's order. The node keeps plain pointers, so
    // the ports must stay at their addresses.
    std::vector<ValueInPort*> args_;
    ValueIn<bool> global_;
    ValueIn<Object*> receiver_;
    FlowOutPort* out_ = nullptr;
    void configure(const NodeOptions& o) override {
        for (auto& [k, v] : o.raw().items())
            if (k != "channel") throw FieldError("unknown option '" + k + "'");
        channel_ = o.asset<SignalChannel>("channel", true);
    }
    void registerPorts() override {
        if (channel_)
            for (auto& p : channel_->parameters()) args_.push_back(&addValueInput(p.name, p.type));
        global_ = addValueInput<bool>("Global", true);
        receiver_ = addValueInput<Object*>("Receiver");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            if (channel_) {
                std::vector<Value> args;
                args.reserve(args_.size());
                // Read in the same order as the ports were made, so that argument k belongs to
                // parameter k, which is how OnSignalReceived picks them out.
                for (auto* p : args_) args.push_back(p->read());
                Object* self = agent();
                // Receiver does not fall back to the graph's object; unset, it is passed on as
                // null.
                Object* to = receiver_.value();
                channel_->invoke(self ? &self->transform() : nullptr, to ? &to->transform() : nullptr,
                                 global_.value(), args);
            }
            out_->call(f);
        });
    }
};

class LoadScene : public FlowControlNode {
    ValueIn<int32_t> index_;
    FlowOutPort* out_ = nullptr;
    void registerPorts() override {
        index_ = addValueInput<int32_t>("BuildIndex");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            // Without a world nothing is loaded. Out fires in either case, right after the
            // request.
            if (World* w = world()) w->loadScene(index_.value());
            out_->call(f);
        });
    }
};

class SetTimeScale : public FlowControlNode {
    ValueIn<float> scale_;
    FlowOutPort* out_ = nullptr;
    void registerPorts() override {
        scale_ = addValueInput<float>("TimeScale", 1.0f);
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            // Negative scales become zero: -0.5 gives 0 and 0.5 stays 0.5. The argument order
            // matters for NaN, since std::max returns its first argument when the comparison
            // fails, which here is 0.
            if (World* w = world()) w->time().timeScale = std::max(0.0f, scale_.value());
            out_->call(f);
        });
    }
};

// --- maths ---

enum class MathOp { Add, Subtract, Multiply, Divide };

// The operation is chosen at compile time, so each instantiation contains just its own branch.
// Both inputs are read on each evaluation, and nothing is cached.
template <class T, MathOp Op>
class MathNode : public PlainNode {
    ValueIn<T> a_, b_;
    void registerPorts() override {
        a_ = addValueInput<T>("A");
        b_ = addValueInput<T>("B");
        addValueOutput<T>("Value", [this]() -> T {
            T a = a_.value(), b = b_.value();
            if constexpr (Op == MathOp::Add) return a + b;
            else if constexpr (Op == MathOp::Subtract) return a - b;
            else if constexpr (Op == MathOp::Multiply) return a * b;
            else if constexpr (std::is_integral_v<T>) {
                // No crash on a designer's zero, nor on the one overflowing quotient.
                if (b == 0 || (b == -1 && a == std::numeric_limits<T>::min())) return 0;
                // Integer division drops the fraction towards zero: 7 / 2 gives 3 and -7 / 2 gives
                // -3. The test above returns 0 for -2147483648 / -1, because 2147483648 does not
                // fit in 32 bits. Floats take the other branch, where 7 / 2 gives 3.5.
                return a / b;
            } else return a / b;
        });
    }
};

// The operation is an input, so unlike in MathNode it is picked at run time and may change between
// reads.
template <class T>
class CompareNode : public PlainNode {
    ValueIn<T> a_, b_;
    ValueIn<CompareOperation> op_;
    void registerPorts() override {
        a_ = addValueInput<T>("A");
        b_ = addValueInput<T>("B");
        op_ = addValueInput<CompareOperation>("Operation", CompareOperation::Equal);
        addValueOutput<bool>("Value", [this] {
            T a = a_.value(), b = b_.value();
            switch (op_.value()) {
                // Equality is exact for floats too, with no tolerance. With a NaN on either side
                // only NotEqual gives true.
                case CompareOperation::Equal: return a == b;
                case CompareOperation::NotEqual: return a != b;
                case CompareOperation::Less: return a < b;
                case CompareOperation::LessOrEqual: return a <= b;
                case CompareOperation::Greater: return a > b;
                case CompareOperation::GreaterOrEqual: return a >= b;
            }
            // Reached only if the operation holds a number outside the listed enumerators.
            return false;
        });
    }
};

// Compares boxed values with Value's own equality, so one registration serves where CompareNode
// needs one per type.
class Equals : public PlainNode {
    ValueIn<Value> a_, b_;
    void registerPorts() override {
        a_ = addValueInput<Value>("A");
        b_ = addValueInput<Value>("B");
        addValueOutput<bool>("Value", [this] { return a_.value() == b_.value(); });
    }
};

class Not : public PlainNode {
    ValueIn<bool> a_;
    void registerPorts() override {
        a_ = addValueInput<bool>("A");
        addValueOutput<bool>("Value", [this] { return !a_.value(); });
    }
};

template <bool IsAnd>
class LogicNode : public PlainNode {
    ValueIn<bool> a_, b_;
    void registerPorts() override {
        a_ = addValueInput<bool>("A");
        b_ = addValueInput<bool>("B");
        // B is read only when A does not settle the answer: And skips it when A is false, Or when
        // A is true. Whatever feeds B is then not evaluated by this read.
        addValueOutput<bool>("Value", [this] { return IsAnd ? a_.value() && b_.value() : a_.value() || b_.value(); });
    }
};

class Log : public FlowControlNode {
    ValueIn<std::string> message_;
    ValueIn<LogLevel> level_;
    FlowOutPort* out_ = nullptr;
    void registerPorts() override {
        message_ = addValueInput<std::string>("Message");
        level_ = addValueInput<LogLevel>("Level", LogLevel::Info);
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            log(level_.value(), message_.value());
            out_->call(f);
        });
    }
};

}  // namespace

CLAMBER_NODE(OnStart, "Events", "On Start", "Fires once when the graph's owner starts");
CLAMBER_NODE(OnUpdate, "Events", "On Update", "Fires every frame");
CLAMBER_NODE(OnEnable, "Events", "On Enable", "Fires each time the graph's owner is enabled");
CLAMBER_NODE(OnCustomEvent, "Events", "On Custom Event", "Fires when the owner is sent the named event");
CLAMBER_NODE(OnSignalReceived, "Events", "On Signal Received",
             "Fires on a global invocation of the channel, or one addressed to this object");
CLAMBER_NODE(OnButtonClick, "Events", "On Button Click", "Fires when the button is clicked");
// The bool exists only so that its initialiser runs the registrations. PhysicsEvent<true, true>
// holds a comma, which the preprocessor would split into two macro arguments, so registerNode is
// called directly.
static const bool registeredPhysicsEvents = [] {
    registerNode<PhysicsEvent<true, true>>("OnTriggerEnter", "Events", "On Trigger Enter",
                                           "Fires when a collider with the tag enters this object's trigger");
    registerNode<PhysicsEvent<true, false>>("OnTriggerExit", "Events", "On Trigger Exit",
                                            "Fires when a collider with the tag leaves this object's trigger");
    registerNode<PhysicsEvent<false, true>>("OnContactBegin", "Events", "On Contact Begin",
                                            "Fires when this object starts touching a collider with the tag");
    registerNode<PhysicsEvent<false, false>>("OnContactEnd", "Events", "On Contact End",
                                             "Fires when this object stops touching a collider with the tag");
    return true;
}();
CLAMBER_NODE(Branch, "Flow", "Branch", "Continues through True or False");
CLAMBER_NODE(Sequence, "Flow", "Sequence", "Fires its outputs one after the other");
CLAMBER_NODE(WaitSeconds, "Flow", "Wait Seconds", "Fires OnComplete after some seconds of game time");
CLAMBER_NODE(DoOnce, "Flow", "Do Once", "Lets the flow through once until reset");
CLAMBER_NODE(ForEach, "Flow", "For Each", "Fires Body for every entry of a list, then Out");
CLAMBER_GENERIC_NODE(GetVariableNode, "GetVariable", "Variables", "Get Variable", "Reads a blackboard variable");
CLAMBER_GENERIC_NODE(SetVariableNode, "SetVariable", "Variables", "Set Variable", "Writes a blackboard variable");
CLAMBER_NODE(GetBlackboard, "Variables", "Get Blackboard", "The Blackboard component of an object");
CLAMBER_NODE(Self, "Objects", "Self", "The object that runs the graph");
CLAMBER_NODE(FindWithTag, "Objects", "Find With Tag", "An active object with the tag");
CLAMBER_NODE(FindByName, "Objects", "Find By Name", "An active object by name or path");
CLAMBER_NODE(SetActive, "Objects", "Set Active", "Activates or deactivates an object");
CLAMBER_NODE(Destroy, "Objects", "Destroy", "Destroys an object at the end of the frame");
CLAMBER_NODE(Instantiate, "Objects", "Instantiate", "Copies a template at a position");
CLAMBER_NODE(GetPosition, "Objects", "Get Position", "An object's world position");
CLAMBER_NODE(SetPosition, "Objects", "Set Position", "Moves an object to a world position");
CLAMBER_NODE(InvokeSignal, "Signals", "Invoke Signal", "Invokes a signal channel from this object");
CLAMBER_NODE(LoadScene, "Scene", "Load Scene", "Loads a scene by build index at the end of the frame");
CLAMBER_NODE(SetTimeScale, "Scene", "Set Time Scale", "Sets the time scale (0 pauses game time, 1 is normal)");

using AddInt = MathNode<int32_t, MathOp::Add>;
using AddFloat = MathNode<float, MathOp::Add>;
using SubtractInt = MathNode<int32_t, MathOp::Subtract>;
using SubtractFloat = MathNode<float, MathOp::Subtract>;
using MultiplyInt = MathNode<int32_t, MathOp::Multiply>;
using MultiplyFloat = MathNode<float, MathOp::Multiply>;
using DivideInt = MathNode<int32_t, MathOp::Divide>;
using DivideFloat = MathNode<float, MathOp::Divide>;
// The int and float versions share a display name such as "Add" but have separate identifiers,
// "Add<int>" and "Add<float>", which keep them apart.
static const bool registeredMaths = [] {
    registerNode<AddInt>("Add<int>", "Maths", "Add", "A + B");
    registerNode<AddFloat>("Add<float>", "Maths", "Add", "A + B");
    registerNode<SubtractInt>("Subtract<int>", "Maths", "Subtract", "A - B");
    registerNode<SubtractFloat>("Subtract<float>", "Maths", "Subtract", "A - B");
    registerNode<MultiplyInt>("Multiply<int>", "Maths", "Multiply", "A * B");
    registerNode<MultiplyFloat>("Multiply<float>", "Maths", "Multiply", "A * B");
    registerNode<DivideInt>("Divide<int>", "Maths", "Divide", "A / B, 0 when B is 0");
    registerNode<DivideFloat>("Divide<float>", "Maths", "Divide", "A / B");
    registerNode<CompareNode<int32_t>>("Compare<int>", "Maths", "Compare", "Compares A with B");
    registerNode<CompareNode<float>>("Compare<float>", "Maths", "Compare", "Compares A with B");
    registerNode<Equals>("Equals", "Maths", "Equals", "Whether A and B are the same value");
    registerNode<Not>("Not", "Maths", "Not", "Not A");
    registerNode<LogicNode<true>>("And", "Maths", "And", "A and B");
    registerNode<LogicNode<false>>("Or", "Maths", "Or", "A or B");
    return true;
}();
CLAMBER_NODE(Log, "Utility", "Log", "Writes a message to the game's log");

}  // namespace clamber
