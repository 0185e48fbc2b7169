// The built-in graph nodes, enough to script levels and menus.
//
// Ports are listed in registration order; (T) is the type of a generic
// node, registered as "Name<type>" for each PreferredTypes entry ("any" is
// the shared form). An object input that is neither connected nor given in
// the file means the graph's own object ("self").
//
// Events (category "Events"), fired with a fresh flow:
//   OnStart             Out                                  once, when the owner starts
//   OnUpdate            Out                                  every frame
//   OnEnable            Out                                  each time the owner is enabled
//   OnCustomEvent       Event:string, Out, Value:any         GraphOwner::SendEvent(name)
//   OnSignalReceived    options {"channel": path}; Out, one output per channel
//                       parameter, Sender:object             on an invocation that is global
//                                                            or addressed to the graph's object
//   OnButtonClick       Button:object, Out                   the Button component's click
//   OnTriggerEnter, OnTriggerExit, OnContactBegin, OnContactEnd
//                       TagFilter:string, Out, Other:object  physics reports of the graph's
//                                                            object; an empty filter takes
//                                                            every tag
// Flow ("Flow"):
//   Branch              Condition:bool, True, False, In
//   Sequence            options {"count": n (2)}; Out0..Out(n-1), In
//   WaitSeconds         Seconds:float (1), Out, OnComplete, In   game time
//   DoOnce              Out, In, Reset
//   ForEach             List:list, Body, Out, In, Current:string, Index:int
//                       (Body once per entry of a copy of the list, then Out)
// Variables ("Variables"); Blackboard not given means the graph's own:
//   GetVariable<T>      Blackboard, Variable:string, Value:T
//   SetVariable<T>      Blackboard, Variable:string, Value:T, Out, In
//   GetBlackboard       Object, Blackboard                   the object's Blackboard component
// Objects ("Objects"):
//   Self                Object
//   FindWithTag         Tag:string, Object
//   FindByName          Name:string, Object                  active object by name or path
//   SetActive           Target, Active:bool (true), Out, In
//   Destroy             Target, Out, In                      at the end of the frame
//   Instantiate         Template:asset:Template, Position:vec3, Parent:object, Out, In,
//                       Instance:object
//   GetPosition         Target, Position:vec3                world position
//   SetPosition         Target, Position:vec3, Out, In
// Signals ("Signals"):
//   InvokeSignal        options {"channel": path}; one input per channel
//                       parameter, Global:bool (true), Receiver:object, Out, In
//                       (sender: the graph's object)
// Scene ("Scene"):
//   LoadScene           BuildIndex:int, Out, In              at the end of the frame
//   SetTimeScale        TimeScale:float (1), Out, In         below 0 counts as 0
// Maths ("Maths"), for int and float:
//   Add<T> Subtract<T> Multiply<T> Divide<T>   A, B, Value  (whole division by 0 gives 0)
//   Compare<T>          A, B, Operation:enum:CompareOperation (Equal), Value:bool
//   Equals              A:any, B:any, Value:bool             same type and contents
//   Not                 A:bool, Value:bool
//   And, Or             A:bool, B:bool, Value:bool
// Utility ("Utility"):
//   Log                 Message:string, Level:enum:LogLevel (Info), Out, In
#pragma once

#include <functional>

#include "engine/graph/graph.h"

namespace clamber {

enum class CompareOperation { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
template <>
struct EnumNames<CompareOperation> {
    static constexpr std::array names{"Equal", "NotEqual", "Less", "LessOrEqual", "Greater", "GreaterOrEqual"};
};

}  // namespace clamber
