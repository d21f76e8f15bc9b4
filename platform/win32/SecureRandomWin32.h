#pragma once
// The Win32 secure random generator, with the system call behind a seam so tests can make it fail.
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/SecureRandom.h"

// Fills length bytes at buffer as BCryptGenRandom does; returns its NTSTATUS (negative on failure).
using SystemRandomFill = std::function<long(unsigned char* buffer, unsigned long length)>;

// A SecureRandom over fill; makeSystemSecureRandom passes BCryptGenRandom with the system's
// preferred generator.
std::unique_ptr<SecureRandom> makeBcryptSecureRandom(SystemRandomFill fill);
