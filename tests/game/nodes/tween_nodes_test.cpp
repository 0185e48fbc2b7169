/*
 * Runs tween nodes inside real graphs and checks their ports, the values they animate, the timing
 * of their output flows and what survives when the graph or its object goes. A Rig builds a world
 * and a graph, attaches probe nodes to the two flow outputs of the nodes under test and records
 * when the probes are called. Tests load a graph first, then fire a node's input by hand, run
 * frames and compare transforms and recorded times. Times count from the end of load, so a firing
 * straight after it is at 0. The camera shake tests use the same rig with the camera in place of a
 * target object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/graph/graph.h"
#include "engine/render/camera_follow.h"
#include "engine/render/render.h"
#include "engine/services/log.h"
#include "game/nodes/tween_nodes.h"

namespace clamber {
namespace {

// Frame length used by Rig::run, so samples fall on multiples of 0.05 s and a one-second tween
// takes twenty frames.
constexpr double kFrame = 0.05;
constexpr float kEps = 1e-3f;

// What the probes heard: probe id, seconds since the firing.
struct Heard {
    std::string id;
    double at;
};
// Probes are made by the graph from their type name and cannot be handed a pointer, so they write
// through this global. It belongs to the living Rig: the constructor sets it and the destructor
// clears it, so two Rigs must not be alive at once.
std::vector<Heard>* gHeard = nullptr;
// World time at the end of the latest load; probes and Rig::now subtract it.
double gT0 = 0;

class TestProbe : public FlowControlNode {
    void registerPorts() override {
        addFlowInput("In", [this](Flow) { gHeard->push_back({id(), world()->time().time - gT0}); });
    }
};
CLAMBER_NODE(TestProbe, "Test", "TestProbe", "Records the flows it receives");

// A world with the graph's object "Agent", a "Box" to animate under a
// "Parent" at (100, 0, 0) turned 10 degrees, and a main camera in a rig.
class Rig {
public:
    struct NodeSpec {
        std::string id, type;
        json inputs = json::object();
    };

    // The member initialisers below have already created the objects when this body runs. Moving
    // and turning the parent takes the box along, so its world x starts at 100 while its local x
    // is 0, and a node that mixes up the two spaces misses its expected end.
    Rig() {
        gHeard = &heard;
        parent->transform().setPosition({100, 0, 0});
        parent->transform().setRotation(Quat::euler(0, 0, 10));
        camRig->setTag(CameraFollow::kTag);
        camera->setTag(Camera::kMainTag);
        camera->transform().setLocalPosition({0, 0, -10});
        camera->addComponent<Camera>();
    }
    ~Rig() { gHeard = nullptr; }

    // Runs a graph of the given nodes on Agent; each node's "Out" and
    // "OnComplete" lead to probes "<id>_out" and "<id>_done"; `links` are
    // further connections.
    void load(const std::vector<NodeSpec>& specs, json links = json::array()) {
        json nodes = json::array();
        for (const NodeSpec& s : specs) {
            nodes.push_back({{"id", s.id}, {"type", s.type}, {"inputs", s.inputs}});
            for (const char* port : {"Out", "OnComplete"}) {
                std::string probe = s.id + (std::string_view(port) == "Out" ? "_out" : "_done");
                nodes.push_back({{"id", probe}, {"type", "TestProbe"}});
                links.push_back({{"from", s.id + "." + port}, {"to", probe + ".In"}});
            }
        }
        auto def = GraphDef::fromJson({{"nodes", nodes}, {"connections", links}}, "graphs/test.json", &world.assets());
        owner = agent->addComponent<GraphOwner>();
        owner->setGraph(def);
        // One frame runs before the clock is zeroed, so the graph has been through an update by
        // the time a test calls fire.
        world.frame(kFrame);
        gT0 = world.time().time;
    }
    // Shorthand for a single node with the id "n"; its probes are therefore "n_out" and "n_done".
    void load(const std::string& type, json inputs) { load({{"n", type, std::move(inputs)}}); }

    Node* node(const std::string& id = "n") const { return owner->instance()->node(id); }
    // Calls the input port directly, outside a frame. World time does not advance, so whatever the
    // node passes on at once is recorded with the time of the firing.
    void fire(const std::string& id = "n", Flow f = {}) { node(id)->flowInput("In")->call(f); }
    void run(double seconds) {
        // Rounds to the nearest frame count, since a quotient such as 0.45 / 0.05 may come out
        // just below 9 and truncation would lose a frame. A zero or negative duration runs
        // nothing.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) world.frame(kFrame);
    }
    double now() const { return world.time().time - gT0; }
    // Times at which one probe was called, in the order of the calls; an empty list means it was
    // not reached.
    std::vector<double> times(const std::string& probe) const {
        std::vector<double> out;
        for (const Heard& h : heard)
            if (h.id == probe) out.push_back(h.at);
        return out;
    }

    // Must stay ahead of the object pointers: members are initialised in declaration order, and
    // each pointer is created from this world. Parents likewise precede their children.
    World world;
    Object* agent = world.createObject("Agent");
    Object* parent = world.createObject("Parent");
    Object* box = world.createObject("Box", &parent->transform());
    Object* camRig = world.createObject("CameraRig");
    Object* camera = world.createObject("Main Camera", &camRig->transform());
    GraphOwner* owner = nullptr;
    std::vector<Heard> heard;
};

// True within 0.001 of an integer, on either side: 1.9995 passes and 2.25 does not.
bool whole(float v) { return std::fabs(v - std::round(v)) < kEps; }

TEST(TweenNodes, PortsInRegistrationOrderWithTheirDefaults) {
    const std::string common =
        "Relative(in bool), DurationOrSpeed(in float), SpeedBased(in bool), Ease(in enum:Ease), LoopCount(in int), "
        "LoopType(in enum:LoopType), Delay(in float), Snap(in bool), Out(flow out), OnComplete(flow out), In(flow in)";
    const std::string shake =
        "Duration(in float), Strength(in float), Vibrato(in int), Randomness(in float), FadeOut(in bool), "
        "Out(flow out), OnComplete(flow out), In(flow in)";
    // Maps a node type to its full port list as one string, so a renamed, retyped, added or
    // reordered port fails the comparison.
    std::map<std::string, std::string> expected;
    for (const char* n : {"DOMoveNode", "DOLocalMoveNode", "DORotateNode", "DOLocalRotateNode", "DOScaleNode",
                          "DOPunchPositionNode", "DOPunchScaleNode"})
        expected[n] = "Transform(in object), EndValue(in vec3), " + common;
    for (const char* n : {"DOMoveXNode", "DOMoveYNode", "DOMoveZNode", "DOLocalMoveXNode", "DOLocalMoveYNode",
                          "DOLocalMoveZNode", "DOScaleXNode", "DOScaleYNode", "DOScaleZNode"})
        expected[n] = "Transform(in object), EndValue(in float), " + common;
    for (const char* n : {"DOBlendableMoveByNode", "DOBlendableLocalMoveByNode"})
        expected[n] = "Transform(in object), byValue(in vec3), " + common;
    for (const char* n : {"DORotateQuaternionNode", "DOLocalRotateQuaternionNode"})
        expected[n] = "Transform(in object), EndValue(in quat), " + common;
    expected["DOSpiralNode"] =
        "Transform(in object), EndValue(in float), Axis(in vec3), SpiralMode(in enum:SpiralMode), Speed(in float), "
        "Frequency(in float), Depth(in float), Snapping(in bool), Out(flow out), OnComplete(flow out), In(flow in)";
    expected["CameraShakePositionNode"] = shake;
    expected["CameraShakeRotationNode"] = shake;

    std::vector<Rig::NodeSpec> specs;
    // The type name doubles as the node id, which lets one graph hold every type and the loop
    // below look nodes up by type.
    for (const auto& [type, ports] : expected) specs.push_back({type, type});
    Rig rig;
    rig.load(specs);

    // Inputs with a default of their own; every other input has none.
    const std::map<std::string, Value> commonDefaults{
        {"DurationOrSpeed", 1.0f}, {"Ease", Ease::Linear}, {"LoopCount", int32_t{1}}, {"LoopType", LoopType::Restart}};
    const std::map<std::string, Value> spiralDefaults{
        {"EndValue", 0.0f}, {"Axis", Vec3{0, 1, 0}}, {"SpiralMode", SpiralMode::Expand}, {"Speed", 1.0f},
        {"Frequency", 10.0f}, {"Depth", 0.0f}, {"Snapping", false}};
    // The two shakes share their defaults except for strength: 3 for position, 90 for rotation.
    auto shakeDefaults = [](float strength) {
        return std::map<std::string, Value>{{"Duration", 1.0f}, {"Strength", strength}, {"Vibrato", int32_t{10}},
                                            {"Randomness", 90.0f}, {"FadeOut", true}};
    };
    for (const auto& [type, ports] : expected) {
        SCOPED_TRACE(type);
        Node* n = rig.node(type);
        EXPECT_EQ(describePorts(*n), ports);
        EXPECT_EQ(n->type()->category, "Game/Tween");
        const auto defaults = type == "DOSpiralNode"               ? spiralDefaults
                              : type == "CameraShakePositionNode" ? shakeDefaults(3)
                              : type == "CameraShakeRotationNode" ? shakeDefaults(90)
                                                                  : commonDefaults;
        for (const PortInfo& p : n->ports()) {
            if (p.kind != PortKind::ValueIn) continue;
            const ValueInPort* in = n->valueInput(p.name);
            auto d = defaults.find(p.name);
            // Compared in both directions: a listed input must have a default, and an unlisted
            // one, such as Transform or Delay, must have none.
            EXPECT_EQ(in->hasDefault(), d != defaults.end()) << p.name;
            if (d != defaults.end()) {
                EXPECT_EQ(in->defaultValue(), d->second) << p.name;
            }
        }
    }
}

// Every node of the common shape, with "Snap" set: the end it reaches, and
// at 0.45 s whether its value was snapped to a whole number.
TEST(TweenNodes, EachNodeTweensItsOwnValueAndOnlyMoveNodesSnap) {
    enum Mid { Snapped, NotSnapped, Any };
    struct Case {
        const char* type;
        json end;
        float (*read)(const Transform&);
        float expected;
        Mid mid;
    };
    // These readers capture nothing, which is what lets them convert to the plain function pointer
    // in Case::read.
    auto wx = [](const Transform& t) { return t.position().x; };
    auto wy = [](const Transform& t) { return t.position().y; };
    auto wz = [](const Transform& t) { return t.position().z; };
    auto lx = [](const Transform& t) { return t.localPosition().x; };
    auto ly = [](const Transform& t) { return t.localPosition().y; };
    auto lz = [](const Transform& t) { return t.localPosition().z; };
    auto wr = [](const Transform& t) { return t.eulerAngles().z; };
    auto lr = [](const Transform& t) { return t.localEulerAngles().z; };
    auto sx = [](const Transform& t) { return t.localScale().x; };
    auto sy = [](const Transform& t) { return t.localScale().y; };
    auto sz = [](const Transform& t) { return t.localScale().z; };
    // A turn of 45 degrees about z, as x, y, z, w: the quaternion holds the sine and cosine of
    // half the angle, about (0, 0, 0.383, 0.924).
    const json quat45 = {0, 0, std::sin(22.5f * kDeg2Rad), std::cos(22.5f * kDeg2Rad)};
    const Case cases[] = {
        {"DOMoveNode", {5, 5, 5}, wx, 5, Snapped},
        {"DOMoveXNode", 5, wx, 5, Snapped},
        {"DOMoveYNode", 5, wy, 5, Snapped},
        {"DOMoveZNode", 5, wz, 5, Snapped},
        {"DOLocalMoveNode", {5, 5, 5}, lx, 5, Snapped},
        {"DOLocalMoveXNode", 5, lx, 5, Snapped},
        {"DOLocalMoveYNode", 5, ly, 5, Snapped},
        {"DOLocalMoveZNode", 5, lz, 5, Snapped},
        {"DOBlendableMoveByNode", {5, 0, 0}, wx, 105, Snapped},
        {"DOBlendableLocalMoveByNode", {5, 0, 0}, lx, 5, Snapped},
        {"DORotateNode", {0, 0, 45}, wr, 45, NotSnapped},
        {"DOLocalRotateNode", {0, 0, 45}, lr, 45, NotSnapped},
        {"DORotateQuaternionNode", quat45, wr, 45, NotSnapped},
        {"DOLocalRotateQuaternionNode", quat45, lr, 45, NotSnapped},
        {"DOScaleNode", {2, 2, 2}, sx, 2, NotSnapped},
        {"DOScaleXNode", 2, sx, 2, NotSnapped},
        {"DOScaleYNode", 2, sy, 2, NotSnapped},
        {"DOScaleZNode", 2, sz, 2, NotSnapped},
        // Punches swing out and settle back where they started.
        {"DOPunchPositionNode", {0, 2, 0}, ly, 0, Any},
        {"DOPunchScaleNode", {1, 1, 1}, sx, 1, Any},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Rig rig;
        // The blendable nodes name their input byValue and treat it as an offset, so the world
        // move expects 100 + 5 = 105 where the plain move expects 5.
        std::string endPort = std::string(c.type).find("Blendable") != std::string::npos ? "byValue" : "EndValue";
        rig.load(c.type, {{"Transform", "Parent/Box"}, {endPort, c.end}, {"Snap", true}});
        rig.fire();
        // 0.45 s is chosen so that unsnapped values are not whole. A move from 0 to 5 stands at
        // 2.25, world x from 100 to 5 at 57.25, a world turn from 10 to 45 degrees at 25.75 and a
        // scale from 1 to 2 at 1.45.
        rig.run(0.45);
        const float mid = c.read(rig.box->transform());
        if (c.mid != Any) {
            EXPECT_EQ(whole(mid), c.mid == Snapped) << mid;
        }
        // Reaches 1.05 s, one frame past the default length of one second, so the end value and
        // the single completion are both due.
        rig.run(0.6);
        EXPECT_NEAR(c.read(rig.box->transform()), c.expected, kEps);
        EXPECT_EQ(rig.times("n_done").size(), 1u);
    }
}

TEST(TweenNodes, OptionsShapeTheMoveAndItsCompletion) {
    struct Sample { double at; float x; };
    struct Case {
        const char* name;
        json inputs;
        float startX;
        std::vector<Sample> samples;
        double doneAt;  // < 0: never (within 6 s)
        float endX;
    };
    // Expected numbers follow from the inputs. Incremental starts its second loop at 5, so 1.5 s
    // gives 7.5 and the end is 10. OutQuad at half time has covered 1 - 0.5 * 0.5 = 0.75 of the
    // way, which is 3.75. With a delay of 0.5 the halfway value 2.5 comes at 1.0 s.
    const Case cases[] = {
        {"defaults: linear, one second", {{"EndValue", 5}}, 0, {{0.5, 2.5f}}, 1.0, 5},
        {"yoyo twice: there and back", {{"EndValue", 5}, {"LoopCount", 2}, {"LoopType", "Yoyo"}}, 0,
         {{0.5, 2.5f}, {1.5, 2.5f}}, 2.0, 0},
        {"incremental twice", {{"EndValue", 5}, {"LoopCount", 2}, {"LoopType", "Incremental"}}, 0, {{1.5, 7.5f}}, 2.0,
         10},
        {"endless", {{"EndValue", 5}, {"LoopCount", -1}}, 0, {{0.5, 2.5f}, {3.5, 2.5f}}, -1, 0},
        {"relative", {{"EndValue", 5}, {"Relative", true}}, 2, {{0.5, 4.5f}}, 1.0, 7},
        {"speed based: 10 units at 2 per second", {{"EndValue", 10}, {"DurationOrSpeed", 2}, {"SpeedBased", true}}, 0,
         {{2.5, 5}}, 5.0, 10},
        {"delay", {{"EndValue", 5}, {"Delay", 0.5}}, 0, {{0.5, 0}, {1.0, 2.5f}}, 1.5, 5},
        {"ease", {{"EndValue", 5}, {"Ease", "OutQuad"}}, 0, {{0.5, 3.75f}}, 1.0, 5},
        {"duration", {{"EndValue", 5}, {"DurationOrSpeed", 2}}, 0, {{1.0, 2.5f}}, 2.0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.agent->transform().setPosition({c.startX, 0, 0});
        json inputs = c.inputs;
        // "self" refers to the object that carries the graph, here Agent, whose start x was set
        // above before the tween could read it.
        inputs["Transform"] = "self";
        rig.load("DOMoveXNode", inputs);
        rig.fire();
        // "Out" at once, before anything moved.
        EXPECT_EQ(rig.times("n_out"), std::vector<double>{0.0});
        EXPECT_TRUE(rig.times("n_done").empty());
        for (const Sample& s : c.samples) {
            // Sample times count from the firing, not from the previous sample, so they must be
            // listed in ascending order; time cannot run back.
            rig.run(s.at - rig.now());
            EXPECT_NEAR(rig.agent->transform().position().x, s.x, kEps) << "at " << s.at;
        }
        rig.run(6 - rig.now());
        auto done = rig.times("n_done");
        // The endless case has no final position to check, so its endX is not used.
        if (c.doneAt < 0) {
            EXPECT_TRUE(done.empty());
        } else {
            ASSERT_EQ(done.size(), 1u);
            // Half a frame of tolerance pins the completion to one particular frame.
            EXPECT_NEAR(done[0], c.doneAt, kFrame / 2);
            EXPECT_NEAR(rig.agent->transform().position().x, c.endX, kEps);
        }
    }
}

TEST(TweenNodes, EachFiringIsItsOwnTweenAndCompletesOnce) {
    Rig rig;
    rig.load("DOMoveXNode", {{"Transform", "self"}, {"EndValue", 5}});
    rig.fire();
    rig.run(0.5);
    rig.fire();  // a second tween on the same transform; the first goes on
    rig.run(2);
    EXPECT_EQ(rig.times("n_out").size(), 2u);
    auto done = rig.times("n_done");
    ASSERT_EQ(done.size(), 2u);
    // Both tweens last one second: the first, started at 0, ends at 1.0 and the second, started at
    // 0.5, ends at 1.5. Had the second firing replaced the first tween, only one completion would
    // be heard.
    EXPECT_NEAR(done[0], 1.0, kFrame / 2);
    EXPECT_NEAR(done[1], 1.5, kFrame / 2);
}

TEST(TweenNodes, PunchNodesSwingTenTimesAndSettle) {
    struct Case { const char* type; bool scale; };
    for (const Case c : {Case{"DOPunchPositionNode", false}, Case{"DOPunchScaleNode", true}}) {
        SCOPED_TRACE(c.type);
        Rig rig;
        rig.load(c.type, {{"Transform", "self"}, {"EndValue", json::array({0, 1, 0})}});
        Transform& t = rig.agent->transform();
        // Offsets are measured from the resting value, 1 for a scale and 0 for a position, so the
        // same sign test serves both nodes.
        const float rest = c.scale ? 1.0f : 0.0f;
        rig.fire();
        // Each swing passes the rest: the sign of the offset changes once per vibration.
        int crossings = 0;
        float last = 0;
        // 500 frames of 1/400 s cover 1.25 s, more than the default one second. The fine step
        // gives about forty frames to each of ten swings, so none is skipped between two samples.
        for (int i = 0; i < 500; ++i) {
            rig.world.frame(1.0 / 400);
            const float d = (c.scale ? t.localScale().y : t.localPosition().y) - rest;
            // An offset of practically zero has no useful sign. Skipping it keeps a sample that
            // lands on the rest, and the still time after the end, from counting as a crossing;
            // last then still holds the side of the previous real offset.
            if (std::fabs(d) < 1e-6f) continue;
            if (last != 0 && (d > 0) != (last > 0)) ++crossings;
            last = d;
        }
        EXPECT_EQ(crossings, 10);
        EXPECT_EQ(c.scale ? t.localScale() : t.localPosition(), c.scale ? Vec3::one() : Vec3{});
    }
}

TEST(TweenNodes, TwoTweensThatStartEachOtherPingPongForEver) {
    Rig rig;
    LogCapture cap;
    // Each leg lasts one frame, so a few hundred frames are a few hundred legs.
    rig.load({{"up", "DOLocalMoveYNode", {{"Transform", "self"}, {"EndValue", 1}, {"DurationOrSpeed", kFrame}}},
              {"down", "DOLocalMoveYNode", {{"Transform", "self"}, {"EndValue", 0}, {"DurationOrSpeed", kFrame}}}},
             {{{"from", "up.OnComplete"}, {"to", "down.In"}}, {{"from", "down.OnComplete"}, {"to", "up.In"}}});
    rig.fire("up");
    // Three times the flow depth limit: if a completion started the next leg from inside the same
    // growing call chain, the limit would be passed and an error logged.
    const int frames = 3 * static_cast<int>(Graph::kMaxFlowDepth);
    rig.run(frames * kFrame);
    // Half the frame count leaves room for legs that take two frames instead of one.
    EXPECT_GE(rig.times("up_done").size() + rig.times("down_done").size(), static_cast<size_t>(frames / 2));
    // The leg now in progress is the one tween left; finished legs must not pile up.
    EXPECT_EQ(Tweens::of(rig.world).count(), 1);
    EXPECT_EQ(cap.count(LogLevel::Error), 0u);
}

TEST(TweenNodes, WithoutTransformNothingRunsButOutStillFires) {
    for (const char* type : {"DOMoveNode", "DOScaleXNode", "DOSpiralNode"}) {
        SCOPED_TRACE(type);
        Rig rig;
        rig.load(type, json::object());
        rig.fire();
        // Longer than the default length of one second, so a move or scale that had started after
        // all would have reported its end by now.
        rig.run(1.5);
        EXPECT_EQ(rig.times("n_out").size(), 1u);
        EXPECT_TRUE(rig.times("n_done").empty());
        EXPECT_EQ(Tweens::of(rig.world).count(), 0);
    }
}

TEST(TweenNodes, SpiralTurnsAroundItsAxisForEndValueSeconds) {
    Rig rig;
    rig.load({{"spiral", "DOSpiralNode", {{"Transform", "Parent/Box"}, {"EndValue", 1}}},
              {"instant", "DOSpiralNode", {{"Transform", "Agent"}}}});
    rig.fire("spiral");
    rig.fire("instant");
    rig.run(kFrame);
    // An unconnected duration is a spiral of no length: over at the first update.
    EXPECT_EQ(rig.times("instant_done").size(), 1u);
    EXPECT_EQ(rig.agent->transform().localPosition(), Vec3{});
    rig.run(0.45);
    const Vec3 p = rig.box->transform().localPosition();
    EXPECT_NEAR(p.y, 0, kEps);  // around the default axis (0, 1, 0)
    // Half a second in, the offset lies in the plane across the axis. Summing both parts avoids
    // depending on the angle the spiral has reached at that moment.
    EXPECT_GT(std::fabs(p.x) + std::fabs(p.z), 0.05f);
    rig.run(1);
    auto done = rig.times("spiral_done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_NEAR(done[0], 1.0, kFrame / 2);
}

TEST(TweenNodes, DestroyingTheGraphsObjectKillsLinkedTweensButNotSpiralsOrShakes) {
    Rig rig;
    Object* other = rig.world.createObject("Other");
    // None of the three targets is the graph's own object: the box, "Other" and the camera all
    // outlive Agent. Whatever stops after the destruction therefore stops because of its link to
    // Agent, not because its target vanished.
    rig.load({{"move", "DOMoveXNode", {{"Transform", "Parent/Box"}, {"EndValue", 0}, {"DurationOrSpeed", 2}}},
              {"spiral", "DOSpiralNode", {{"Transform", "Other"}, {"EndValue", 2}}},
              {"shake", "CameraShakePositionNode", {{"Duration", 2}}}});
    for (const char* id : {"move", "spiral", "shake"}) rig.fire(id);
    rig.run(0.5);
    rig.world.destroy(rig.agent);
    // A frame passes before the positions are recorded, so the destruction has taken effect and
    // the comparison starts from the settled state.
    rig.run(kFrame);
    const float boxX = rig.box->transform().position().x;
    const Vec3 spiralAt = other->transform().localPosition();
    const Vec3 shakeAt = rig.camera->transform().localPosition();
    rig.run(0.5);
    EXPECT_EQ(rig.box->transform().position().x, boxX);  // stopped where it was
    EXPECT_NE(other->transform().localPosition(), spiralAt);
    EXPECT_NE(rig.camera->transform().localPosition(), shakeAt);
    rig.run(2);  // the spiral and the shake end with nobody left to tell
    EXPECT_TRUE(rig.times("move_done").empty());
    EXPECT_TRUE(rig.times("spiral_done").empty());
    EXPECT_TRUE(rig.times("shake_done").empty());
    EXPECT_EQ(rig.camera->transform().localPosition(), (Vec3{0, 0, -10}));
    EXPECT_EQ(Tweens::of(rig.world).count(), 0);
}

TEST(TweenNodes, ATweenThatOutlivesItsGraphFiresNothing) {
    Rig rig;
    rig.load("DOMoveXNode", {{"Transform", "self"}, {"EndValue", 5}});
    rig.fire();
    rig.run(0.5);
    rig.owner->setGraph(nullptr);  // the graph goes, its object stays: the tween runs on
    // The tween was at 2.5 when the graph went; another second takes it beyond its end, so the
    // missing completion is not a matter of time.
    rig.run(1);
    EXPECT_NEAR(rig.agent->transform().position().x, 5, kEps);
    EXPECT_TRUE(rig.times("n_done").empty());
}

// --- camera shakes ---

TEST(CameraShakeNodes, DefaultPositionShakeStaysWithinStrengthAndEndsWhereItBegan) {
    Rig rig;
    rig.load("CameraShakePositionNode", json::object());
    rig.fire();
    EXPECT_EQ(rig.times("n_out").size(), 1u);
    float largest = 0;
    // Nineteen frames end at 0.95 s, just before the shake does, so every sample is taken while it
    // is running. The strength bounds each axis separately, not the length of the offset.
    for (int i = 0; i < 19; ++i) {
        rig.run(kFrame);
        const Vec3 d = rig.camera->transform().localPosition() - Vec3{0, 0, -10};
        for (float v : {d.x, d.y, d.z}) {
            EXPECT_LE(std::fabs(v), 3 + kEps);
            largest = std::max(largest, std::fabs(v));
        }
    }
    // Without a lower bound, a shake that did not move the camera would pass the limit above.
    EXPECT_GT(largest, 0.5f);
    rig.run(0.5);
    auto done = rig.times("n_done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_NEAR(done[0], 1.0, kFrame / 2);
    EXPECT_EQ(rig.camera->transform().localPosition(), (Vec3{0, 0, -10}));
}

TEST(CameraShakeNodes, RotationShakeTurnsEveryAxisAndComesBack) {
    Rig rig;
    rig.load("CameraShakeRotationNode", json::object());
    rig.fire();
    Vec3 largest;
    for (int i = 0; i < 19; ++i) {
        rig.run(kFrame);
        Vec3 e = rig.camera->transform().localEulerAngles();
        // Distance from 0 on the circle, so a small turn the other way that reads as 359 degrees
        // counts as 1.
        auto off = [](float deg) { return std::fabs(deltaAngle(0, deg)); };
        largest = {std::max(largest.x, off(e.x)), std::max(largest.y, off(e.y)), std::max(largest.z, off(e.z))};
    }
    EXPECT_GT(largest.x, 1);
    EXPECT_GT(largest.y, 1);
    EXPECT_GT(largest.z, 1);
    rig.run(0.5);
    EXPECT_EQ(rig.times("n_done").size(), 1u);
    // Compared as an angle with a small tolerance, because a rotation combined and undone in
    // floats need not return bit for bit.
    EXPECT_LT(Quat::angle(rig.camera->transform().localRotation(), Quat::identity()), 0.01f);
}

TEST(CameraShakeNodes, TwoFiringsShakeSideBySideOnTheCameraMainAtTheTime) {
    Rig rig;
    rig.load("CameraShakePositionNode", json::object());
    rig.fire();
    // The first shake is half done when the main camera changes, so it has to hold on to the
    // camera it started with.
    rig.run(0.5);
    // A new main camera: the next firing finds it.
    rig.camera->setTag("Untagged");
    Object* second = rig.world.createObject("Second Camera");
    second->setTag(Camera::kMainTag);
    second->addComponent<Camera>();
    rig.fire();
    rig.run(0.25);
    // The second camera was created at the origin, so a non-zero local position comes from the
    // second firing.
    EXPECT_NE(second->transform().localPosition(), Vec3{});
    EXPECT_NE(rig.camera->transform().localPosition(), (Vec3{0, 0, -10}));  // the first goes on
    rig.run(1.5);
    auto done = rig.times("n_done");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_NEAR(done[0], 1.0, kFrame / 2);
    EXPECT_NEAR(done[1], 1.5, kFrame / 2);
}

TEST(CameraShakeNodes, OverlappingShakesLeaveTheCameraAtRest) {
    for (const char* type : {"CameraShakePositionNode", "CameraShakeRotationNode"}) {
        SCOPED_TRACE(type);
        Rig rig;
        rig.load(type, json::object());
        rig.fire();
        // At 0.3 s the camera is displaced. If the second shake took that displaced pose for its
        // home, it would leave the camera there at the end.
        rig.run(0.3);
        rig.fire();
        rig.run(2);
        EXPECT_EQ(rig.times("n_done").size(), 2u);
        EXPECT_EQ(rig.camera->transform().localPosition(), (Vec3{0, 0, -10}));
        EXPECT_LT(Quat::angle(rig.camera->transform().localRotation(), Quat::identity()), 0.01f);
    }
}

TEST(CameraShakeNodes, ShakeAddsOnTopOfTheFollowCamera) {
    Rig rig;
    auto* follow = rig.camRig->addComponent<CameraFollow>();
    // Without damping the rig sits on its target at each sample, which makes the exact comparison
    // below possible.
    follow->damping = 0;
    follow->follow(rig.box);
    rig.load({{"shake", "CameraShakePositionNode", json::object()},
              {"move", "DOMoveXNode", {{"Transform", "Parent/Box"}, {"EndValue", 20}}}});
    rig.fire("shake");
    rig.fire("move");
    bool shaken = false;
    for (int i = 0; i < 10; ++i) {
        rig.run(kFrame);
        const Vec3 rigAt = rig.camRig->transform().position();
        EXPECT_NEAR(rigAt.x, rig.box->transform().position().x, kEps);  // following
        // Follow moves the rig and the shake moves the camera below it in local space, so their
        // difference is the shake alone.
        shaken |= std::fabs(rig.camera->transform().position().x - rigAt.x) > 0.1f;
    }
    EXPECT_TRUE(shaken);
    rig.run(1);
    EXPECT_EQ(rig.camera->transform().localPosition(), (Vec3{0, 0, -10}));
    // With the shake gone, the camera's world x is the rig's, which has followed the box to 20.
    EXPECT_NEAR(rig.camera->transform().position().x, 20, kEps);
}

TEST(CameraShakeNodes, WithoutMainCameraOnlyOutFires) {
    Rig rig;
    rig.camera->setTag("Untagged");
    rig.load("CameraShakeRotationNode", json::object());
    rig.fire();
    rig.run(1.5);
    EXPECT_EQ(rig.times("n_out").size(), 1u);
    EXPECT_TRUE(rig.times("n_done").empty());
}

}  // namespace
}  // namespace clamber
