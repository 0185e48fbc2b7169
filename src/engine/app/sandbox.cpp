/*
 * Forks the process and joins the two halves by a one-way pipe: the copy keeps the write end, the
 * original the read end. writeAll and readAll move whole blocks through it, and waitCopy collects
 * the exit status. Without fork, endCopy still exits and the other functions just report failure.
 */
#include "engine/app/sandbox.h"

#include <cerrno>
#include <cstdlib>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#define CLAMBER_HAS_FORK 1
#endif

#include "engine/audio/audio.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render.h"

namespace clamber {

#ifdef CLAMBER_HAS_FORK

pid_t forkCopy(CopyPipe& p) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(fds[0]);
        p.fd = fds[1];
        setRenderDevice(nullptr);
        AudioDevice::instance().abandonInCopy();
        prefs().abandonInCopy();
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::close(devnull);
        }
        return 0;
    }
    ::close(fds[1]);
    // With its own write end closed, the original sees the pipe end if the copy dies early;
    // otherwise readAll would block.
    p.fd = fds[0];
    return pid;
}

void endCopy() { ::_exit(0); }

bool writeAll(int fd, const void* data, size_t size) {
    const char* b = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, b, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        b += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* data, size_t size) {
    char* b = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::read(fd, b, size);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the pipe has ended; data may by then hold part of the block.
        if (n <= 0) return false;
        b += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int waitCopy(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A copy killed by a signal has no exit status and gives -1, like a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#else

pid_t forkCopy(CopyPipe&) { return -1; }
void endCopy() { std::_Exit(0); }
bool writeAll(int, const void*, size_t) { return false; }
bool readAll(int, void*, size_t) { return false; }
int waitCopy(pid_t) { return -1; }

#endif

}  // namespace clamber
