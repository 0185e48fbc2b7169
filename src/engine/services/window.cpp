/*
 * Keeps the wanted fullscreen state apart from the request still to be applied, which is handed
 * out once; a newer request replaces an untaken one.
 */
#include "engine/services/window.h"

namespace clamber {

namespace {
bool wanted = false;
std::optional<bool> pending;
}  // namespace

void requestFullscreen(bool on) {
    wanted = on;
    pending = on;
}

bool fullscreenWanted() { return wanted; }

std::optional<bool> takeFullscreenRequest() {
    std::optional<bool> r = pending;
    pending.reset();
    return r;
}

}  // namespace clamber
