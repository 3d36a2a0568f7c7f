// Futures and promises of single values, and attaching a continuation that runs on a work queue.
#pragma once

#include "core/concurrency/work_queue.h"
#include "core/memory/spin_lock.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>
#include <utility>

// The state a future shares with its promise.
template <class T>
struct future_core {
    std::atomic<int32_t> references{0};
    spin_lock lock;
    bool ready = false;
    std::function<void()> continuation;
    T value{};

    void add_ref() { references.fetch_add(1, std::memory_order_relaxed); }

    // Called by the producer after it has stored the value: marks the core ready and then calls a
    // continuation that is already attached, on the calling thread, outside the lock.
    void set_ready() {
        lock.lock();
        ready = true;
        std::function<void()> attached = std::move(continuation);
        continuation = nullptr;
        lock.unlock();
        if (attached)
            attached();
    }

    // Attaches the continuation, or calls it at once (on the calling thread) when the core is
    // already ready. One continuation per core.
    void attach(std::function<void()> function) {
        lock.lock();
        if (!ready) {
            assert(!continuation && "a future takes one continuation");
            continuation = std::move(function);
            lock.unlock();
            return;
        }
        lock.unlock();
        function();
    }

    bool is_ready() {
        spin_lock_guard hold(lock);
        return ready;
    }

    // Drops one reference; the last destroys the value and the continuation. Null is ignored.
    static void release(future_core* core) {
        if (core && core->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete core;
    }
};

// The consumer's side: the value, once the producer has set it.
template <class T>
class future {
public:
    future() = default;
    explicit future(future_core<T>* core) : core_(core) {
        if (core_)
            core_->add_ref();
    }
    future(const future& other) : future(other.core_) {}
    future(future&& other) noexcept : core_(std::exchange(other.core_, nullptr)) {}
    future& operator=(future other) noexcept {
        std::swap(core_, other.core_);
        return *this;
    }
    ~future() { future_core<T>::release(core_); }

    bool valid() const { return core_ != nullptr; }
    bool is_ready() const { return core_ && core_->is_ready(); }
    // Only once ready.
    T& value() const { return core_->value; }
    // The continuation runs on the producer's thread when it sets the value, or at once on this
    // thread when the value is already there.
    void attach_continuation(std::function<void()> function) const { core_->attach(std::move(function)); }
    future_core<T>* core() const { return core_; }

private:
    future_core<T>* core_ = nullptr;
};

// The producer's side. A promise dropped without a value leaves its future forever unready.
template <class T>
class promise {
public:
    explicit promise(future_core<T>* core) : core_(core) { core_->add_ref(); }
    promise(promise&& other) noexcept : core_(std::exchange(other.core_, nullptr)) {}
    promise(const promise&) = delete;
    promise& operator=(const promise&) = delete;
    ~promise() { future_core<T>::release(core_); }

    void set_value(T value) {
        core_->value = std::move(value);
        core_->set_ready();
    }

private:
    future_core<T>* core_;
};

// A new core with one future and one promise holding it.
template <class T>
std::pair<future<T>, promise<T>> make_future_pair() {
    auto* core = new future_core<T>;
    return {future<T>(core), promise<T>(core)};
}

// Runs continuation(value) on the queue's thread once the future has its value: the producer
// posts it, or it is posted at once when the value is already there. The posted item keeps the
// value alive until the continuation has run. The attached part holds no reference to the core
// (that would be a cycle): whoever calls it holds one, and the posted item takes its own.
template <class T, class F>
void sched_assign_then(work_queue& queue, const future<T>& source, F continuation) {
    future_core<T>* core = source.core();
    source.attach_continuation([&queue, core, continuation = std::move(continuation)]() mutable {
        queue.post([held = future<T>(core), continuation = std::move(continuation)]() mutable {
            continuation(held.value());
        });
    });
}
