#pragma once
// The App's helper threads wake its loop when their work is done: the loop sleeps until something
// changes, and an unlock check, an export, a preference write, a listing or a volume's size that
// comes back is such a change. Wraps the ThreadStarter the App was given; the work runs as it
// would, then the wait is woken (from the helper thread: WindowWait::wake is for any thread).
#include <functional>
#include <thread>
#include <utility>

#include "platform/Background.h"
#include "platform/WindowWait.h"

class WakingThreads final : public ThreadStarter {
public:
    WakingThreads(ThreadStarter& inner, const WindowWait& wait) : starter(inner), wake(wait.waker()) {}

    std::thread start(std::function<void()> work) override {
        // Background's detached threads may outlive the App: each keeps its own wake.
        return starter.start([work = std::move(work), wake = wake]() mutable {
            work();
            wake();
        });
    }
    [[nodiscard]] ThreadStarter& inner() const { return starter; }

private:
    ThreadStarter& starter;
    std::function<void()> wake;
};
