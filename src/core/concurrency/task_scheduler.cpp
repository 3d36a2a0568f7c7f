// Work-stealing pool: each worker pops its own deque, then steals from the others in a random
// order, then takes from the queue of tasks spawned by non-workers, then sleeps until spawned work
// wakes it.
#include "core/concurrency/task_scheduler.h"

#include "core/concurrency/task_deque.h"
#include "core/concurrency/thread.h"

#include <algorithm>
#include <cassert>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

struct alignas(64) task_worker_state {
    uint32_t random_state = 1;
    thread_handle thread{};
    uint64_t index = 0;
    semaphore wake{0};
    task_deque deque;
    task_scheduler* scheduler = nullptr;
};

namespace {

// The worker identity of the calling thread; null on threads that are not workers.
thread_local task_worker_state* current_worker = nullptr;

uint32_t minstd_next(uint32_t& state) {
    state = static_cast<uint32_t>(uint64_t{state} * 48271 % 2147483647);
    return state;
}

// A uniform index below m from 30-bit chunks of the generator, rejecting the biased tail.
uint64_t uniform_below(uint32_t& state, uint64_t m) {
    constexpr uint64_t chunk_mask = (uint64_t{1} << 30) - 1;
    for (;;) {
        uint64_t value = 0;
        uint64_t mask = 0;
        while (mask < m - 1) {
            uint64_t chunk;
            do
                chunk = minstd_next(state) - 1;
            while (chunk > chunk_mask);
            value = (value << 30) | chunk;
            mask = (mask << 30) | chunk_mask;
        }
        if (value / m < mask / m || mask % m == m - 1)
            return value % m;
    }
}

void shuffle_victims(std::vector<task_worker_state*>& victims, uint32_t& state) {
    for (size_t k = 1; k < victims.size(); ++k)
        std::swap(victims[k], victims[uniform_below(state, k + 1)]);
}

} // namespace

struct task_worker_thread {
    static uint32_t entry(void* parameter) {
        auto* self = static_cast<task_worker_state*>(parameter);
        self->scheduler->worker_loop(*self);
        return 0;
    }
};

void waitable_task::destroy(bool free_storage) {
    this->~waitable_task();
    if (free_storage)
        task_scheduler::free_task(this);
}

void waitable_task::child_finished(runnable_task*) {
    done.store(true, std::memory_order_release);
    signal.post();
}

uint64_t task_worker_count_for(uint64_t processors) {
    return processors < 3 ? 2 : std::min<uint64_t>(processors, 8);
}

task_scheduler::task_scheduler(uint64_t count) : worker_count_(std::clamp<uint64_t>(count, 2, max_workers)) {
    for (uint64_t j = 0; j < worker_count_; ++j) {
        auto* worker = new task_worker_state;
        const auto seed = static_cast<uint32_t>(j % 2147483647);
        worker->random_state = seed == 0 ? 1 : seed;
        worker->index = j;
        worker->scheduler = this;
        workers_[j] = worker;
    }
    for (uint64_t j = 1; j < worker_count_; ++j)
        idle_stack_[j - 1] = workers_[j];
    idle_count_.store(worker_count_ - 1, std::memory_order_relaxed);
    for (uint64_t j = 1; j < worker_count_; ++j) {
        auto thread = create_thread(&task_worker_thread::entry, workers_[j]);
        if (!thread.ok())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    thread.error().message);
        workers_[j]->thread = thread.release_value();
    }
}

task_worker_state* task_scheduler::take_idle_worker() {
    const uint64_t idle = idle_count_.load(std::memory_order_relaxed);
    if (idle == 0)
        return nullptr;
    idle_count_.store(idle - 1, std::memory_order_relaxed);
    return idle_stack_[idle - 1];
}

int64_t task_scheduler::current_worker_index() const {
    const task_worker_state* self = current_worker;
    return self && self->scheduler == this ? static_cast<int64_t>(self->index) : -1;
}

std::deque<uint64_t> task_scheduler::idle_worker_indexes() {
    mutex_lock lock(mutex_);
    std::deque<uint64_t> indexes;
    for (uint64_t i = 0; i < idle_count_.load(std::memory_order_relaxed); ++i)
        indexes.push_back(idle_stack_[i]->index);
    return indexes;
}

void task_scheduler::spawn(runnable_task* task) {
    task_worker_state* self = current_worker;
    task_worker_state* woken = nullptr;
    if (self && self->scheduler == this) {
        self->deque.push(task);
        // A hint read without the lock: a worker that goes idle just now finds the task by
        // stealing before it sleeps, or its owner pops it.
        if (idle_count_.load(std::memory_order_relaxed) == 0)
            return;
        mutex_lock lock(mutex_);
        woken = take_idle_worker();
    } else {
        mutex_lock lock(mutex_);
        shared_queue_.push_back(task);
        woken = take_idle_worker();
    }
    if (woken)
        woken->wake.post();
}

void task_scheduler::worker_loop(task_worker_state& self) {
    current_worker = &self;
    set_thread_name("task_worker");
    std::vector<task_worker_state*> victims;
    for (uint64_t j = 0; j < worker_count_; ++j)
        if (j != self.index)
            victims.push_back(workers_[j]);
    self.wake.wait();
    for (;;) {
        while (runnable_task* task = self.deque.pop())
            task->run(*this);
        if (victims.size() >= 2)
            shuffle_victims(victims, self.random_state);
        runnable_task* stolen = nullptr;
        for (task_worker_state* victim : victims)
            if ((stolen = victim->deque.steal()))
                break;
        if (stolen) {
            stolen->run(*this);
            continue;
        }
        mutex_.lock();
        if (!shared_queue_.empty()) {
            runnable_task* task = shared_queue_.front();
            shared_queue_.pop_front();
            mutex_.unlock();
            task->run(*this);
            continue;
        }
        const uint64_t idle = idle_count_.load(std::memory_order_relaxed);
        idle_stack_[idle] = &self;
        idle_count_.store(idle + 1, std::memory_order_relaxed);
        // Everyone but one is idle: restore index order, so the next spawn wakes the highest.
        if (idle + 1 == worker_count_ - 1)
            std::sort(
                idle_stack_, idle_stack_ + idle + 1,
                [](const task_worker_state* a, const task_worker_state* b) { return a->index < b->index; });
        mutex_.unlock();
        self.wake.wait();
    }
}

void task_scheduler::wait(waitable_task& waitable) {
    task_worker_state* self = current_worker;
    assert(self && self->scheduler == this);
    while (!waitable.done.load(std::memory_order_acquire)) {
        runnable_task* task = self->deque.pop();
        if (!task)
            break;
        task->run(*this);
    }
    // Always take the one release: the waitable lives on our stack, and the thread that set done
    // may not have released the semaphore yet.
    waitable.signal.wait();
}

void task_scheduler::run_and_wait(runnable_task* root) {
    const task_worker_state* const self = current_worker;
    const bool borrow = !self || self->scheduler != this;
    if (borrow)
        worker0_seat_.wait();
    run_lent(root, borrow);
}

bool task_scheduler::try_run_and_wait(runnable_task* root) {
    const task_worker_state* const self = current_worker;
    const bool borrow = !self || self->scheduler != this;
    if (borrow && !worker0_seat_.wait_for(0))
        return false;
    run_lent(root, borrow);
    return true;
}

void task_scheduler::run_lent(runnable_task* root, bool borrow) {
    task_worker_state* const previous = current_worker;
    if (borrow)
        current_worker = workers_[0];
    waitable_task waitable;
    root->attach_and_start(&waitable);
    root->run(*this);
    wait(waitable);
    root->destroy(true);
    if (borrow) {
        current_worker = previous;
        worker0_seat_.post();
    }
}

task_scheduler& global_task_scheduler() {
    // Built by whichever caller comes first (normally the start-up thread); later callers wait
    // until it is complete.
    static task_scheduler* const scheduler =
        new task_scheduler(task_worker_count_for(static_cast<uint64_t>(sysconf(_SC_NPROCESSORS_ONLN))));
    return *scheduler;
}

void initialize_global_task_scheduler() {
    std::thread([] {
        alternate_signal_stack signal_stack;
        global_task_scheduler();
    }).detach();
}
