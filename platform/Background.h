#pragma once
// Helper threads, started in one place. Two shapes cover the vault's uses:
// - Background::run: work on a detached thread whose result the caller collects through a future
//   with a wait of its own choosing (a listing, a volume's size, an unlock check); the thread owns
//   everything the work uses, so it may outlive the caller.
// - Beside: work beside the caller, waited for before the caller goes on; when no thread can
//   start it runs inline where it is waited for.
// Every thread starts through a ThreadStarter, the seam tests use to refuse threads.
// Not here: the platform layer's service loops (the X clipboard's owner, the instance channel's
// server, the session-events listener). Each lives exactly as long as its object, which joins it;
// they are no work with an answer to wait for.
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

class ThreadStarter {
public:
    virtual ~ThreadStarter() = default;
    // A thread running work; an unjoinable one, with work never run, when none could start.
    [[nodiscard]] virtual std::thread start(std::function<void()> work) = 0;
};

// Plain system threads; a refusal (std::system_error) comes back as an unjoinable thread.
ThreadStarter& systemThreadStarter();

namespace Background {

// Runs work on a detached thread and hands its result to the future; an invalid future when no
// thread could start. Work must own what it uses: the caller may stop waiting at any time.
template <class Work>
[[nodiscard]] auto run(ThreadStarter& threads, Work work) -> std::future<decltype(work())> {
    using Result = decltype(work());
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> reply = promise->get_future();
    // Shared, so work may hold what can't be copied (a SecretBytes); it goes when the thread ends.
    auto owned = std::make_shared<Work>(std::move(work));
    std::thread thread = threads.start([promise, owned] {
        if constexpr (std::is_void_v<Result>) {
            (*owned)();
            promise->set_value();
        } else {
            promise->set_value((*owned)());
        }
    });
    if (!thread.joinable()) return {};
    thread.detach();
    return reply;
}

}  // namespace Background

// Work beside the caller's own: started at once on a thread, or, when none can start, run inline
// by the first wait(). The work may use the caller's objects: a thread is joined by wait() and at
// the latest by the destructor; work that no thread took and nobody waited for is never run.
class Beside {
public:
    Beside(ThreadStarter& threads, std::function<void()> work);
    ~Beside() {
        if (worker.joinable()) worker.join();
    }
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;

    // Returns once the work is done, running it here if no thread took it.
    void wait();
    // False when no thread could start and the work runs (or ran) inline.
    [[nodiscard]] bool onThread() const { return threaded; }

private:
    std::function<void()> inlineWork;
    std::thread worker;
    bool threaded = false;
};
