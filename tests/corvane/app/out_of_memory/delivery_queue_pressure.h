// What the tests of work handed back without memory share: a wait that leaves the delivery queue
// alone, a log listener standing in for the program's log router, a repository to work on, and a
// delivery queue filled to its capacity so that the next hand-back must grow it.
#pragma once

#include "core/base/log.h"
#include "corvane/operations/source/source_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace test_support {

// Waits without draining the delivery queue; false when the condition did not come within 20 s.
template <class Predicate>
bool wait_without_pumping(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Hears every log line, as the program's log router does: a line logged then has listeners to
// reach, which takes memory.
class quiet_log_listener final : public log_listener {
public:
    void on_log(const source_location&, const char*) override {}
};

// A repository of one commit, with the quiet listener standing in for the log router while a test
// runs.
class one_commit_with_quiet_log : public testing::Test {
protected:
    void SetUp() override {
        register_log_listener(&listener);
        repo.write("a.txt", "a\n");
        repo.commit_all("first");
    }
    void TearDown() override { unregister_log_listener(&listener); }

    quiet_log_listener listener;
    git_repository repo;
};

// Once the source's threads are idle (the pack release armed after the first rescan is the last
// thing they post), empties the delivery queue and fills it to its capacity, which grows by
// doubling from 8 entries: the next post must grow it by megabytes, while draining it makes room
// again. room_left entries stay free before the growth. False when the source never went idle.
inline bool fill_delivery_queue_once_idle(source_harness& harness, int room_left = 0) {
    if (!wait_without_pumping([&] { return harness.source->pack_release_pending(); }))
        return false;
    harness.delivery.clear();
    for (int i = 0; i < (1 << 17) - room_left; ++i)
        harness.delivery.post([] {});
    return true;
}

} // namespace test_support
