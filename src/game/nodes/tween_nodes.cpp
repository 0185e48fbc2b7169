/*
 * Turns graph nodes into tween starters: registerPorts declares the ports, and the "In" handler
 * reads the inputs, creates a tween, hooks up "OnComplete" and then calls "Out". The common nodes
 * share TweenNode<V>::fire, which leaves the creation to the make_ function given by the node
 * class. The spiral and the camera shakes have handlers of their own and set no ease, loops or
 * link. All three handlers hand completeWith the node's alive_ flag, which tells a late callback
 * whether its port still exists.
 */
#include "game/nodes/tween_nodes.h"

#include "engine/render/render.h"

namespace clamber {
namespace {

// The constructor runs during static initialization, so the enums are registered under these names
// without a call from elsewhere. SpiralMode serves DOSpiralNode, the other two serve TweenNode.
struct RegisterTweenEnums {
    RegisterTweenEnums() {
        registerEnum<Ease>("Ease");
        registerEnum<LoopType>("LoopType");
        registerEnum<SpiralMode>("SpiralMode");
    }
} registerTweenEnums;

// Fires "OnComplete" with the flow that started the tween, unless the node
// went with its graph while the tween ran on.
void completeWith(Tween& t, FlowOutPort* onComplete, const std::shared_ptr<bool>& alive, Flow f) {
    // onComplete is a raw pointer to a port of the node, usable only while the node lives. The
    // callback keeps a weak_ptr because a shared one would hold the flag alive itself, and the
    // test could then never fail.
    t.onComplete([onComplete, alive = std::weak_ptr<bool>(alive), f] {
        if (!alive.expired()) onComplete->call(f);
    });
}

}  // namespace

template <class V>
void TweenNode<V>::registerPorts() {
    transform_ = addValueInput<Transform*>("Transform");
    end_ = addValueInput<V>(endName_);
    relative_ = addValueInput<bool>("Relative");
    durationOrSpeed_ = addValueInput<float>("DurationOrSpeed", 1.0f);
    speedBased_ = addValueInput<bool>("SpeedBased");
    ease_ = addValueInput<Ease>("Ease", Ease::Linear);
    loopCount_ = addValueInput<int32_t>("LoopCount", 1);
    loopType_ = addValueInput<LoopType>("LoopType", LoopType::Restart);
    delay_ = addValueInput<float>("Delay");
    snap_ = addValueInput<bool>("Snap");
    out_ = &addFlowOutput("Out");
    onComplete_ = &addFlowOutput("OnComplete");
    addFlowInput("In", [this](Flow f) { fire(f); });
}

template <class V>
void TweenNode<V>::fire(Flow f) {
    // What the creation needs is read first and the options after it, so "Relative" or "Delay" is
    // read when the tween already exists.
    Transform* target = transform_.value();
    const V end = end_.value();
    const float duration = durationOrSpeed_.value();
    // The "Snap" port exists on each common node, but && skips reading it where snaps_ is false,
    // as for rotation and scale.
    const bool snap = snaps_ && snap_.value();
    World* w = world();
    // Without a transform there is nothing to animate: a dead handle takes
    // every option and never completes.
    Tween t = target && w ? make_(Tweens::of(*w), *target, end, duration, snap) : Tween{};
    t.setRelative(relative_.value());
    t.setSpeedBased(speedBased_.value());
    t.setEase(ease_.value());
    if (Object* self = agent()) t.setLink(*self, LinkBehaviour::KillOnDestroy);
    t.setLoops(loopCount_.value(), loopType_.value());
    t.setDelay(delay_.value());
    // Hooked up before "Out" fires, since the flow behind "Out" may run arbitrary nodes; nothing
    // after that call touches a member.
    completeWith(t, onComplete_, alive_, f);
    out_->call(f);
}

// The member bodies are in this file while the header only declares them, so each V in use needs
// an instantiation here. A node class over a new value type would otherwise fail to link.
template class TweenNode<float>;
template class TweenNode<Vec3>;
template class TweenNode<Quat>;

void DOSpiralNode::registerPorts() {
    transform_ = addValueInput<Transform*>("Transform");
    duration_ = addValueInput<float>("EndValue", 0.0f);
    axis_ = addValueInput<Vec3>("Axis", Vec3{0, 1, 0});
    mode_ = addValueInput<SpiralMode>("SpiralMode", SpiralMode::Expand);
    speed_ = addValueInput<float>("Speed", 1.0f);
    frequency_ = addValueInput<float>("Frequency", 10.0f);
    depth_ = addValueInput<float>("Depth", 0.0f);
    snapping_ = addValueInput<bool>("Snapping", false);
    out_ = &addFlowOutput("Out");
    onComplete_ = &addFlowOutput("OnComplete");
    addFlowInput("In", [this](Flow f) {
        Transform* target = transform_.value();
        const float duration = duration_.value();
        const Vec3 axis = axis_.value();
        const SpiralMode mode = mode_.value();
        const float speed = speed_.value();
        const float frequency = frequency_.value();
        const float depth = depth_.value();
        const bool snapping = snapping_.value();
        // The inputs above are read even when there is no transform; an empty handle then goes to
        // completeWith and "Out" still fires.
        World* w = world();
        Tween t = target && w ? Tweens::of(*w).spiral(*target, duration, axis, mode, speed, frequency, depth, snapping)
                              : Tween{};
        completeWith(t, onComplete_, alive_, f);
        out_->call(f);
    });
}

void CameraShakeNode::registerPorts() {
    // what_ comes from the constructor, so it is known by now and can choose the default strength.
    const bool position = what_ == What::Position;
    duration_ = addValueInput<float>("Duration", 1.0f);
    strength_ = addValueInput<float>("Strength", position ? 3.0f : 90.0f);
    vibrato_ = addValueInput<int32_t>("Vibrato", 10);
    randomness_ = addValueInput<float>("Randomness", 90.0f);
    fadeOut_ = addValueInput<bool>("FadeOut", true);
    out_ = &addFlowOutput("Out");
    onComplete_ = &addFlowOutput("OnComplete");
    addFlowInput("In", [this](Flow f) {
        World* w = world();
        Camera* cam = w ? Camera::main(*w) : nullptr;
        const float duration = duration_.value();
        const float strength = strength_.value();
        const int vibrato = vibrato_.value();
        const float randomness = randomness_.value();
        const bool fadeOut = fadeOut_.value();
        Tween t;
        // A non-null cam implies a non-null w, because the lookup is skipped without a world;
        // hence *w needs no test of its own.
        if (cam) {
            Tweens& tw = Tweens::of(*w);
            Transform& camera = cam->transform();
            t = what_ == What::Position ? tw.shakePosition(camera, duration, strength, vibrato, randomness, false, fadeOut)
                                        : tw.shakeRotation(camera, duration, strength, vibrato, randomness, fadeOut);
        }
        completeWith(t, onComplete_, alive_, f);
        out_->call(f);
    });
}

// The third argument repeats the class name as the display name, so renaming a class means
// changing both.
CLAMBER_NODE(DOMoveNode, "Game/Tween", "DOMoveNode", "Moves a transform's world position to the end value");
CLAMBER_NODE(DOMoveXNode, "Game/Tween", "DOMoveXNode", "Moves the x of a transform's world position");
CLAMBER_NODE(DOMoveYNode, "Game/Tween", "DOMoveYNode", "Moves the y of a transform's world position");
CLAMBER_NODE(DOMoveZNode, "Game/Tween", "DOMoveZNode", "Moves the z of a transform's world position");
CLAMBER_NODE(DOLocalMoveNode, "Game/Tween", "DOLocalMoveNode", "Moves a transform's local position to the end value");
CLAMBER_NODE(DOLocalMoveXNode, "Game/Tween", "DOLocalMoveXNode", "Moves the x of a transform's local position");
CLAMBER_NODE(DOLocalMoveYNode, "Game/Tween", "DOLocalMoveYNode", "Moves the y of a transform's local position");
CLAMBER_NODE(DOLocalMoveZNode, "Game/Tween", "DOLocalMoveZNode", "Moves the z of a transform's local position");
CLAMBER_NODE(DOBlendableMoveByNode, "Game/Tween", "DOBlendableMoveByNode",
             "Moves a transform's world position by an offset; several add up");
CLAMBER_NODE(DOBlendableLocalMoveByNode, "Game/Tween", "DOBlendableLocalMoveByNode",
             "Moves a transform's local position by an offset; several add up");
CLAMBER_NODE(DORotateNode, "Game/Tween", "DORotateNode", "Turns a transform to world Euler angles, the short way");
CLAMBER_NODE(DOLocalRotateNode, "Game/Tween", "DOLocalRotateNode", "Turns a transform to local Euler angles, the short way");
CLAMBER_NODE(DORotateQuaternionNode, "Game/Tween", "DORotateQuaternionNode", "Turns a transform to a world rotation");
CLAMBER_NODE(DOLocalRotateQuaternionNode, "Game/Tween", "DOLocalRotateQuaternionNode",
             "Turns a transform to a local rotation");
CLAMBER_NODE(DOScaleNode, "Game/Tween", "DOScaleNode", "Scales a transform to the end value");
CLAMBER_NODE(DOScaleXNode, "Game/Tween", "DOScaleXNode", "Scales the x of a transform");
CLAMBER_NODE(DOScaleYNode, "Game/Tween", "DOScaleYNode", "Scales the y of a transform");
CLAMBER_NODE(DOScaleZNode, "Game/Tween", "DOScaleZNode", "Scales the z of a transform");
CLAMBER_NODE(DOPunchPositionNode, "Game/Tween", "DOPunchPositionNode",
             "Springs a transform towards the punch and back to where it was");
CLAMBER_NODE(DOPunchScaleNode, "Game/Tween", "DOPunchScaleNode", "Springs a transform's scale by the punch and back");
CLAMBER_NODE(DOSpiralNode, "Game/Tween", "DOSpiralNode", "Moves a transform's local position along a spiral");
CLAMBER_NODE(CameraShakePositionNode, "Game/Tween", "CameraShakePositionNode", "Shakes the main camera's position");
CLAMBER_NODE(CameraShakeRotationNode, "Game/Tween", "CameraShakeRotationNode", "Shakes the main camera's rotation");

}  // namespace clamber
