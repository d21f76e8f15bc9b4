#pragma once
// Waiting on a condition another thread or process brings about, with a deadline long enough for
// a loaded machine; never a fixed sleep standing in for it.
#include <chrono>
#include <functional>
#include <thread>

inline bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}
