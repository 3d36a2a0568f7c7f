// The I/O scheduler: workers take the oldest request of the most urgent non-empty priority.
#include "core/concurrency/io_scheduler.h"

#include "core/concurrency/thread.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {
// Each thread has its own copy, which worker_loop sets on the threads it runs on.
thread_local bool is_io_worker = false;
}

bool on_io_worker_thread() {
    return is_io_worker;
}

io_scheduler::io_scheduler(work_queue& main_queue, int32_t worker_count) {
    compute_runner_ = std::make_unique<thread_queue_runner>(compute_queue_, "io_compute");
    for (int32_t i = 0; i < worker_count; ++i) {
        // Allocated separately because the thread keeps this address, which must not move when the
        // vector grows.
        auto context = std::make_unique<io_worker_context>();
        context->scheduler = this;
        context->main_queue = &main_queue;
        context->compute_queue = &compute_queue_;
        result<thread_handle> thread = create_thread(&io_scheduler::worker_main, context.get());
        if (!thread.ok()) {
            // End what was started before reporting exhaustion.
            stop_workers();
            throw std::system_error(EAGAIN, std::generic_category(), thread.error().message);
        }
        context->thread = thread.release_value();
        workers_.push_back(std::move(context));
    }
}

void io_scheduler::stop_workers() {
    // Set before the posts, so that a woken worker sees it and leaves its loop instead of waiting
    // again. One post per worker is enough, as each waits at most once more.
    stopping_.store(true, std::memory_order_release);
    for (size_t i = 0; i < workers_.size(); ++i)
        work_.post();
    for (std::unique_ptr<io_worker_context>& worker : workers_) {
        // The context is freed only after the join, because the thread uses it until it ends.
        join_thread(worker->thread);
        worker.reset();
    }
    workers_.clear();
    // Ended after the workers, since a request still running may post to the compute queue.
    compute_runner_.reset();
}

io_scheduler::~io_scheduler() {
    stop_workers();
    compute_queue_.clear();
    // Requests that never ran are released rather than leaked: their callbacks are destroyed
    // uncalled and their promises are dropped, never fulfilled. A destructor may queue again.
    for (;;) {
        io_request* request;
        {
            mutex_lock lock(mutex_);
            request = take_next();
        }
        if (!request)
            break;
        // Done outside the lock, as the last release runs the request's destructor. The loop then
        // looks again from the most urgent queue.
        request->release();
    }
}

void io_scheduler::enqueue(SP<io_request> request, int32_t priority) {
    if (!request)
        return;
    priority = std::clamp(priority, 0, priority_count - 1);
    io_request* queued = request.get();
    // The lists hold raw pointers, so the queue's reference is counted by hand. It is taken before
    // linking, because a worker may run and release the request as soon as the lock is free.
    queued->add_ref();
    {
        mutex_lock lock(mutex_);
        request_list& list = queues_[priority];
        queued->next_ = nullptr;
        // A request has one pair of links, so it may be in one list at a time; queue it again only
        // once take_next has unlinked it.
        queued->previous_ = list.tail;
        if (list.tail)
            list.tail->next_ = queued;
        list.tail = queued;
        if (!list.head)
            list.head = queued;
    }
    // Posted after linking, so that a worker woken by it can find the request.
    work_.post();
}

io_request* io_scheduler::take_next() {
    // Each call starts at priority 0, so a steady flow of urgent requests holds back the rest.
    for (request_list& list : queues_) {
        io_request* request = list.head;
        if (!request)
            continue;
        list.head = request->next_;
        // Taking the last request must clear the tail too, or the next enqueue would link behind a
        // request that has left.
        if (list.head)
            list.head->previous_ = nullptr;
        else
            list.tail = nullptr;
        request->next_ = nullptr;
        request->previous_ = nullptr;
        return request;
    }
    return nullptr;
}

uint32_t io_scheduler::worker_main(void* context) {
    auto* worker = static_cast<io_worker_context*>(context);
    worker->scheduler->worker_loop(*worker);
    return 0;
}

void io_scheduler::worker_loop(io_worker_context& context) {
    set_thread_name("io_worker");
    is_io_worker = true;
    while (!stopping()) {
        io_request* request;
        {
            mutex_lock lock(mutex_);
            request = take_next();
        }
        if (!request) {
            // Surplus counts (one per enqueue) only cost an empty look at the queues.
            work_.wait();
            continue;
        }
        request->run(context);
        // Gives up the reference enqueue took; the request is destroyed here unless something else
        // holds one.
        request->release();
    }
}
