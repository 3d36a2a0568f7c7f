// The protocol of blocking file-system work run on I/O worker threads: requests, their two-phase
// completion on the main queue, and the per-worker context.
#pragma once

#include "core/concurrency/thread.h"
#include "core/concurrency/work_queue.h"
#include "core/memory/ref_counted.h"

#include <memory>

class io_scheduler;

// What a request sees of the worker that runs it.
struct io_worker_context {
    io_scheduler* scheduler = nullptr;
    // Receives completions: the queue given to the scheduler (the main work queue).
    work_queue* main_queue = nullptr;
    // The scheduler's "io_compute" queue, for processor-bound follow-up work.
    work_queue* compute_queue = nullptr;
    thread_handle thread;
};

// True on the "io_worker" threads of any scheduler.
bool on_io_worker_thread();

// A unit of blocking work. The scheduler's queue holds one reference from enqueue until a worker
// has run it; whatever the request hands on (a result, a work item) holds references of its own.
class io_request : public ref_counted {
public:
    // The work, on an "io_worker" thread.
    virtual void run(io_worker_context& context) = 0;

private:
    friend class io_scheduler;
    // Links of its priority queue; not owned.
    io_request* next_ = nullptr;
    io_request* previous_ = nullptr;
};

// A computation that ignores the context (fulfilling a promise).
class pure_io_request : public io_request {
public:
    void run(io_worker_context&) final { execute(); }
    virtual void execute() = 0;
};

// Two phases: the work on the worker thread, then its completion on the context's main queue.
class basic_io_request : public io_request {
public:
    // io_phase, then a work item holding a reference posts main_phase to the main queue.
    void run(io_worker_context& context) final;
    virtual void io_phase(io_worker_context& context) = 0;
    virtual void main_phase() = 0;
};

// Runs a request's main phase on the main queue, then drops its reference (destroying the
// request when it was the last).
class basic_io_request_work_item : public work_item {
public:
    basic_io_request_work_item(SP<basic_io_request> request, io_worker_context& context)
        : request_(std::move(request)), context_(&context) {}
    void run() override;

private:
    SP<basic_io_request> request_;
    io_worker_context* context_;
};

// The result of a callback-style request, delivered twice: first on the worker thread (where a
// callback may parse without blocking the user interface), then on the main queue. Destroyed on
// the main queue's thread after its second delivery.
class result_helper {
public:
    virtual ~result_helper() = default;
    virtual void deliver_on_worker() = 0;
    virtual void deliver_on_main() = 0;

    // Calls deliver_on_worker at once, then posts the main delivery to the context's main queue.
    static void deliver(std::unique_ptr<result_helper> result, io_worker_context& context);

    class main_work_item : public work_item {
    public:
        explicit main_work_item(std::unique_ptr<result_helper> result) : result_(std::move(result)) {}
        void run() override;

    private:
        std::unique_ptr<result_helper> result_;
    };
};
