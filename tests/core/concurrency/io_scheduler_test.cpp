// I/O scheduler: priority order, two-phase completion, follow-up requests, and shutdown.
#include "core/concurrency/io_scheduler.h"

#include "core/support/io_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A request that runs a function and counts its own destruction.
class probe_request : public io_request {
public:
    // The counter is optional: with null the destruction goes uncounted, which suits requests a
    // test does not track. If given, it must outlive the request.
    probe_request(std::function<void(io_worker_context&)> work, std::atomic<int>* destroyed = nullptr)
        : work_(std::move(work)), destroyed_(destroyed) {}
    ~probe_request() override {
        if (destroyed_)
            destroyed_->fetch_add(1);
    }
    void run(io_worker_context& context) override { work_(context); }

private:
    std::function<void(io_worker_context&)> work_;
    std::atomic<int>* destroyed_;
};

// Occupies a worker until opened.
struct gate {
    // entered is posted once a worker has taken the request. A test that waits for it knows the
    // worker is busy, so what it queues next stays queued until opened is posted.
    semaphore entered{0};
    semaphore opened{0};
    // The request captures this, so the gate must outlive the scheduler that runs it.
    SP<io_request> request() {
        return SP<io_request>(new probe_request([this](io_worker_context&) {
            entered.post();
            // The wait is bounded, so a test that returns early without opening the gate does not
            // block the scheduler's shutdown forever.
            EXPECT_TRUE(acquired_in_time(opened));
        }));
    }
};

// Records the order in which requests start.
struct start_log {
    // Guards order, which more than one worker may append to.
    mutex lock;
    std::string order;
    semaphore finished{0};
    SP<io_request> request(char name) {
        return SP<io_request>(new probe_request([this, name](io_worker_context&) {
            {
                mutex_lock hold(lock);
                order.push_back(name);
            }
            // Posted after the name is in order. A test that has acquired finished once per
            // request can therefore read order without taking the lock.
            finished.post();
        }));
    }
};

// With a single worker, starting order equals serving order, so the log shows the scheduler's
// choice alone.
TEST(io_scheduler, serves_priority_zero_first_and_each_priority_in_posting_order) {
    work_queue main_queue;
    // Declared before the scheduler, whose workers use them: they outlive it.
    gate busy;
    start_log log;
    io_scheduler scheduler(main_queue, 1);
    scheduler.enqueue(busy.request(), 7);
    // The blocking request has the low priority 7 but runs first, as nothing else is queued yet.
    // Without this wait the worker could take a logged request before the whole set is in place.
    ASSERT_TRUE(acquired_in_time(busy.entered));
    // Priority 0 gives b, d, g in posting order, 3 gives a, e, then come c at 5 and f at 7.
    // Priority 99 is accepted, and h is served last.
    const std::pair<char, int32_t> requests[] = {{'a', 3}, {'b', 0}, {'c', 5}, {'d', 0},
                                                 {'e', 3}, {'f', 7}, {'g', 0}, {'h', 99}};
    for (const auto& [name, priority] : requests)
        scheduler.enqueue(log.request(name), priority);
    busy.opened.post();
    for (size_t i = 0; i < std::size(requests); ++i)
        ASSERT_TRUE(acquired_in_time(log.finished)) << "request " << i;
    EXPECT_EQ(log.order, "bdgaecfh");
}

// Both workers are held, then only one is let go. That one worker serves both logged requests,
// which makes their order predictable even with two workers.
TEST(io_scheduler, the_first_worker_to_become_free_takes_the_most_urgent_request) {
    work_queue main_queue;
    gate first, second;
    start_log log;
    io_scheduler scheduler(main_queue, 2);
    scheduler.enqueue(first.request(), 0);
    scheduler.enqueue(second.request(), 0);
    ASSERT_TRUE(acquired_in_time(first.entered));
    ASSERT_TRUE(acquired_in_time(second.entered));
    // The less urgent request is queued first, so serving in plain posting order would give "30"
    // and fail.
    scheduler.enqueue(log.request('3'), 3);
    scheduler.enqueue(log.request('0'), 0);
    first.opened.post();
    ASSERT_TRUE(acquired_in_time(log.finished));
    ASSERT_TRUE(acquired_in_time(log.finished));
    // Opened only after both logged requests are done; earlier, the second worker could take one
    // of them and blur the order. It must still open before the scheduler is destroyed, which
    // waits for running requests.
    second.opened.post();
    EXPECT_EQ(log.order, "03");
}

// Events from several threads; the request's destruction (on whichever thread drops the last
// reference: the worker or the main queue) is also signalled.
struct event_log {
    mutex lock;
    std::vector<std::string> events;
    semaphore destroyed{0};
    void add(std::string event) {
        mutex_lock hold(lock);
        events.push_back(std::move(event));
    }
    std::vector<std::string> taken() {
        mutex_lock hold(lock);
        // Leaves the log empty, so the next check in the same test sees only newer events.
        return std::exchange(events, {});
    }
};

// The base class splits the work into io_phase on a worker and main_phase on the main queue. Each
// phase logs its thread's name, so the log proves both order and place.
class two_phase_request : public basic_io_request {
public:
    explicit two_phase_request(event_log& log) : log_(log) {}
    ~two_phase_request() override {
        log_.add("destroyed");
        // Signalled after the event is logged, so whoever acquires destroyed finds "destroyed" in
        // the log.
        log_.destroyed.post();
    }
    void io_phase(io_worker_context&) override { log_.add("io on " + current_thread_name()); }
    void main_phase() override { log_.add("main on " + current_thread_name()); }

private:
    event_log& log_;
};

TEST(io_scheduler, basic_request_runs_its_main_phase_on_the_main_queue_then_goes) {
    // Names the test's own thread, so events of the main phase can be told from those of the
    // workers.
    pthread_setname_np(pthread_self(), "test_main");
    work_queue main_queue;
    test_main_runner main(main_queue);
    event_log log;
    io_scheduler scheduler(main_queue, 2);
    scheduler.enqueue(SP<io_request>(new two_phase_request(log)), 0);
    ASSERT_TRUE(main.run_items(1));
    // run_items may return while the worker still holds a reference, so the test waits for the
    // destruction before it reads the log.
    ASSERT_TRUE(acquired_in_time(log.destroyed));
    EXPECT_EQ(log.taken(), (std::vector<std::string>{"io on io_worker", "main on test_main", "destroyed"}));

    // A request someone else still holds outlives its main phase.
    SP<two_phase_request> kept(new two_phase_request(log));
    scheduler.enqueue(kept, 0);
    ASSERT_TRUE(main.run_items(1));
    EXPECT_EQ(log.taken(), (std::vector<std::string>{"io on io_worker", "main on test_main"}));
    // A poll without waiting. The first request's signal was already consumed above, so a success
    // here could only come from the kept request.
    EXPECT_FALSE(log.destroyed.wait_for(0));
    // Drops the test's reference. The worker may not have let go of its own yet, so the wait below
    // is bounded rather than an immediate check.
    kept.reset();
    ASSERT_TRUE(acquired_in_time(log.destroyed));
}

// A callback-style request: its result keeps the request alive until the main delivery is done.
class delivering_request : public io_request {
public:
    explicit delivering_request(event_log& log) : log_(log) {}
    ~delivering_request() override {
        log_.add("request destroyed");
        log_.destroyed.post();
    }

    void run(io_worker_context& context) override {
        // Ownership passes to deliver, which calls the worker half and then queues the main half.
        // The request's own reference count is raised through the SP built from this.
        result_helper::deliver(std::make_unique<result>(SP<delivering_request>(this)), context);
    }

private:
    class result : public result_helper {
    public:
        explicit result(SP<delivering_request> request) : request_(std::move(request)) {}
        // The destructor body runs before the request_ member is released. The log is therefore
        // still reachable here, and "result destroyed" comes before "request destroyed".
        ~result() override { request_->log_.add("result destroyed"); }
        void deliver_on_worker() override { request_->log_.add("worker " + current_thread_name()); }
        void deliver_on_main() override { request_->log_.add("main " + current_thread_name()); }

    private:
        SP<delivering_request> request_;
    };

    event_log& log_;
};

TEST(io_scheduler, results_are_delivered_on_the_worker_then_on_the_main_queue) {
    pthread_setname_np(pthread_self(), "test_main");
    work_queue main_queue;
    test_main_runner main(main_queue);
    event_log log;
    io_scheduler scheduler(main_queue, 2);
    scheduler.enqueue(SP<io_request>(new delivering_request(log)), 4);
    ASSERT_TRUE(main.run_items(1));
    // The last reference may be dropped after the main delivery has been counted, so the final two
    // events are complete only once this signal arrives.
    ASSERT_TRUE(acquired_in_time(log.destroyed));
    EXPECT_EQ(log.taken(), (std::vector<std::string>{"worker io_worker", "main test_main", "result destroyed",
                                                     "request destroyed"}));
}

// With one worker the follow-up cannot start until the outer request returns. Queuing from inside
// run() must therefore neither block nor wait for the new request.
TEST(io_scheduler, a_running_request_can_queue_a_follow_up) {
    work_queue main_queue;
    // Declared before the scheduler so that it outlives the workers that post to it.
    semaphore follow_up_ran(0);
    io_scheduler scheduler(main_queue, 1);
    scheduler.enqueue(
        SP<io_request>(new probe_request([&](io_worker_context& context) {
            context.scheduler->enqueue(
                SP<io_request>(new probe_request([&](io_worker_context&) { follow_up_ran.post(); })), 0);
        })),
        0);
    ASSERT_TRUE(acquired_in_time(follow_up_ran));
}

TEST(io_scheduler, compute_queue_runs_on_its_own_thread) {
    work_queue main_queue;
    semaphore ran(0);
    std::string name;
    io_scheduler scheduler(main_queue, 1);
    scheduler.compute_queue().post([&] {
        // Written before the post and read after the acquire, so the semaphore orders the two
        // accesses to the plain string.
        name = current_thread_name();
        ran.post();
    });
    ASSERT_TRUE(acquired_in_time(ran));
    EXPECT_EQ(name, "io_compute");
}

TEST(io_scheduler, shutdown_waits_for_a_running_request) {
    work_queue main_queue;
    gate busy;
    std::atomic<bool> finished{false};
    // Held by pointer so that another thread can destroy the scheduler at a chosen moment.
    auto scheduler = std::make_unique<io_scheduler>(main_queue, 2);
    scheduler->enqueue(SP<io_request>(new probe_request([&](io_worker_context&) {
                           busy.entered.post();
                           EXPECT_TRUE(acquired_in_time(busy.opened));
                           finished.store(true);
                       })),
                       0);
    ASSERT_TRUE(acquired_in_time(busy.entered));
    std::atomic<bool> finished_when_destroyed{false};
    std::thread destroyer([&] {
        // reset() must return only after the running request has ended, so finished is already
        // true when it is read on the next line.
        scheduler.reset();
        finished_when_destroyed.store(finished.load());
    });
    // The destroyer may or may not have begun its shutdown by now. Both orders are valid, because
    // the request has entered and not yet finished.
    busy.opened.post();
    destroyer.join();
    EXPECT_TRUE(finished_when_destroyed.load());
}

TEST(io_scheduler, shutdown_releases_requests_that_never_ran) {
    work_queue main_queue;
    // The counters live outside the block, since requests still write to them while the scheduler
    // is being destroyed.
    std::atomic<int> destroyed{0};
    std::atomic<int> ran{0};
    {
        gate busy;
        io_scheduler scheduler(main_queue, 1);
        scheduler.enqueue(busy.request(), 0);
        ASSERT_TRUE(acquired_in_time(busy.entered));
        for (int i = 0; i < 5; ++i)
            scheduler.enqueue(
                SP<io_request>(new probe_request([&](io_worker_context&) { ran.fetch_add(1); }, &destroyed)),
                i);
        // Opened just before shutdown: the worker may take a few more before it sees the stop.
        busy.opened.post();
    }
    // Only the five probe requests carry the counter; the gate's request does not. Run or dropped,
    // each counts once, so the total is 5 however many the worker still took.
    EXPECT_EQ(destroyed.load(), 5) << ran.load() << " of them ran";
}

} // namespace
