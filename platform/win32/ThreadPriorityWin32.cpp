// Windows: below-normal priority within the process's class, for the calling thread only.
#include <windows.h>

#include "platform/ThreadPriority.h"

namespace ThreadPriority {

bool lowerForBackgroundWork() {
    const int current = ::GetThreadPriority(::GetCurrentThread());
    if (current == THREAD_PRIORITY_ERROR_RETURN) return false;
    if (current <= THREAD_PRIORITY_BELOW_NORMAL) return true;
    return ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL) != 0;
}

bool isBackground() {
    const int current = ::GetThreadPriority(::GetCurrentThread());
    return current != THREAD_PRIORITY_ERROR_RETURN && current <= THREAD_PRIORITY_BELOW_NORMAL;
}

}  // namespace ThreadPriority
