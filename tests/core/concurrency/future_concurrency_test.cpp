// Futures under races: a continuation attached while the producer sets the value runs exactly
// once, and file-system requests from many threads complete on the main queue.
#include "core/concurrency/future.h"
#include "core/fs/default_file_system.h"

#include "core/support/io_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Nothing orders the attach against set_value, so repeated rounds let either one come first. The
// continuation must run exactly once in both cases, on whichever thread gets to it.
TEST(future_concurrency, continuation_attached_during_set_ready_runs_once_with_the_value) {
    for (int round = 0; round < 2000; ++round) {
        auto [value, producer] = make_future_pair<std::string>();
        std::atomic<int> runs{0};
        std::string seen;
        std::thread setter([producer = std::move(producer), round]() mutable {
            producer.set_value("value " + std::to_string(round));
        });
        // The continuation captures its own copy of value, while seen and runs are locals of the
        // round, taken by reference. They stay valid because the round does not end before the
        // join.
        value.attach_continuation([&, value] {
            seen = value.value();
            runs.fetch_add(1);
        });
        // After the join both set_value and the attach have returned, so the continuation must
        // have run by now. The join also makes a write to seen on the setter thread visible here
        // without a lock.
        setter.join();
        ASSERT_EQ(runs.load(), 1) << "round " << round;
        ASSERT_EQ(seen, "value " + std::to_string(round));
    }
}

TEST(future_concurrency, continuations_from_many_producers_run_on_the_queue_thread) {
    work_queue main_queue;
    test_main_runner main(main_queue);
    constexpr int count = 400;
    std::vector<std::thread> producers;
    std::atomic<int> wrong_thread{0};
    int sum = 0;
    const std::thread::id main_thread = std::this_thread::get_id();
    for (int i = 0; i < count; ++i) {
        auto [value, producer] = make_future_pair<int>();
        // The continuation is attached before the producer's thread starts. sum can be a plain int
        // because continuations are expected on this thread alone; wrong_thread is atomic because
        // a misplaced one would count from elsewhere.
        sched_assign_then(main_queue, value, [&](int& v) {
            if (std::this_thread::get_id() != main_thread)
                wrong_thread.fetch_add(1);
            sum += v;
        });
        producers.emplace_back([producer = std::move(producer), i]() mutable { producer.set_value(i); });
    }
    ASSERT_TRUE(main.run_items(count));
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(wrong_thread.load(), 0);
    // The values are 0 to 399, so the sum is 400 * 399 / 2 = 79800. A lost or repeated
    // continuation changes it, except for value 0.
    EXPECT_EQ(sum, count * (count - 1) / 2);
}

class counting_read : public read_file_callback {
public:
    counting_read(std::atomic<int>& worker, int& main) : worker_(worker), main_(main) {}
    void file_read(substring, const char* data, uint64_t size) override {
        // The file holds the five bytes "12345". Null data or another size is not counted, so a
        // failed read shows up as a missing count.
        if (data && size == 5)
            worker_.fetch_add(1);
    }
    void main_file_read(substring, const char* data, uint64_t size) override {
        if (data && size == 5)
            ++main_;
    }

private:
    // The worker counter is atomic because two workers can deliver at once. The main counter is a
    // plain int, as it is touched only while the main queue is being run.
    std::atomic<int>& worker_;
    int& main_;
};

TEST(future_concurrency, file_requests_from_many_threads) {
    char folder[] = "/tmp/corvane-futures-XXXXXX";
    // mkdtemp replaces the X characters in place, so folder has to be a writable array; the same
    // array later names the folder to remove.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/file";
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a request opens it.
    std::ofstream(path) << "12345";

    work_queue main_queue;
    test_main_runner main(main_queue);
    std::atomic<int> worker_reads{0};
    int main_reads = 0;
    int main_values = 0;
    constexpr int threads = 4;
    constexpr int per_thread = 100;
    {
        default_file_system files(main_queue, 2);
        std::vector<std::thread> callers;
        for (int t = 0; t < threads; ++t)
            callers.emplace_back([&, t] {
                for (int i = 0; i < per_thread; ++i) {
                    // Priorities cycle through 0 to 7: caller 3 at i = 6 gives 9 % 8 = 1. Each
                    // step makes two requests for the same file, one answered by callback and one
                    // by future.
                    files.read_file(path, std::make_unique<counting_read>(worker_reads, main_reads), 1024,
                                    (t + i) % 8);
                    sched_assign_then(main_queue, files.read_file(path, 1024), [&](optional<std::string>& v) {
                        if (v && *v == "12345")
                            ++main_values;
                    });
                }
            });
        for (std::thread& caller : callers)
            caller.join();
        // The callers have been joined, so 4 * 100 = 400 completions of each kind are due. The
        // files object must still exist while they arrive, hence the wait inside this block.
        ASSERT_TRUE(main.run_until(
            [&] { return main_reads == threads * per_thread && main_values == threads * per_thread; }));
    }
    EXPECT_EQ(worker_reads.load(), threads * per_thread);
    EXPECT_EQ(main_reads, threads * per_thread);
    EXPECT_EQ(main_values, threads * per_thread);
    // rmdir removes only an empty folder, so the file has to go first.
    unlink(path.c_str());
    rmdir(folder);
}

} // namespace
