// Stress of the I/O scheduler: many threads queue requests of every priority, requests queue
// follow-ups, and every result is delivered on the worker and then on the main queue, once each.
#include "core/concurrency/io_scheduler.h"

#include "core/support/io_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

// One tally is shared by all requests of a test and must outlive them, since their destructors
// still write to it. The fields are atomic because runs, deliveries and destructions happen on
// different threads.
struct tally {
    std::atomic<int> runs{0};
    std::atomic<int> worker_deliveries{0};
    std::atomic<int> main_deliveries{0};
    std::atomic<int> out_of_order{0};
    std::atomic<int> destroyed{0};
};

class counted_request : public io_request {
public:
    counted_request(tally& counts, bool follow_up) : counts_(counts), follow_up_(follow_up) {}
    ~counted_request() override { counts_.destroyed.fetch_add(1); }

    void run(io_worker_context& context) override {
        counts_.runs.fetch_add(1);
        // The follow-up is built with false, so the chain stops after one extra request. It is
        // queued from inside a running request, on a worker thread.
        if (follow_up_)
            context.scheduler->enqueue(SP<io_request>(new counted_request(counts_, false)), 7);
        // The delivery takes its own reference, made from this, so the request outlives run() and
        // lasts until the delivery itself is destroyed.
        result_helper::deliver(std::make_unique<delivery>(SP<counted_request>(this)), context);
    }

private:
    class delivery : public result_helper {
    public:
        explicit delivery(SP<counted_request> request) : request_(std::move(request)) {}
        void deliver_on_worker() override {
            request_->counts_.worker_deliveries.fetch_add(1);
            delivered_on_worker_ = true;
        }
        void deliver_on_main() override {
            if (!delivered_on_worker_)
                request_->counts_.out_of_order.fetch_add(1);
            request_->counts_.main_deliveries.fetch_add(1);
        }

    private:
        SP<counted_request> request_;
        // Set in the worker phase and read in the main phase. A plain bool is enough only because
        // the phases run one after the other, handed over through the main queue.
        bool delivered_on_worker_ = false;
    };

    tally& counts_;
    bool follow_up_;
};

TEST(io_scheduler_concurrency, every_request_runs_once_and_delivers_twice_in_order) {
    const uint32_t seed = std::random_device{}();
    // The printed seed lets the priorities of a failed run be repeated; the timing of the threads
    // still varies.
    std::printf("seed %u\n", seed);
    constexpr int threads = 4;
    constexpr int per_thread = 300;
    tally counts;
    work_queue main_queue;
    test_main_runner main(main_queue);
    {
        io_scheduler scheduler(main_queue, 2);
        std::vector<std::thread> posters;
        for (int t = 0; t < threads; ++t)
            posters.emplace_back([&, t] {
                // Each poster has its own generator, because a shared std::mt19937 would be a data
                // race.
                std::mt19937 random(seed + t);
                for (int i = 0; i < per_thread; ++i)
                    scheduler.enqueue(SP<io_request>(new counted_request(counts, i % 10 == 0)),
                                      static_cast<int32_t>(random() % 8));
            });
        for (std::thread& poster : posters)
            poster.join();
        // Each poster asks for a follow-up at i = 0, 10, 20 and so on, 30 times in 300. That gives
        // 1200 + 120 = 1320 requests.
        const int total = threads * per_thread + threads * per_thread / 10;
        // Each request, follow-ups included, puts one delivery on the main queue, so the item
        // count equals the request count.
        ASSERT_TRUE(main.run_items(static_cast<size_t>(total)));
        EXPECT_EQ(counts.runs.load(), total);
        EXPECT_EQ(counts.worker_deliveries.load(), total);
        EXPECT_EQ(counts.main_deliveries.load(), total);
        EXPECT_EQ(counts.out_of_order.load(), 0);
    }
    // Checked after the scheduler is gone, when no worker can still hold a reference. Equal counts
    // mean that no request leaked and none was destroyed twice.
    EXPECT_EQ(counts.destroyed.load(), counts.runs.load());
}

TEST(io_scheduler_concurrency, shutdown_while_requests_are_queued_from_other_threads) {
    tally counts;
    // No runner drains this queue, so the main deliveries of requests that ran stay in it and keep
    // those requests alive.
    work_queue main_queue;
    {
        io_scheduler scheduler(main_queue, 2);
        std::vector<std::thread> posters;
        for (int t = 0; t < 3; ++t)
            posters.emplace_back([&] {
                for (int i = 0; i < 200; ++i)
                    scheduler.enqueue(SP<io_request>(new counted_request(counts, false)), i % 8);
            });
        for (std::thread& poster : posters)
            poster.join();
    }
    // Whatever did not run was released; what ran is held by its undelivered results until the
    // main queue goes.
    main_queue.clear();
    // 3 * 200 = 600 requests were made. Each must be destroyed once, whether it ran or was dropped
    // at shutdown, so the split between the two does not matter.
    EXPECT_EQ(counts.destroyed.load(), 600);
}

} // namespace
