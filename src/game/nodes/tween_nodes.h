// Graph nodes that animate transforms through the tweening library, and the
// two that shake the main camera. All are in the editor category
// "Game/Tween"; their display names are their class names.
//
// The common shape (twenty nodes), ports in registration order:
//   Transform        object   the object to animate; none: nothing runs
//   EndValue         per node the target, offset ("byValue" in the two
//                             blendable nodes) or punch
//   Relative         bool     the end value is an offset from the start
//   DurationOrSpeed  float    1: seconds, or units per second with SpeedBased
//   SpeedBased       bool
//   Ease             enum:Ease       Linear
//   LoopCount        int             1; -1 repeats without end
//   LoopType         enum:LoopType   Restart (Yoyo, Incremental)
//   Delay            float    seconds before the tween begins
//   Snap             bool     whole-number values; read by the move nodes only
//   Out (flow out), OnComplete (flow out), In (flow in)
// When "In" fires, the node reads Transform, EndValue, DurationOrSpeed (and
// Snap), creates the tween, then applies relative, speed-based, ease, a
// kill-on-destroy link to the graph's object, loops and delay in that order,
// and fires "Out" at once. "OnComplete" fires with the same flow after the
// last loop: never for endless loops, never for a killed tween. Every firing
// starts a new tween; a running one is left alone.
//
//   node                         tweens                         EndValue
//   DOMoveNode, DOMoveX/Y/ZNode  world position (or one axis)   vec3 / float
//   DOLocalMoveNode, X/Y/Z       local position                 vec3 / float
//   DOBlendableMoveByNode        world position by an offset    vec3 "byValue"
//   DOBlendableLocalMoveByNode   local position by an offset    vec3 "byValue"
//   DORotateNode                 world Euler angles, the short way  vec3
//   DOLocalRotateNode            local Euler angles, the short way  vec3
//   DORotateQuaternionNode       world rotation                 quat
//   DOLocalRotateQuaternionNode  local rotation                 quat
//   DOScaleNode, DOScaleX/Y/ZNode  local scale                  vec3 / float
//   DOPunchPositionNode          punch of the local position    vec3 (10 vibrations, elasticity 1)
//   DOPunchScaleNode             punch of the local scale       vec3 (10 vibrations, elasticity 1)
//
// DOSpiralNode: Transform, EndValue (float 0: the duration), Axis (vec3
// (0, 1, 0)), SpiralMode (enum:SpiralMode Expand), Speed (1), Frequency
// (10), Depth (0), Snapping (false), Out, OnComplete, In. No options and no
// link: the spiral outlives the graph's object.
//
// CameraShakePositionNode, CameraShakeRotationNode: Duration (1), Strength
// (3 units / 90 degrees, on every axis), Vibrato (10), Randomness (90),
// FadeOut (true), Out, OnComplete, In. Each firing looks up Camera::main and
// shakes its local position or rotation with the library's defaults, without
// a link; with no main camera nothing shakes and "OnComplete" never fires.
// The follow camera moves its rig, the main camera's parent, so a shake of
// the camera's own local position adds on top of the following.
//
// A tween that outlives its graph (a spiral, a shake, or any tween after
// the graph alone was replaced) finishes its motion but fires nothing.
#pragma once

#include "engine/graph/graph.h"
#include "engine/tween/tween.h"

namespace clamber {

// A node with the common shape over an end value of type V. A node class
// gives its end port's name, whether it reads "Snap", and how it creates its
// tween.
template <class V>
class TweenNode : public FlowControlNode {
public:
    using Make = Tween (*)(Tweens&, Transform&, V endValue, float duration, bool snap);
    TweenNode(const char* endName, bool snaps, Make make) : endName_(endName), snaps_(snaps), make_(make) {}

    void registerPorts() override;

private:
    void fire(Flow f);

    const char* endName_;
    bool snaps_;
    Make make_;
    ValueIn<Transform*> transform_;
    ValueIn<V> end_;
    ValueIn<bool> relative_, speedBased_, snap_;
    ValueIn<float> durationOrSpeed_, delay_;
    ValueIn<Ease> ease_;
    ValueIn<int32_t> loopCount_;
    ValueIn<LoopType> loopType_;
    FlowOutPort* out_ = nullptr;
    FlowOutPort* onComplete_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

#define CLAMBER_TWEEN_NODE(NAME, V, END, SNAPS, CALL)                                           \
    class NAME : public TweenNode<V> {                                                          \
    public:                                                                                     \
        NAME()                                                                                  \
            : TweenNode<V>(END, SNAPS, [](Tweens& tw, Transform& t, V v, float d, [[maybe_unused]] bool s) { \
                  return CALL;                                                                  \
              }) {}                                                                             \
    }

CLAMBER_TWEEN_NODE(DOMoveNode, Vec3, "EndValue", true, tw.move(t, v, d, s));
CLAMBER_TWEEN_NODE(DOMoveXNode, float, "EndValue", true, tw.moveX(t, v, d, s));
CLAMBER_TWEEN_NODE(DOMoveYNode, float, "EndValue", true, tw.moveY(t, v, d, s));
CLAMBER_TWEEN_NODE(DOMoveZNode, float, "EndValue", true, tw.moveZ(t, v, d, s));
CLAMBER_TWEEN_NODE(DOLocalMoveNode, Vec3, "EndValue", true, tw.localMove(t, v, d, s));
CLAMBER_TWEEN_NODE(DOLocalMoveXNode, float, "EndValue", true, tw.localMoveX(t, v, d, s));
CLAMBER_TWEEN_NODE(DOLocalMoveYNode, float, "EndValue", true, tw.localMoveY(t, v, d, s));
CLAMBER_TWEEN_NODE(DOLocalMoveZNode, float, "EndValue", true, tw.localMoveZ(t, v, d, s));
CLAMBER_TWEEN_NODE(DOBlendableMoveByNode, Vec3, "byValue", true, tw.blendableMoveBy(t, v, d, s));
CLAMBER_TWEEN_NODE(DOBlendableLocalMoveByNode, Vec3, "byValue", true, tw.blendableLocalMoveBy(t, v, d, s));
CLAMBER_TWEEN_NODE(DORotateNode, Vec3, "EndValue", false, tw.rotate(t, v, d, RotateMode::Fast));
CLAMBER_TWEEN_NODE(DOLocalRotateNode, Vec3, "EndValue", false, tw.localRotate(t, v, d, RotateMode::Fast));
CLAMBER_TWEEN_NODE(DORotateQuaternionNode, Quat, "EndValue", false, tw.rotateQuaternion(t, v, d));
CLAMBER_TWEEN_NODE(DOLocalRotateQuaternionNode, Quat, "EndValue", false, tw.localRotateQuaternion(t, v, d));
CLAMBER_TWEEN_NODE(DOScaleNode, Vec3, "EndValue", false, tw.scale(t, v, d));
CLAMBER_TWEEN_NODE(DOScaleXNode, float, "EndValue", false, tw.scaleX(t, v, d));
CLAMBER_TWEEN_NODE(DOScaleYNode, float, "EndValue", false, tw.scaleY(t, v, d));
CLAMBER_TWEEN_NODE(DOScaleZNode, float, "EndValue", false, tw.scaleZ(t, v, d));
CLAMBER_TWEEN_NODE(DOPunchPositionNode, Vec3, "EndValue", false, tw.punchPosition(t, v, d, 10, 1, false));
CLAMBER_TWEEN_NODE(DOPunchScaleNode, Vec3, "EndValue", false, tw.punchScale(t, v, d, 10, 1));

#undef CLAMBER_TWEEN_NODE

class DOSpiralNode : public FlowControlNode {
public:
    void registerPorts() override;

private:
    ValueIn<Transform*> transform_;
    ValueIn<float> duration_, speed_, frequency_, depth_;
    ValueIn<Vec3> axis_;
    ValueIn<SpiralMode> mode_;
    ValueIn<bool> snapping_;
    FlowOutPort* out_ = nullptr;
    FlowOutPort* onComplete_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The two camera shakes differ only in what they shake and the default
// strength.
class CameraShakeNode : public FlowControlNode {
public:
    enum class What { Position, Rotation };
    explicit CameraShakeNode(What what) : what_(what) {}
    void registerPorts() override;

private:
    What what_;
    ValueIn<float> duration_, strength_, randomness_;
    ValueIn<int32_t> vibrato_;
    ValueIn<bool> fadeOut_;
    FlowOutPort* out_ = nullptr;
    FlowOutPort* onComplete_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class CameraShakePositionNode : public CameraShakeNode {
public:
    CameraShakePositionNode() : CameraShakeNode(What::Position) {}
};
class CameraShakeRotationNode : public CameraShakeNode {
public:
    CameraShakeRotationNode() : CameraShakeNode(What::Rotation) {}
};

}  // namespace clamber
