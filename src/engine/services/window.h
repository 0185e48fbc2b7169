// The window's fullscreen state as the game asks for it.
//
//   requestFullscreen(true);   // the windowed back end applies it before its next frame
//
// F11 toggles the window through the same state, so fullscreenWanted()
// always tells what the window is (or is about to be). Headless runs keep
// the state and show nothing. Main thread only.
#pragma once

#include <optional>

namespace clamber {

void requestFullscreen(bool on);
bool fullscreenWanted();
// For the back end: a request not yet applied, once.
std::optional<bool> takeFullscreenRequest();

}  // namespace clamber
