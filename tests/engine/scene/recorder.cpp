/*
 * Registers Recorder's fields and operations under the name "TestRecorder", by which scene files
 * and scenario steps reach them, and holds the one journal its hooks append to.
 */
#include "recorder.h"

namespace clamber::test {

// Built on the first call, so it is ready whatever order static objects start in.
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

CLAMBER_COMPONENT(Recorder, "TestRecorder") {
    type.field("label", &Recorder::label)
        .field("value", &Recorder::value)
        .field("speed", &Recorder::speed)
        .field("tint", &Recorder::tint)
        .field("friend", &Recorder::friendObject)
        .field("onPoke", &Recorder::onPoke)
        .field("words", &Recorder::words)
        .field("mood", &Recorder::mood)
        .op("Poke", &Recorder::Poke)
        .op("Add", &Recorder::Add);
}

}  // namespace clamber::test
