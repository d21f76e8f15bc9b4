// Linux: the kernel's per-thread name (/proc/<pid>/task/<tid>/comm), at most 15 bytes;
// pthread_setname_np refuses a longer one outright, so it is cut first.
#include <pthread.h>

#include "platform/ThreadName.h"

namespace ThreadName {

bool nameThisThread(const std::string& name) {
    return ::pthread_setname_np(::pthread_self(), name.substr(0, longest).c_str()) == 0;
}

std::string ofThisThread() {
    char name[longest + 1] = {};
    if (::pthread_getname_np(::pthread_self(), name, sizeof name) != 0) return {};
    return name;
}

}  // namespace ThreadName
