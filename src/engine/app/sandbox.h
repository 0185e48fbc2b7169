// Trying things out on a copy of the running game.
//
// The game is deterministic: the same state and the same input give the
// same frames. forkCopy() forks the process, so the copy starts from exactly
// the state of the original and can play a few seconds ahead to see what an
// input would lead to (the climbing bot's search), then report through a pipe
// and end with endCopy().
//
// The copy is cut off from everything outside the process: the render device
// becomes the headless one, the audio device is forgotten without a call to
// SDL (its mixing thread stayed in the original), the preference store lets
// go of its database without a call to SQLite, and its stdout and stderr go
// to /dev/null. So nothing the copy does reaches the window, the speakers or
// the saved game. A copy must not pump window events nor present frames; it
// runs World::frame itself.
//
//   CopyPipe p;
//   pid_t pid = forkCopy(p);
//   if (pid == 0) { ...play...; writeAll(p.fd, &result, sizeof result); endCopy(); }
//   ... read(p.fd ...), waitCopy(pid) ...
//
// POSIX only (Linux, macOS); elsewhere forkCopy() returns -1 and the caller
// does without.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace clamber {

struct CopyPipe {
    int fd = -1;  // the original: read end; the copy: write end
};

// -1 on failure (the caller plays on without a copy); 0 in the copy; the
// copy's process id in the original.
pid_t forkCopy(CopyPipe& pipe);
// Leaves the copy at once: no exit handlers, no destructors, no flushing of
// anything the original owns.
[[noreturn]] void endCopy();
// Writes every byte (retrying short writes); false on error.
bool writeAll(int fd, const void* data, size_t size);
// Reads exactly `size` bytes; false if the pipe ended first.
bool readAll(int fd, void* data, size_t size);
// Waits for a copy to end and closes nothing; its exit status, or -1.
int waitCopy(pid_t pid);

}  // namespace clamber
