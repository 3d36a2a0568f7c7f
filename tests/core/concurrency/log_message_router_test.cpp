/*
 * Checks the path of a logged line from the calling thread through a router to its listeners.
 * Lines logged on the test's own thread reach listeners at once, while those of other threads sit
 * in the work queue until it is run. The router also keeps a history, bounded by line count and by
 * bytes, which replay hands to a listener that came late. Logging names no router, so a router
 * takes part simply by existing, and the last tests cover its destruction with lines still queued
 * or being logged.
 */
#include "core/concurrency/log_message_router.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/concurrency/work_queue.h"

namespace {

// Has no lock, so it may only be registered where delivery happens on the test's thread. Each line
// is copied into a string of its own.
struct line_recorder : log_listener {
    std::vector<std::string> lines;
    void on_log(const source_location&, const char* text) override { lines.emplace_back(text); }
};

// Runs everything the queue holds, as the main loop would.
void run_queue(work_queue& queue) {
    // Repeats until a pass finds nothing due, so items posted by running items are run too. Items
    // whose tick has not come stay in the queue.
    for (;;) {
        std::vector<queue_entry> due;
        int64_t next = 0;
        queue.take_due(due, next);
        if (due.empty())
            return;
        for (queue_entry& entry : due)
            entry.item->run();
    }
}

// The text goes on as a C string, so the listener gets it up to the first zero byte.
void log_line(const std::string& text) {
    log_with_location("", "", 0, text.c_str());
}

TEST(log_message_router, lines_of_other_threads_wait_for_the_main_queue_and_keep_their_order) {
    work_queue queue;
    log_message_router router(queue);
    line_recorder console;
    router.add_listener(&console);

    constexpr int threads = 8;
    constexpr int per_thread = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < per_thread; ++i)
                log_line("t" + std::to_string(t) + " " + std::to_string(i));
        });
    for (std::thread& worker : workers)
        worker.join();
    // All 16000 lines are logged by now, yet none may be delivered or kept before the queue is
    // run.
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(router.kept_count(), 0u);

    run_queue(queue);
    ASSERT_EQ(console.lines.size(), size_t(threads * per_thread));
    // next[t] is the index expected from thread t. For "t3 17" the parse gives t = 3 and i = 17.
    // Reading one digit is enough for eight threads, and the order between threads is left open.
    std::vector<int> next(threads, 0);
    for (const std::string& line : console.lines) {
        const int t = line[1] - '0';
        const int i = std::stoi(line.substr(line.find(' ') + 1));
        ASSERT_EQ(i, next[t]) << line;
        ++next[t];
    }
    EXPECT_EQ(router.kept_count(), log_message_router::kept_lines);
}

TEST(log_message_router, a_late_listener_gets_the_earlier_lines_then_each_new_one_once) {
    work_queue queue;
    log_message_router router(queue);
    for (int i = 0; i < 100; ++i)
        log_line("early " + std::to_string(i));
    // An empty line counts as a line like the others, which makes 101 in all.
    log_line("");

    line_recorder first;
    line_recorder second;
    router.add_listener(&first);
    router.replay(&first);
    // Adding a listener does not replay the history. The second one therefore sees only what is
    // logged from here until its removal.
    router.add_listener(&second);
    ASSERT_EQ(first.lines.size(), 101u);
    EXPECT_EQ(first.lines[0], "early 0");
    EXPECT_EQ(first.lines[99], "early 99");
    EXPECT_EQ(first.lines[100], "");

    log_line("live");
    // Joined before the queue is run, so the worker's line is surely queued and lands between
    // "live" and "after".
    std::thread([] { log_line("from a worker"); }).join();
    run_queue(queue);
    router.remove_listener(&second);
    log_line("after");

    // 101 replayed lines plus three new ones. "live" appearing once shows that replay and
    // registration do not deliver a line twice.
    ASSERT_EQ(first.lines.size(), 104u);
    EXPECT_EQ(first.lines[101], "live");
    EXPECT_EQ(first.lines[102], "from a worker");
    EXPECT_EQ(first.lines[103], "after");
    EXPECT_EQ(second.lines, (std::vector<std::string>{"live", "from a worker"}));
}

TEST(log_message_router, keeps_only_the_most_recent_lines) {
    work_queue queue;
    log_message_router router(queue);
    // Five lines more than fit, so 0 to 4 are dropped and the oldest one left is "5".
    const size_t total = log_message_router::kept_lines + 5;
    for (size_t i = 0; i < total; ++i)
        log_line(std::to_string(i));
    EXPECT_EQ(router.kept_count(), log_message_router::kept_lines);

    line_recorder late;
    router.replay(&late);
    ASSERT_EQ(late.lines.size(), log_message_router::kept_lines);
    EXPECT_EQ(late.lines.front(), "5");
    EXPECT_EQ(late.lines.back(), std::to_string(total - 1));
}

TEST(log_message_router, keeps_lines_within_its_byte_bound) {
    work_queue queue;
    log_message_router router(queue);
    line_recorder console;
    router.add_listener(&console);
    // Five lines of 6 MiB: only the newest that fit stay, and listeners still get each whole.
    const std::string big(size_t{6} << 20, 'x');
    for (char tag : std::string("abcde"))
        log_line(tag + big);
    EXPECT_LE(router.kept_text_bytes(), log_message_router::kept_bytes);
    // Each line is 6 MiB plus its tag byte. Two lines stay within the byte bound, and a third
    // would exceed it, so the older three are gone.
    EXPECT_EQ(router.kept_count(), 2u);
    ASSERT_EQ(console.lines.size(), 5u);
    EXPECT_EQ(console.lines.back().size(), big.size() + 1);

    // A line longer than the whole bound is kept cut to it.
    log_line(std::string(log_message_router::kept_bytes + 10, 'y'));
    line_recorder late;
    router.replay(&late);
    // The cut line fills the bound alone, so both earlier lines had to be dropped for it.
    ASSERT_EQ(late.lines.size(), 1u);
    EXPECT_EQ(late.lines[0].size(), log_message_router::kept_bytes);
    EXPECT_EQ(router.kept_text_bytes(), log_message_router::kept_bytes);
}

TEST(log_message_router, lines_queued_before_it_is_destroyed_never_reach_it) {
    work_queue queue;
    // Outlives the router, which holds a pointer to it.
    line_recorder console;
    {
        log_message_router router(queue);
        router.add_listener(&console);
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([] {
                for (int i = 0; i < 200; ++i)
                    log_line("queued");
            });
        for (std::thread& worker : workers)
            worker.join();
    }
    EXPECT_GT(queue.size(), 0u);
    // The queued items are still there after the router is gone. Running them must neither touch
    // it nor deliver to the console.
    run_queue(queue);
    EXPECT_TRUE(console.lines.empty());

    // Lines logged after it is gone are not queued for it at all.
    std::thread([] { log_line("later"); }).join();
    EXPECT_EQ(queue.size(), 0u);
}

// Routers are created and destroyed while four threads log without pause. There is nothing to
// compare; the test passes if no round crashes or hangs.
TEST(log_message_router, destroyed_while_other_threads_are_logging) {
    work_queue queue;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            while (!stop.load())
                log_line("busy");
        });
    for (int round = 0; round < 20; ++round) {
        log_message_router router(queue);
        run_queue(queue);
    }
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    // Runs what was queued for routers that no longer exist, after the last logging thread has
    // ended.
    run_queue(queue);
}

} // namespace
