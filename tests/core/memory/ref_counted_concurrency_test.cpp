// Reference counts and weak references under concurrent release, lock and proxy creation.
#include "core/memory/ref_counted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Races threads on the shared and weak counts of one object and checks that it is destroyed
// exactly once and never handed out afterwards. The object raises a shared counter when its
// destructor ends, and clears a flag when it begins so that a late lock shows up. Threads in the
// weak reference tests spin on a start flag, so that they run at the same time. Results are read
// only after joining them.
struct guarded : ref_counted {
    explicit guarded(std::atomic<int>* destroyed) : destroyed(destroyed) {}
    ~guarded() override {
        alive = false;
        // Widens the window in which the count is zero but the proxy still points here.
        for (int i = 0; i < 20; ++i)
            std::this_thread::yield();
        destroyed->fetch_add(1);
    }
    // Atomic because a faulty lock would read it while another thread runs the destructor; a plain
    // bool would add a data race of its own.
    std::atomic<bool> alive{true};
    std::atomic<int>* destroyed;
};

TEST(weak_ref_concurrency, lock_never_hands_out_a_destroyed_object) {
    std::atomic<int> destroyed{0};
    constexpr int rounds = 200;
    for (int round = 0; round < rounds; ++round) {
        SP<guarded> object = make_sp<guarded>(&destroyed);
        weak_ref<guarded> weak(object);
        std::atomic<bool> start{false};
        std::thread releaser([&] {
            while (!start.load())
                std::this_thread::yield();
            // Drops the only lasting reference. If the locker holds one at this moment, the object
            // dies on that thread instead.
            object.reset();
        });
        // The weak reference is captured by copy, so the locker works on a handle of its own.
        std::thread locker([&, weak] {
            while (!start.load())
                std::this_thread::yield();
            // Until the object is gone: most rounds lock during its destruction.
            for (;;) {
                SP<guarded> locked = weak.lock();
                if (!locked)
                    break;
                ASSERT_TRUE(locked->alive.load());
            }
        });
        start = true;
        releaser.join();
        locker.join();
        EXPECT_TRUE(weak.expired());
    }
    EXPECT_EQ(destroyed.load(), rounds);
}

TEST(weak_ref_concurrency, racing_proxy_requests_get_one_proxy) {
    std::atomic<int> destroyed{0};
    for (int round = 0; round < 100; ++round) {
        SP<guarded> object = make_sp<guarded>(&destroyed);
        std::atomic<bool> start{false};
        // Each thread writes only its own element, so the array needs no lock.
        weak_ref_proxy* seen[4] = {};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                while (!start.load())
                    std::this_thread::yield();
                seen[t] = object->weak_proxy();
            });
        start = true;
        for (auto& t : threads)
            t.join();
        for (int t = 1; t < 4; ++t)
            ASSERT_EQ(seen[t], seen[0]);
    }
    EXPECT_EQ(destroyed.load(), 100);
}

TEST(ref_counted_concurrency, copies_on_many_threads_destroy_once) {
    std::atomic<int> destroyed{0};
    SP<guarded> object = make_sp<guarded>(&destroyed);
    std::vector<std::thread> threads;
    // Each closure takes its reference here, before the reset below, so the object survives until
    // the last thread lets go.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([copy = object] {
            for (int i = 0; i < 10000; ++i) {
                SP<guarded> local = copy;
                SP<guarded> moved = std::move(local);
            }
        });
    object.reset();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(destroyed.load(), 1);
}

} // namespace
