// Linux: a thread's nice value is its own (who = its thread id), unlike what POSIX says of
// processes, so lowering a helper leaves the frame's thread and the rest of the process alone.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ThreadPriority.h"

namespace {

constexpr int backgroundNice = 10;

id_t thisThread() { return static_cast<id_t>(::syscall(SYS_gettid)); }

// The thread's nice value; getpriority's -1 is also a valid value, so errno tells failure.
bool niceOf(id_t thread, int& nice) {
    errno = 0;
    nice = ::getpriority(PRIO_PROCESS, thread);
    return errno == 0;
}

}  // namespace

namespace ThreadPriority {

bool lowerForBackgroundWork() {
    const id_t thread = thisThread();
    int nice = 0;
    if (!niceOf(thread, nice)) return false;
    if (nice >= backgroundNice) return true;
    return ::setpriority(PRIO_PROCESS, thread, backgroundNice) == 0;
}

bool isBackground() {
    int nice = 0;
    return niceOf(thisThread(), nice) && nice >= backgroundNice;
}

}  // namespace ThreadPriority
