#include "platform/Background.h"

#include "platform/ThreadName.h"

#include <system_error>

namespace {

class SystemThreadStarter final : public ThreadStarter {
public:
    std::thread start(std::function<void()> work) override {
        try {
            return std::thread([work = std::move(work)] {
                ThreadName::nameThisThread("lv-work");
                work();
            });
        } catch (const std::system_error&) {
            return std::thread();
        }
    }
};

}  // namespace

ThreadStarter& systemThreadStarter() {
    static SystemThreadStarter starter;
    return starter;
}

Beside::Beside(ThreadStarter& threads, std::function<void()> work) {
    // The starter gets a copy only when it can take it: a refused start must leave the work here.
    auto shared = std::make_shared<std::function<void()>>(std::move(work));
    worker = threads.start([shared] { (*shared)(); });
    threaded = worker.joinable();
    if (!threaded) inlineWork = std::move(*shared);
}

void Beside::wait() {
    if (worker.joinable()) {
        worker.join();
    } else if (inlineWork) {
        const std::function<void()> work = std::move(inlineWork);
        inlineWork = nullptr;
        work();
    }
}
