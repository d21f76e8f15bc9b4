#pragma once
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/SecureRandom.h"

// The kernel's random bytes as getrandom(2) hands them out: up to length bytes written to
// buffer, the count returned, or -1 with errno set.
using KernelRandomRead = std::function<ssize_t(void* buffer, std::size_t length)>;

// A SecureRandom over the given read; makeSystemSecureRandom passes getrandom(2).
std::unique_ptr<SecureRandom> makeKernelSecureRandom(KernelRandomRead read);
