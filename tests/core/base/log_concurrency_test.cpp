// Listeners that go away while other threads are logging.
#include "core/base/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Fails the test when it is called after its owner unregistered it.
struct checked_listener : log_listener {
    void on_log(const source_location&, const char*) override {
        calls.fetch_add(1);
        if (gone.load())
            called_after_unregister.store(true);
    }
    std::atomic<int> calls{0};
    std::atomic<bool> gone{false};
    static std::atomic<bool> called_after_unregister;
};
std::atomic<bool> checked_listener::called_after_unregister{false};

TEST(log_concurrency, unregistered_or_destroyed_listener_is_never_called_again) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 3; ++t)
        loggers.emplace_back([&] {
            while (!stop.load())
                log_printf("busy line");
        });
    for (int round = 0; round < 300; ++round) {
        auto listener = std::make_unique<checked_listener>();
        register_log_listener(listener.get());
        // Wait (without sleeping) until some logger is calling it.
        while (listener->calls.load() == 0)
            std::this_thread::yield();
        unregister_log_listener(listener.get());
        listener->gone = true;
        // Destroying it right away is safe: no call is under way any more.
        listener.reset();
    }
    stop = true;
    for (auto& t : loggers)
        t.join();
    EXPECT_FALSE(checked_listener::called_after_unregister.load());
}

} // namespace
